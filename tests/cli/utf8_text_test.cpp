// Which bytes the command-line tool takes for a character: in its widths, its escapes and
// where a write to a Windows console may end.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "display_width.h"
#include "utf8_text.h"

namespace hushtail {
namespace {

struct Malformed {
    std::string label;
    std::string bytes;
};

const Malformed kMalformed[] = {
    {"overlong NUL", "\xC0\x80"},
    {"overlong two-byte form", "\xC1\xBF"},
    {"overlong three-byte form", "\xE0\x80\x80"},
    {"overlong four-byte form", "\xF0\x80\x80\x80"},
    {"first UTF-16 surrogate", "\xED\xA0\x80"},
    {"last UTF-16 surrogate", "\xED\xBF\xBF"},
    {"past U+10FFFF", "\xF4\x90\x80\x80"},
    {"lead byte past F4", "\xF5\x80\x80\x80"},
    {"lead byte of no sequence", "\xF8\x88\x80\x80\x80"},
    {"lone continuation byte", "\x80"},
    {"two-byte sequence cut short", "\xC3"},
    {"three-byte sequence cut short", "\xE3\x81"},
    {"four-byte sequence cut short", "\xF0\x9F\x8E"},
    {"sequence broken by ASCII", "\xE3\x81z"},
};

// Each byte of a malformed sequence is a column of its own, the replacement mark the terminal
// shows for it, and no character the sequence seems to encode.
TEST(Utf8TextTest, MalformedSequencesAreNoCharacter) {
    for (const Malformed& c : kMalformed) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(FirstCharacter(c.bytes).has_value());
        EXPECT_EQ(DisplayWidth(c.bytes), c.bytes.size());
    }
    EXPECT_FALSE(FirstCharacter("").has_value());
}

// The first and last code points of each length, and those next to the surrogates: each is
// read whole and alone, whatever follows it.
TEST(Utf8TextTest, WellFormedSequencesAreReadWhole) {
    const struct {
        std::string bytes;
        char32_t codePoint;
    } cases[] = {
        {"\x7F", 0x7F},
        {"\xC2\x80", 0x80},
        {"\xDF\xBF", 0x7FF},
        {"\xE0\xA0\x80", 0x800},
        {"\xED\x9F\xBF", 0xD7FF},
        {"\xEE\x80\x80", 0xE000},
        {"\xEF\xBF\xBF", 0xFFFF},
        {"\xF0\x90\x80\x80", 0x10000},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
        const std::optional<Utf8Character> character = FirstCharacter(c.bytes + "\x80" + "z");
        ASSERT_TRUE(character.has_value());
        EXPECT_EQ(character->codePoint, c.codePoint);
        EXPECT_EQ(character->size, c.bytes.size());
    }
}

// A console write stops before a character whose last bytes are still to come, and holds
// back nothing that could never become one.
TEST(Utf8TextTest, CompleteLengthEndsOnAWholeCharacter) {
    const struct {
        std::string label;
        std::string data;
        std::size_t complete;
    } cases[] = {
        {"empty", "", 0},
        {"ASCII", "ab", 2},
        {"whole characters of two, three and four bytes", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x8E\xB5",
         9},
        {"a lead byte alone", "a\xC3", 1},
        {"three-byte character one byte short", "a\xE3\x81", 1},
        {"four-byte character one byte short", "a\xF0\x9F\x8E", 1},
        {"four-byte character two bytes short", "a\xF0\x9F", 1},
        {"a stray continuation byte", "a\x80", 2},
        {"continuation bytes past a whole character", "\xC3\xA9\x80\x80", 4},
        {"a sequence broken already", "\xE3\x81z", 3},
        {"a byte that begins no character", "a\xFF", 2},
        {"a lead byte of no sequence", "a\xF8", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CompleteUtf8Length(c.data), c.complete);
    }
}

}  // namespace
}  // namespace hushtail
