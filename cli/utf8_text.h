// UTF-8 read a character at a time, for the widths, the escapes and the console writes of
// the tool: the one place it decides which bytes are a character. utfcpp does the decoding.
#pragma once

#include <cstddef>
#include <optional>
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

}  // namespace hushtail
