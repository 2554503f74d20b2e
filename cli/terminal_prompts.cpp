#include "terminal_prompts.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <optional>
#include <utility>

#include "platform.h"
#include "terminal_text.h"
#include "translation.h"
#include "window_messages.h"

namespace hushtail {
namespace {

std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

bool IsYes(std::string_view reply) {
    const std::string answer = AsciiLower(TrimBlanks(reply));
    return answer == "y" || answer == "yes" || answer == "はい";
}

std::string KeptUnaskedText(const std::string& copyPath) {
    return Format(Tr("%s: exists and was kept; there is no terminal to ask whether to replace "
                     "it (--yes replaces, --no keeps)"),
                  {copyPath});
}

TerminalPrompts::TerminalPrompts(OverwriteAnswer answer, ProgressLine& progress)
    : answer_(answer), canAsk_(StdinIsTerminal()), progress_(progress) {}

bool TerminalPrompts::AskYesNo(const std::string& text, const std::string& caption) {
    switch (answer_) {
        case OverwriteAnswer::kYes:
            return true;
        case OverwriteAnswer::kNo:
            return false;
        case OverwriteAnswer::kAsk:
            break;
    }
    if (!canAsk_) {
        unasked_ = true;
        return false;
    }
    return AskOnTerminal(text, caption);
}

bool TerminalPrompts::TakeUnasked() {
    return std::exchange(unasked_, false);
}

bool TerminalPrompts::AskOnTerminal(const std::string& text, const std::string& caption) {
    progress_.Clear();
    // The question names the copy, whose name may hold control characters.
    // "y" and "はい" are yes in every language.
    std::cerr << VisibleText(CaptionInUserLanguage(caption) + ": " + MessageInUserLanguage(text))
              << " [y/N] " << std::flush;
    const std::optional<std::string> reply = ReadTerminalLine();
    if (!reply) {
        // End of input answers no, like an empty line; the prompt line still ends.
        std::cerr << '\n';
        return false;
    }
    return IsYes(*reply);
}

void TerminalPrompts::ShowMessage(const std::string& text, const std::string& /*caption*/) {
    messages_.push_back(text);
}

std::vector<std::string> TerminalPrompts::TakeMessages() {
    return std::exchange(messages_, {});
}

}  // namespace hushtail
