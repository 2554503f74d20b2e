#include "platform.h"

#include <iostream>

#include "system_error_text.h"

#if defined(_WIN32)

#include "windows_api.h"
// After windows.h, which it needs.
#include <shellapi.h>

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

}  // namespace hushtail

#endif
