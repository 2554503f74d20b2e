// Text at the edge between the core (UTF-8) and the wide-character Windows API (UTF-16).
#pragma once

#include <string>
#include <string_view>

#include "windows_api.h"

namespace hushtail::win32 {

// UTF-8 as UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring Wide(std::string_view utf8);

// A control's or window's text, whatever its length.
std::wstring WindowText(HWND window);
// A string resource of the running program; empty when there is none.
std::wstring ResourceString(UINT id);

}  // namespace hushtail::win32
