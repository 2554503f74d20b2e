// Text at the edge of the Windows API: conversions, window texts and string resources.
#include "wide_text.h"

#include "windows_text.h"

namespace hushtail::win32 {

std::wstring Wide(std::string_view utf8) {
    return dsf::WideFromUtf8(utf8);
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    const int copied = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

// With a zero length LoadStringW hands out a pointer to the resource itself, which is not
// terminated, instead of copying into a buffer that might be too short.
std::wstring ResourceString(UINT id) {
    const wchar_t* text = nullptr;
    const int length =
        ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) {
        return {};
    }
    return std::wstring(text, static_cast<std::size_t>(length));
}

}  // namespace hushtail::win32
