// The questions and messages of the converter, on the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "progress_line.h"
#include "tail_silencer.h"

namespace hushtail {

// How the overwrite question is answered: --yes, --no, or by the user.
enum class OverwriteAnswer { kAsk, kYes, kNo };

class TerminalPrompts : public dsf::UserPrompts {
  public:
    TerminalPrompts(OverwriteAnswer answer, ProgressLine& progress);

    // Asks on the terminal only in kAsk mode and when standard input is a terminal;
    // without one nobody can answer, and keeping the existing file is the safe choice.
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    // Whether a question has gone unasked for want of a terminal since the last call: the
    // caller tells what was kept, which would otherwise happen without a word.
    bool TakeUnasked();
    // Keeps the text for TakeMessages: the caller writes it out with the reason it learns
    // from the outcome.
    void ShowMessage(const std::string& text, const std::string& caption) override;

    // The messages shown since the last call, in the desktop window's words.
    std::vector<std::string> TakeMessages();

  private:
    bool AskOnTerminal(const std::string& text, const std::string& caption);

    OverwriteAnswer answer_;
    bool canAsk_;
    bool unasked_ = false;
    ProgressLine& progress_;
    std::vector<std::string> messages_;
};

// "y", "yes" (any case) and "はい", ignoring surrounding blanks.
bool IsYes(std::string_view reply);

// Why an existing copy was kept when there was no terminal to ask: its path, and the options
// that answer the question beforehand, in the user's language.
std::string KeptUnaskedText(const std::string& copyPath);

}  // namespace hushtail
