// How a window puts a Yes/No question to the user, the same in both windows: each window's
// boxes seam turns it into its toolkit's default button and icon.
#pragma once

namespace hushtail {

enum class AskStyle {
    // はい the default button, no icon: the program's own questions (a copy that would
    // replace a file).
    kPlain,
    // いいえ the default button and the warning icon: a question before a run writes into the
    // user's own files, which Enter alone must not let through.
    kCautious,
};

}  // namespace hushtail
