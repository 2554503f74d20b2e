// The converter's question, whether to replace an existing copy, on the terminal.
#pragma once

#include <filesystem>
#include <string_view>

#include "overwrite_answer.h"
#include "progress_line.h"
#include "tail_silencer.h"

namespace hushtail {

class TerminalPrompts {
  public:
    TerminalPrompts(OverwriteAnswer answer, ProgressLine& progress);

    // Whether to replace the existing copy: asked on the terminal only in kAsk mode and when
    // standard input is a terminal; without one nobody can answer, and keeping the existing
    // file is the safe choice.
    bool ReplaceExisting(const std::filesystem::path& existing);
    // The question as the converter takes it; the prompts must outlive it.
    dsf::ReplaceQuestion Question() {
        return [this](const std::filesystem::path& existing) { return ReplaceExisting(existing); };
    }
    // Whether a question has gone unasked for want of a terminal since the last call: the
    // caller tells what was kept, which would otherwise happen without a word.
    bool TakeUnasked();

  private:
    bool AskOnTerminal(const std::filesystem::path& existing);

    OverwriteAnswer answer_;
    bool canAsk_;
    bool unasked_ = false;
    ProgressLine& progress_;
};

// "y", "yes" (any case) and "はい", ignoring surrounding blanks.
bool IsYes(std::string_view reply);

}  // namespace hushtail
