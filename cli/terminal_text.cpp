#include "terminal_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace hushtail {
namespace {

// The lead bytes of well-formed UTF-8 sequences of two to four bytes, with the range their
// second byte must lie in; the bytes after the second lie in 80 to BF. The narrower second
// ranges keep out overlong forms, UTF-16 surrogates and code points past U+10FFFF, which a
// terminal would not show as the characters they seem to encode.
struct LeadRange {
    std::uint8_t first;
    std::uint8_t last;
    std::size_t length;
    std::uint8_t secondFirst;
    std::uint8_t secondLast;
};

constexpr std::array kLeads = {
    LeadRange{0xC2, 0xDF, 2, 0x80, 0xBF}, LeadRange{0xE0, 0xE0, 3, 0xA0, 0xBF},
    LeadRange{0xE1, 0xEC, 3, 0x80, 0xBF}, LeadRange{0xED, 0xED, 3, 0x80, 0x9F},
    LeadRange{0xEE, 0xEF, 3, 0x80, 0xBF}, LeadRange{0xF0, 0xF0, 4, 0x90, 0xBF},
    LeadRange{0xF1, 0xF3, 4, 0x80, 0xBF}, LeadRange{0xF4, 0xF4, 4, 0x80, 0x8F},
};

std::uint8_t ByteAt(std::string_view text, std::size_t index) {
    return static_cast<std::uint8_t>(text[index]);
}

bool InRange(std::uint8_t byte, std::uint8_t first, std::uint8_t last) {
    return first <= byte && byte <= last;
}

// The length of the well-formed multi-byte sequence that text starts with; 0 when it starts
// with none.
std::size_t SequenceLength(std::string_view text) {
    const std::uint8_t leadByte = ByteAt(text, 0);
    const auto lead = std::find_if(kLeads.begin(), kLeads.end(), [leadByte](const LeadRange& r) {
        return InRange(leadByte, r.first, r.last);
    });
    if (lead == kLeads.end() || text.size() < lead->length ||
        !InRange(ByteAt(text, 1), lead->secondFirst, lead->secondLast)) {
        return 0;
    }
    for (std::size_t i = 2; i < lead->length; ++i) {
        if (!InRange(ByteAt(text, i), 0x80, 0xBF)) {
            return 0;
        }
    }
    return lead->length;
}

// U+0080 to U+009F: some terminals take them as the escape sequences they stand for.
bool IsC1Control(std::string_view sequence) {
    return sequence.size() == 2 && ByteAt(sequence, 0) == 0xC2 && ByteAt(sequence, 1) <= 0x9F;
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
// begins no well-formed sequence is taken alone, so that the text after it is read afresh.
std::size_t AppendCharacter(std::string& visible, std::string_view text) {
    if (ByteAt(text, 0) < 0x80) {
        AppendAscii(visible, text[0]);
        return 1;
    }
    const std::size_t length = SequenceLength(text);
    const std::string_view character = text.substr(0, std::max<std::size_t>(length, 1));
    if (length == 0 || IsC1Control(character)) {
        AppendOctal(visible, character);
    } else {
        visible += character;
    }
    return character.size();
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
