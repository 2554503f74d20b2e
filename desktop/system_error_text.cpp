#include "system_error_text.h"

#include <string_view>

#if defined(_WIN32)
#include "windows_api.h"
#include "windows_text.h"
#endif

namespace hushtail {
namespace {

// Windows ends its sentences in a full stop, Japanese or Latin, and a line break.
std::string WithoutClosingStop(std::string text) {
    constexpr std::string_view kIdeographicStop = "。";
    for (;;) {
        if (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                              text.back() == '.')) {
            text.pop_back();
        } else if (text.ends_with(kIdeographicStop)) {
            text.resize(text.size() - kIdeographicStop.size());
        } else {
            return text;
        }
    }
}

#if defined(_WIN32)

std::string WindowsWords(const std::error_code& error) {
    LPWSTR buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.value()), 0, reinterpret_cast<LPWSTR>(&buffer), 0,
        nullptr);
    std::string text = length > 0 ? dsf::Utf8FromWide(std::wstring_view(buffer, length)) : "";
    ::LocalFree(buffer);
    return text;
}

#endif

}  // namespace

std::string SystemErrorText(const std::error_code& error) {
    std::string text;
#if defined(_WIN32)
    if (error.category() == std::system_category()) {
        text = WithoutClosingStop(WindowsWords(error));
    }
#endif
    if (text.empty()) {
        text = WithoutClosingStop(error.message());
    }
    return text;
}

}  // namespace hushtail
