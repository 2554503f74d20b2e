// Text as a terminal and the tool's outputs take it, the one place that reads UTF-8 a character
// at a time (utfcpp does the decoding): which bytes are a character and whether a text is
// UTF-8, how many columns a text takes, and file names made safe to show. A name may hold any
// byte but '/' and NUL, and a terminal acts on control characters instead of showing them.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace hushtail {

// A character read from the start of a text.
struct Utf8Character {
    char32_t codePoint;
    std::size_t size;  // in bytes
};

// The character text starts with; none when text is empty or starts with no well-formed
// sequence: a continuation byte, a lead byte without all its continuation bytes, an overlong
// form, a UTF-16 surrogate or a code point past U+10FFFF. None of those shows on a terminal
// as the character it seems to encode.
std::optional<Utf8Character> FirstCharacter(std::string_view text);

// The length of the part of data that ends on a whole character: the bytes after it begin a
// character whose other bytes are still to come, and a console that is given them now shows
// U+FFFD where the whole character would have been. Bytes that begin no character are not
// held back.
std::size_t CompleteUtf8Length(std::string_view data);

// Whether the whole text is well-formed UTF-8, as a JSON string must be.
bool IsValidUtf8(std::string_view text);

// How many terminal columns a UTF-8 text takes, so tables line up and the progress line stays
// on one line. East Asian wide and full-width characters take 2 columns, combining marks and
// control characters none, everything else 1. A byte that begins no well-formed UTF-8
// sequence counts as 1, as the terminal shows one replacement mark for it.
std::size_t DisplayWidth(std::string_view text);

// The text itself when it fits in width columns, else "…" and as much of its end as fits.
std::string TailWithinWidth(std::string_view text, std::size_t width);

// Text that every terminal shows as it is: printable ASCII only, as most names are.
bool IsPrintableAscii(std::string_view text);

// The text with what a terminal would act on written as visible escapes, as `ls -b` writes
// them: control characters as \n, \t, \r, \a, \b, \f, \v or else three octal digits (ESC is
// \033), and bytes that are not UTF-8 and the C1 controls U+0080 to U+009F (C2 80 to C2 9F)
// as the octal of each byte. Everything else passes as it is: backslashes, which fill Windows
// paths, and every printable character, Japanese included.
std::string VisibleText(std::string_view text);

// Writes the visible text and a line end: one line on the terminal, whatever the text held.
void WriteVisibleLine(std::ostream& stream, std::string_view text);

}  // namespace hushtail
