#include "display_width.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "utf8_text.h"

namespace hushtail {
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

}  // namespace hushtail
