// Which bytes the command-line tool takes for a character (in its widths, its escapes and
// where a write to a Windows console may end), and how it escapes names for the terminal,
// byte sequence by byte sequence.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <sstream>
#include <string>

#include "terminal_text.h"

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

struct EscapeCase {
    std::string label;
    std::string text;
    std::string shown;
};

void PrintTo(const EscapeCase& c, std::ostream* out) {
    *out << c.label;
}

const EscapeCase kEscapeCases[] = {
    // Left as they are.
    {"plain ASCII", "01 Intro (live) [2024] ~#!.dsf", "01 Intro (live) [2024] ~#!.dsf"},
    {"backslashes of a Windows path", "C:\\Music\\Disc 1\\01.dsf", "C:\\Music\\Disc 1\\01.dsf"},
    {"Japanese", "曲／アルバム　ディスク１.dsf", "曲／アルバム　ディスク１.dsf"},
    {"decomposed kana", "か\xE3\x82\x99.dsf", "か\xE3\x82\x99.dsf"},
    {"no-break space, the first character after the C1 controls", "a\xC2\xA0z", "a\xC2\xA0z"},
    {"four-byte character", "\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
    {"the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"replacement character", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    {"empty", "", ""},
    // ASCII controls: C escapes where C has one, octal otherwise.
    {"escape sequence", "\x1B[31mred\x1B[0m", "\\033[31mred\\033[0m"},
    {"newline", "two\nlines", "two\\nlines"},
    {"every C escape", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
    {"NUL", std::string("a\0b", 3), "a\\000b"},
    {"first and last controls without a C escape", "\x01\x06\x0E\x1F", "\\001\\006\\016\\037"},
    {"DEL", "a\x7F", "a\\177"},
    // C1 controls, which some terminals act on: each byte in octal.
    {"first C1 control", "\xC2\x80", "\\302\\200"},
    {"control sequence introducer", "\xC2\x9B[2J", "\\302\\233[2J"},
    {"last C1 control", "\xC2\x9F", "\\302\\237"},
    // Not UTF-8: each byte in octal, and what follows is read afresh.
    {"bytes that are never UTF-8", "\xFF\xFE.dsf", "\\377\\376.dsf"},
    {"lone continuation byte", "a\x80", "a\\200"},
    {"sequence cut short at the end", "a\xE3\x81", "a\\343\\201"},
    {"sequence cut short by a character", "\xE3\x81あ", "\\343\\201あ"},
    {"sequence cut short by a newline", "\xE3\x81\n", "\\343\\201\\n"},
    {"overlong slash", "\xC0\xAF", "\\300\\257"},
    {"overlong NUL", "\xC0\x80", "\\300\\200"},
    {"overlong three-byte form", "\xE0\x80\xAF", "\\340\\200\\257"},
    {"overlong four-byte form", "\xF0\x80\x80\xAF", "\\360\\200\\200\\257"},
    {"UTF-16 surrogate", "\xED\xA0\x80", "\\355\\240\\200"},
    {"last UTF-16 surrogate", "\xED\xBF\xBF", "\\355\\277\\277"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", "\\364\\220\\200\\200"},
    {"lead byte past F4", "\xF5\x80\x80\x80", "\\365\\200\\200\\200"},
};

class VisibleTextTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(VisibleTextTest, EscapesWhatATerminalWouldActOnAndNothingElse) {
    EXPECT_EQ(VisibleText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, VisibleTextTest, testing::ValuesIn(kEscapeCases),
                         [](const testing::TestParamInfo<EscapeCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

// Whatever the bytes, the escaped text holds no control character and nothing a terminal
// could take for one, so each written line stays one line.
TEST(VisibleTextEveryByteTest, ComesOutPrintable) {
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(value);
        const std::string shown = VisibleText(std::string(1, static_cast<char>(value)));
        const bool printableAscii = value >= 0x20 && value < 0x7F;
        EXPECT_EQ(shown.size() == 1, printableAscii) << shown;
        for (const char c : shown) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << shown;
        }
    }
}

TEST(WriteVisibleLineTest, WritesTheEscapedTextAsOneLine) {
    std::ostringstream out;

    WriteVisibleLine(out, "a\nb\x1B");
    WriteVisibleLine(out, "曲");

    EXPECT_EQ(out.str(), "a\\nb\\033\n曲\n");
}

}  // namespace
}  // namespace hushtail
