// A player holding a track, for the end-to-end tests under Wine: opens the file named for
// reading, sharing reading and writing with others (reading only, given "--no-write-sharing")
// but never deleting or renaming, so that Windows refuses both while it is open. It writes
// "held" once the file is open and lets go when a line, or the end, comes on standard input.
//
//     hold_open.exe [--no-write-sharing] FILE
#include "windows_api.h"
// After windows.h, which it needs.

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <iostream>
#include <string>

int main() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr || count < 2) {
        std::fputs("usage: hold_open.exe [--no-write-sharing] FILE\n", stderr);
        return 2;
    }
    const bool writeSharing = std::wcscmp(arguments[1], L"--no-write-sharing") != 0;
    const wchar_t* file = arguments[count - 1];
    const DWORD sharing = FILE_SHARE_READ | (writeSharing ? FILE_SHARE_WRITE : 0);
    const HANDLE held = ::CreateFileW(file, GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_open: cannot open the file: error %lu\n", ::GetLastError());
        return 1;
    }
    std::cout << "held" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    ::CloseHandle(held);
    return 0;
}
