// How the question before an existing file is replaced is answered, as the options give it.
#pragma once

namespace hushtail {

// --yes, --no, or by the user at the terminal.
enum class OverwriteAnswer { kAsk, kYes, kNo };

}  // namespace hushtail
