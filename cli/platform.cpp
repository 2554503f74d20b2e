#include "platform.h"

#include <iostream>

#if defined(_WIN32)

#include "windows_api.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "translation.h"
#include "windows_text.h"

namespace hushtail {
namespace {

using dsf::Utf8FromWide;

bool IsConsole(DWORD standardHandle) {
    const HANDLE handle = ::GetStdHandle(standardHandle);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        arguments.push_back(Utf8FromWide(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

bool StdinIsTerminal() {
    return IsConsole(STD_INPUT_HANDLE);
}

bool StdoutIsTerminal() {
    return IsConsole(STD_OUTPUT_HANDLE);
}

bool StderrIsTerminal() {
    return IsConsole(STD_ERROR_HANDLE);
}

std::size_t StderrColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info) ||
        info.srWindow.Right < info.srWindow.Left) {
        return 80;
    }
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

std::string EraseLineText() {
    // Blanks rather than an escape sequence: consoles older than Windows 10 show escapes as
    // they are. One column short of the width, so the console does not wrap.
    const std::size_t columns = StderrColumns();
    std::string text = "\r";
    text.append(columns > 1 ? columns - 1 : 0, ' ');
    return text += '\r';
}

std::optional<std::string> ReadTerminalLine() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(input, &mode)) {
        std::string line;
        if (!std::getline(std::cin, line)) {
            return std::nullopt;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return line;
    }
    std::wstring line;
    wchar_t buffer[256];
    for (;;) {
        DWORD read = 0;
        if (!::ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &read, nullptr) ||
            read == 0) {
            break;
        }
        line.append(buffer, read);
        if (line.find(L'\n') != std::wstring::npos) {
            break;
        }
    }
    // Ctrl+Z at the start of a line is the console's end of input.
    if (line.empty() || line.front() == L'\x1a') {
        return std::nullopt;
    }
    return Utf8FromWide(std::wstring_view(line).substr(0, line.find_first_of(L"\r\n")));
}

namespace {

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

std::optional<DWORD> WindowsErrorFor(const std::error_code& error) {
    const auto* match =
        std::find_if(std::begin(kErrnoOnWindows), std::end(kErrnoOnWindows),
                     [&error](const ErrnoOnWindows& pair) { return error == pair.errnoValue; });
    return match != std::end(kErrnoOnWindows) ? std::optional<DWORD>(match->windowsError)
                                              : std::nullopt;
}

// The system's message for error in language (0: the user's), without the full stop (in
// Japanese "。") and line break it ends with, as the reasons of the other systems have neither
// and the tool's lines read the same everywhere; empty when the system has none.
std::string SystemMessage(DWORD error, DWORD language) {
    LPWSTR buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, language, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring_view text = length > 0 ? std::wstring_view(buffer, length) : std::wstring_view();
    const std::size_t end = text.find_last_not_of(L"\r\n .\u3002");
    text = text.substr(0, end == std::wstring_view::npos ? 0 : end + 1);
    std::string utf8 = Utf8FromWide(text);
    ::LocalFree(buffer);
    return utf8;
}

// In the user's language, or in English for the JSON report; a system without its English
// texts answers in its own language.
std::string WindowsErrorText(DWORD error) {
    if (EnglishTextsOnThread()) {
        std::string english = SystemMessage(error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        if (!english.empty()) {
            return english;
        }
    }
    return SystemMessage(error, 0);
}

std::string GenericErrorText(const std::error_code& error) {
    // Windows has no words for it: a folder stands where the file was to go.
    if (error == std::errc::is_a_directory) {
        // Translators: the system's words for a folder where a file was to go, as the C
        // library of Linux says them (strerror of EISDIR); Windows has none of its own.
        return Tr("Is a directory");
    }
    const std::optional<DWORD> windowsError = WindowsErrorFor(error);
    return windowsError ? WindowsErrorText(*windowsError) : std::string();
}

}  // namespace

std::string ErrorText(const std::error_code& error) {
    std::string text;
    if (error.category() == std::system_category()) {
        text = WindowsErrorText(static_cast<DWORD>(error.value()));
    } else if (error.category() == std::generic_category()) {
        text = GenericErrorText(error);
    }
    return text.empty() ? error.message() : text;
}

}  // namespace hushtail

#else  // POSIX

#include <sys/ioctl.h>
#include <unistd.h>

namespace hushtail {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    // The bytes of the file names as they are: they need not be valid UTF-8 to name a file.
    return std::vector<std::string>(argv, argv + argc);
}

bool StdinIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

bool StdoutIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

std::size_t StderrColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return 80;
    }
    return size.ws_col;
}

std::string EraseLineText() {
    // Back to column 0, then erase to the end of the line.
    return "\r\x1b[K";
}

std::optional<std::string> ReadTerminalLine() {
    std::string line;
    if (!std::getline(std::cin, line)) {
        return std::nullopt;
    }
    return line;
}

std::string ErrorText(const std::error_code& error) {
    return error.message();
}

}  // namespace hushtail

#endif
