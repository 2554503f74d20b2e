// Text between UTF-8, which this program's core speaks, and UTF-16, which the wide-character
// Windows API speaks. Windows only.
#pragma once

#include <string>
#include <string_view>

namespace dsf {

// UTF-8 as UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace dsf
