#include "regular_file.h"

#include <algorithm>
#include <cerrno>

#if defined(_WIN32)
#include "windows_api.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dsf {

#if defined(_WIN32)

namespace {

std::error_code LastError() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

// ReadFile and WriteFile take at most a DWORD at once.
constexpr std::size_t kMostAtOnce = 1u << 30;

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

RegularFile::~RegularFile() {
    Close();
}

bool RegularFile::IsOpen() const {
    return handle_ != nullptr;
}

std::error_code RegularFile::Open(const std::filesystem::path& path, Access access) {
    Close();
    const DWORD rights = GENERIC_READ | (access == Access::kReadWrite ? GENERIC_WRITE : 0);
    // Others may go on reading, writing or renaming the file while it is open, as with the
    // C library's files.
    const HANDLE file =
        ::CreateFileW(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    handle_ = file;
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !::GetFileSizeEx(file, &size)) {
        Close();
        return std::make_error_code(std::errc::invalid_argument);
    }
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return {};
}

std::optional<std::uint64_t> RegularFile::CurrentSize() const {
    LARGE_INTEGER size{};
    if (!IsOpen() || !::GetFileSizeEx(static_cast<HANDLE>(handle_), &size)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

void RegularFile::AdviseScatteredReads() const {}

std::optional<std::size_t> RegularFile::ReadAt(std::uint64_t offset, char* data, std::size_t size,
                                               std::error_code& error) const {
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at = At(offset + done);
        DWORD got = 0;
        const auto asked = static_cast<DWORD>(std::min(size - done, kMostAtOnce));
        if (!::ReadFile(static_cast<HANDLE>(handle_), data + done, asked, &got, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            error = LastError();
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

std::error_code RegularFile::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at = At(offset + done);
        DWORD put = 0;
        const auto asked = static_cast<DWORD>(std::min(size - done, kMostAtOnce));
        if (!::WriteFile(static_cast<HANDLE>(handle_), data + done, asked, &put, &at)) {
            return LastError();
        }
        if (put == 0) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        done += put;
    }
    return {};
}

std::error_code RegularFile::Close() {
    if (!IsOpen()) {
        return {};
    }
    const HANDLE file = static_cast<HANDLE>(handle_);
    handle_ = nullptr;
    return ::CloseHandle(file) ? std::error_code() : LastError();
}

#else  // POSIX

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

}  // namespace

RegularFile::~RegularFile() {
    Close();
}

bool RegularFile::IsOpen() const {
    return fd_ >= 0;
}

std::error_code RegularFile::Open(const std::filesystem::path& path, Access access) {
    Close();
    // Non-blocking only for the open: opening a FIFO for reading waits for a writer, and a
    // FIFO may stand where a listed file was a moment ago.
    const int mode = access == Access::kReadWrite ? O_RDWR : O_RDONLY;
    fd_ = ::open(path.c_str(), mode | O_CLOEXEC | O_NONBLOCK);
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
        const std::error_code error = LastError();
        Close();
        return error;
    }
    if (!S_ISREG(status.st_mode)) {
        Close();
        return std::make_error_code(std::errc::invalid_argument);
    }
    // O_NONBLOCK is the only status flag it was opened with.
    if (::fcntl(fd_, F_SETFL, 0) != 0) {
        const std::error_code error = LastError();
        Close();
        return error;
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
    return {};
}

std::optional<std::uint64_t> RegularFile::CurrentSize() const {
    struct stat status {};
    if (!IsOpen() || ::fstat(fd_, &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

void RegularFile::AdviseScatteredReads() const {
    if (IsOpen()) {
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
    }
}

std::optional<std::size_t> RegularFile::ReadAt(std::uint64_t offset, char* data, std::size_t size,
                                               std::error_code& error) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd_, data + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = LastError();
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::error_code RegularFile::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put =
            ::pwrite(fd_, data + done, size - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return LastError();
        }
        if (put == 0) {
            // A write that takes nothing and reports nothing: the device is full.
            return std::make_error_code(std::errc::no_space_on_device);
        }
        done += static_cast<std::size_t>(put);
    }
    return {};
}

std::error_code RegularFile::Close() {
    if (!IsOpen()) {
        return {};
    }
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? std::error_code() : LastError();
}

#endif

}  // namespace dsf
