// File names made safe to show on a terminal: a name may hold any byte but '/' and NUL, and a
// terminal acts on control characters instead of showing them.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace hushtail {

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
