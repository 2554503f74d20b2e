#include "terminal_text.h"

#include <utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace hushtail {

// UTF-8, a character at a time.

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

// Display widths.

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

constexpr std::array kZeroWidth = {
    Range{0x0300, 0x036F},  // combining diacritical marks
    Range{0x200B, 0x200F},  // zero-width spaces and direction marks
    Range{0x3099, 0x309A},  // combining kana voiced marks (decomposed names from macOS)
    Range{0xFE00, 0xFE0F},  // variation selectors
};

constexpr std::array kWide = {
    Range{0x1100, 0x115F},   Range{0x2E80, 0x303E},   Range{0x3041, 0x33FF},
    Range{0x3400, 0x4DBF},   Range{0x4E00, 0x9FFF},   Range{0xA000, 0xA4CF},
    Range{0xAC00, 0xD7A3},   Range{0xF900, 0xFAFF},   Range{0xFE30, 0xFE4F},
    Range{0xFF00, 0xFF60},   Range{0xFFE0, 0xFFE6},   Range{0x1F300, 0x1F64F},
    Range{0x1F900, 0x1F9FF}, Range{0x20000, 0x3FFFD},
};

template <std::size_t N>
bool InRanges(char32_t codePoint, const std::array<Range, N>& ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [codePoint](const Range& range) {
        return range.first <= codePoint && codePoint <= range.last;
    });
}

std::size_t CodePointWidth(char32_t codePoint) {
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) ||
        InRanges(codePoint, kZeroWidth)) {
        return 0;
    }
    return InRanges(codePoint, kWide) ? 2 : 1;
}

// One character at the start of text: its length in bytes and its width.
struct Glyph {
    std::size_t size;
    std::size_t width;
};

// A byte that begins no well-formed sequence is one glyph of its own, as the terminal shows a
// replacement mark for it; the bytes after it are read afresh.
Glyph NextGlyph(std::string_view text) {
    constexpr Glyph kInvalid{1, 1};
    constexpr Glyph kPrintableAscii{1, 1};
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead >= 0x20 && lead < 0x7F) {
        return kPrintableAscii;
    }
    const std::optional<Utf8Character> character = FirstCharacter(text);
    if (!character) {
        return kInvalid;
    }
    return {character->size, CodePointWidth(character->codePoint)};
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        const Glyph glyph = NextGlyph(text);
        width += glyph.width;
        text.remove_prefix(glyph.size);
    }
    return width;
}

std::string TailWithinWidth(std::string_view text, std::size_t width) {
    constexpr std::string_view kEllipsis = "…";
    std::size_t remaining = DisplayWidth(text);
    if (remaining <= width) {
        return std::string(text);
    }
    if (width < DisplayWidth(kEllipsis)) {
        return {};
    }
    const std::size_t room = width - DisplayWidth(kEllipsis);
    while (remaining > room) {
        const Glyph glyph = NextGlyph(text);
        remaining -= glyph.width;
        text.remove_prefix(glyph.size);
    }
    return std::string(kEllipsis) + std::string(text);
}

// Escapes for the terminal.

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
