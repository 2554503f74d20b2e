#include "system_error_text.h"

#include <string_view>

#if defined(_WIN32)
#include <algorithm>
#include <iterator>
#include <optional>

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

// The Windows errors that say what errno values say. The C runtime and MinGW's
// std::filesystem report errno values on Windows too, and so does the format library where
// it names an error itself (a file cut short, a write that wrote nothing); their words would
// be the C runtime's, always in English.
struct ErrnoOnWindows {
    std::errc errnoValue;
    DWORD windowsError;
};

constexpr ErrnoOnWindows kErrnoOnWindows[] = {
    {std::errc::no_such_file_or_directory, ERROR_FILE_NOT_FOUND},
    {std::errc::not_a_directory, ERROR_PATH_NOT_FOUND},
    {std::errc::permission_denied, ERROR_ACCESS_DENIED},
    {std::errc::operation_not_permitted, ERROR_ACCESS_DENIED},
    {std::errc::file_exists, ERROR_ALREADY_EXISTS},
    {std::errc::no_space_on_device, ERROR_DISK_FULL},
    {std::errc::read_only_file_system, ERROR_WRITE_PROTECT},
    {std::errc::device_or_resource_busy, ERROR_BUSY},
    {std::errc::filename_too_long, ERROR_FILENAME_EXCED_RANGE},
    {std::errc::directory_not_empty, ERROR_DIR_NOT_EMPTY},
    {std::errc::cross_device_link, ERROR_NOT_SAME_DEVICE},
    {std::errc::too_many_files_open, ERROR_TOO_MANY_OPEN_FILES},
    {std::errc::not_enough_memory, ERROR_NOT_ENOUGH_MEMORY},
    {std::errc::invalid_argument, ERROR_INVALID_PARAMETER},
    {std::errc::io_error, ERROR_IO_DEVICE},
};

std::optional<DWORD> WindowsErrorOf(const std::error_code& error) {
    if (error.category() == std::system_category()) {
        return static_cast<DWORD>(error.value());
    }
    if (error.category() != std::generic_category()) {
        return std::nullopt;
    }
    const auto* match =
        std::find_if(std::begin(kErrnoOnWindows), std::end(kErrnoOnWindows),
                     [&error](const ErrnoOnWindows& pair) { return error == pair.errnoValue; });
    return match != std::end(kErrnoOnWindows) ? std::optional<DWORD>(match->windowsError)
                                              : std::nullopt;
}

// The system's message for error in language (0: the user's); empty when it has none.
std::string WindowsMessage(DWORD error, DWORD language) {
    LPWSTR buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, language, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text = length > 0 ? dsf::Utf8FromWide(std::wstring_view(buffer, length)) : "";
    ::LocalFree(buffer);
    return WithoutClosingStop(std::move(text));
}

std::string WindowsWords(DWORD error, ErrorLanguage language) {
    if (language == ErrorLanguage::kEnglish) {
        std::string english = WindowsMessage(error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        if (!english.empty()) {
            return english;
        }
    }
    return WindowsMessage(error, 0);
}

#endif

}  // namespace

std::string SystemErrorText(const std::error_code& error, [[maybe_unused]] ErrorLanguage language) {
    std::string text;
#if defined(_WIN32)
    if (const std::optional<DWORD> windowsError = WindowsErrorOf(error)) {
        text = WindowsWords(*windowsError, language);
    }
#endif
    if (text.empty()) {
        text = WithoutClosingStop(error.message());
    }
    return text;
}

}  // namespace hushtail
