/*
 * Decides whether an existing copy may be replaced, from an answer fixed beforehand or a line
 * typed at the terminal. ReplaceExisting settles what it can alone and turns to AskOnTerminal only
 * when it must. A question nobody could answer counts as no and raises a flag, which TakeUnasked
 * hands over and lowers.
 */
#include "terminal_prompts.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "dsf_inspect.h"
#include "platform.h"
#include "terminal_text.h"
#include "translation.h"

namespace hushtail {
namespace {

std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = text.find_first_not_of(kBlanks);
    // Blank text must leave here, since substr throws when it starts at npos. For " yes\r\n" first
    // is 1 and the last kept index 3, so three characters remain.
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of "はい" are where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

bool IsYes(std::string_view reply) {
    const std::string answer = AsciiLower(TrimBlanks(reply));
    return answer == "y" || answer == "yes" || answer == "はい";
}

TerminalPrompts::TerminalPrompts(OverwriteAnswer answer, ProgressLine& progress)
    : answer_(answer), canAsk_(StdinIsTerminal()), progress_(progress) {}

bool TerminalPrompts::ReplaceExisting(const std::filesystem::path& existing) {
    switch (answer_) {
        case OverwriteAnswer::kYes:
            return true;
        case OverwriteAnswer::kNo:
            return false;
        case OverwriteAnswer::kAsk:
            break;
    }
    if (!canAsk_) {
        // The flag stays up until TakeUnasked is called, so several unasked questions in between
        // count as one.
        unasked_ = true;
        return false;
    }
    return AskOnTerminal(existing);
}

bool TerminalPrompts::TakeUnasked() {
    return std::exchange(unasked_, false);
}

bool TerminalPrompts::AskOnTerminal(const std::filesystem::path& existing) {
    // The progress line shares the terminal and has to go before the question is written.
    progress_.Clear();
    // The question names the copy, whose name may hold control characters.
    // "y" and "はい" are yes in every language.
    std::cerr << VisibleText(
                     Tr("Confirm overwrite") + std::string(": ") +
                     Format(Tr("%s already exists. Replace it?"), {dsf::PathText(existing)}))
              << " [y/N] " << std::flush;
    const std::optional<std::string> reply = ReadTerminalLine();
    if (!reply) {
        // End of input answers no, like an empty line; the prompt line still ends.
        std::cerr << '\n';
        return false;
    }
    return IsYes(*reply);
}

}  // namespace hushtail
