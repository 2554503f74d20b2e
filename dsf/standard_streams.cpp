#include "standard_streams.h"

#if defined(_WIN32)

#include <initializer_list>

#include "windows_api.h"

namespace dsf {
namespace {

// A handle the program was given that names nothing it can use: none, or a value that names
// no open object in this process, which the next file opened might be given.
bool IsMissing(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return true;
    }
    ::SetLastError(NO_ERROR);
    return ::GetFileType(handle) == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR;
}

}  // namespace

bool OpenStandardStreams() {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        if (!IsMissing(::GetStdHandle(which))) {
            continue;
        }
        const DWORD access = which == STD_INPUT_HANDLE ? GENERIC_WRITE : GENERIC_READ;
        const HANDLE nul = ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (nul == INVALID_HANDLE_VALUE || !::SetStdHandle(which, nul)) {
            return false;
        }
    }
    return true;
}

}  // namespace dsf

#else  // POSIX

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace dsf {
namespace {

bool IsClosed(int fd) {
    return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF;
}

}  // namespace

bool OpenStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (!IsClosed(fd)) {
            continue;
        }
        // The lowest free descriptor is the one asked for, since those below it are open.
        // A read of standard input or a write to the others then fails (EBADF) as it did
        // while closed.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened != fd) {
            if (opened >= 0) {
                ::close(opened);
            }
            return false;
        }
    }
    return true;
}

}  // namespace dsf

#endif
