// The command line as Unicode arguments.
#include "command_line.h"

// <windows.h> before the shell's header, which needs it.
#include "windows_api.h"

#include <shellapi.h>

namespace hushtail::win32 {

std::vector<std::filesystem::path> CommandLineItems() {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::filesystem::path> items;
    if (arguments == nullptr) {
        return items;
    }
    for (int i = 1; i < count; ++i) {
        items.emplace_back(arguments[i]);
    }
    ::LocalFree(arguments);
    return items;
}

}  // namespace hushtail::win32
