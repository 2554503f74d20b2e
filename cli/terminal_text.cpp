#include "terminal_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "utf8_text.h"

namespace hushtail {
namespace {

std::uint8_t ByteAt(std::string_view text, std::size_t index) {
    return static_cast<std::uint8_t>(text[index]);
}

// U+0080 to U+009F: some terminals take them as the escape sequences they stand for.
bool IsC1Control(char32_t codePoint) {
    return codePoint >= 0x80 && codePoint <= 0x9F;
}

void AppendOctal(std::string& visible, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        visible += '\\';
        visible += static_cast<char>('0' + (byte >> 6));
        visible += static_cast<char>('0' + ((byte >> 3) & 7));
        visible += static_cast<char>('0' + (byte & 7));
    }
}

// An ASCII character: as it is when printable, else its C escape or its octal.
void AppendAscii(std::string& visible, char c) {
    constexpr std::uint8_t kFirstCEscape = 0x07;
    constexpr std::string_view kCEscapes = "abtnvfr";  // 0x07 to 0x0D
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x20 && byte != 0x7F) {
        visible += c;
    } else if (byte >= kFirstCEscape && byte < kFirstCEscape + kCEscapes.size()) {
        visible += '\\';
        visible += kCEscapes[byte - kFirstCEscape];
    } else {
        AppendOctal(visible, std::string_view(&c, 1));
    }
}

// Appends the character text starts with, made visible; gives the bytes it took. A byte that
// begins no well-formed sequence (FirstCharacter) is taken alone, so that the text after it
// is read afresh.
std::size_t AppendCharacter(std::string& visible, std::string_view text) {
    if (ByteAt(text, 0) < 0x80) {
        AppendAscii(visible, text[0]);
        return 1;
    }
    const std::optional<Utf8Character> character = FirstCharacter(text);
    const std::string_view bytes = text.substr(0, character ? character->size : 1);
    if (!character || IsC1Control(character->codePoint)) {
        AppendOctal(visible, bytes);
    } else {
        visible += bytes;
    }
    return bytes.size();
}

}  // namespace

bool IsPrintableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<std::uint8_t>(c) >= 0x20 && static_cast<std::uint8_t>(c) < 0x7F;
    });
}

namespace {

void AppendVisibleText(std::string& visible, std::string_view text) {
    if (IsPrintableAscii(text)) {
        visible += text;
        return;
    }
    while (!text.empty()) {
        text.remove_prefix(AppendCharacter(visible, text));
    }
}

}  // namespace

std::string VisibleText(std::string_view text) {
    std::string visible;
    visible.reserve(text.size());
    AppendVisibleText(visible, text);
    return visible;
}

// The line goes out in one piece: standard error on a terminal writes each piece at once,
// and a line in two writes may be split by another process's output.
void WriteVisibleLine(std::ostream& stream, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    AppendVisibleText(line, text);
    line += '\n';
    stream << line;
}

}  // namespace hushtail
