#include "utf8_text.h"

#include <utf8.h>

namespace hushtail {

namespace {

// The most bytes a character takes.
constexpr std::size_t kLongestSequence = 4;

}  // namespace

std::optional<Utf8Character> FirstCharacter(std::string_view text) {
    // Only the first character is asked for: the check stops before the text's long tail.
    const std::string_view window = text.substr(0, kLongestSequence);
    if (window.empty() || utf8::find_invalid(window) == 0) {
        return std::nullopt;
    }
    // Checked just above, so the unchecked read takes exactly that sequence.
    auto end = text.begin();
    const auto codePoint = static_cast<char32_t>(utf8::unchecked::next(end));
    return Utf8Character{codePoint, static_cast<std::size_t>(end - text.begin())};
}

std::size_t CompleteUtf8Length(std::string_view data) {
    // The last character starts at one of the last three bytes, or it is whole whatever it is.
    for (std::size_t back = 1; back < kLongestSequence && back <= data.size(); ++back) {
        auto at = data.end() - static_cast<std::ptrdiff_t>(back);
        try {
            utf8::next(at, data.end());
            return data.size();
        } catch (const utf8::not_enough_room&) {
            return data.size() - back;
        } catch (const utf8::exception&) {
            // A continuation byte, or one that begins no character: the last character may
            // start further back.
        }
    }
    return data.size();
}

bool IsValidUtf8(std::string_view text) {
    return utf8::is_valid(text.begin(), text.end());
}

}  // namespace hushtail
