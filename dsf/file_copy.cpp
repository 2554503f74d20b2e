#include "file_copy.h"

#include "durable_steps.h"
#include "regular_file.h"

#include <cstdio>
#include <random>
#include <system_error>

namespace dsf {

std::filesystem::path TemporaryPathIn(const std::filesystem::path& folder) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".hushtail-%016llx.tmp",
                  static_cast<unsigned long long>(random()));
    return folder / name;
}

namespace {

std::error_code WriteSynced(const std::filesystem::path& path, std::string_view bytes) {
    RegularFile file;
    if (std::error_code error = file.Create(path)) {
        return error;
    }
    std::error_code error = file.WriteAt(0, bytes.data(), bytes.size());
    if (!error) {
        error = file.Sync();
    }
    const std::error_code closeError = file.Close();
    return error ? error : closeError;
}

std::error_code PutInPlace(const std::filesystem::path& path, std::string_view bytes,
                           const std::filesystem::path& temporary,
                           const std::function<bool()>& mayReplace) {
    if (std::error_code error = WriteSynced(temporary, bytes)) {
        return error;
    }
    if (mayReplace && !mayReplace()) {
        return std::make_error_code(std::errc::operation_canceled);
    }
    return MoveReplacing(temporary, path);
}

}  // namespace

std::error_code WriteWholeFile(const std::filesystem::path& path, std::string_view bytes,
                               const std::filesystem::path& temporary,
                               const std::function<bool()>& mayReplace) {
    if (std::error_code error = PutInPlace(path, bytes, temporary, mayReplace)) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return error;
    }
    return SyncFolder(path.parent_path());
}

}  // namespace dsf

#if defined(_WIN32)

#include "windows_api.h"

namespace dsf {
namespace {

std::error_code LastError() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

// Owns one handle.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) {
            ::CloseHandle(handle_);
        }
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

// Empty when path names a file on a disk: a folder, a device or a pipe is refused before
// anything is copied, as on other systems.
std::error_code CheckRegularFile(const std::filesystem::path& path) {
    // Others may go on reading, writing or renaming it while it is looked at.
    const Handle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return LastError();
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    return {};
}

bool IsFolder(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::error_code MakeFolder(const std::filesystem::path& folder) {
    if (::CreateDirectoryW(folder.c_str(), nullptr)) {
        return {};
    }
    const DWORD error = ::GetLastError();
    // Another conversion of the run may have made it a moment ago.
    if (error == ERROR_ALREADY_EXISTS && IsFolder(folder)) {
        return {};
    }
    return {static_cast<int>(error), std::system_category()};
}

CopyError CopyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (const std::error_code error = CheckRegularFile(source)) {
        return {error, false};
    }
    // CopyFileExW lets the system move the data where it can (block cloning on ReFS, the
    // server's own copy on a network share), and refuses an existing target in the same step
    // that creates the new one.
    // The source has just been opened, so what goes wrong now is the new file's.
    if (!::CopyFileExW(source.c_str(), target.c_str(), nullptr, nullptr, nullptr,
                       COPY_FILE_FAIL_IF_EXISTS)) {
        return {LastError(), true};
    }
    // It copies the source's attributes too; a read-only source would give a copy that
    // cannot be rewritten or later replaced.
    if (!::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL)) {
        return {LastError(), true};
    }
    return {};
}

std::error_code MoveReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Within one folder this is a rename; should the system ever move the file by copying it,
    // write-through makes the call return only once the data is on the disk.
    if (::MoveFileExW(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ReportDurableStep(DurableStep::kRenamed, from);
        return {};
    }
    const DWORD error = ::GetLastError();
    // Windows says only "access denied" for a folder in the way; say what rename says
    // elsewhere, which tells the user what to do.
    if (error == ERROR_ACCESS_DENIED && IsFolder(to)) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    return {static_cast<int>(error), std::system_category()};
}

std::error_code CheckRenamable(const std::filesystem::path& path) {
    // The right to delete is what a rename needs, and the system grants it only when every
    // other handle on the file shares deleting.
    const Handle file(::CreateFileW(path.c_str(), DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() ? std::error_code() : LastError();
}

}  // namespace dsf

#else  // POSIX

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <limits>
#endif

namespace dsf {
namespace {

// Owns one file descriptor.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the result: on some file systems a failed write shows only here.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

constexpr std::size_t kFallbackBufferSize = 1 << 20;

// The error of the system call that just failed.
std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::error_code WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return LastError();
        }
        if (n == 0) {
            // A write that takes nothing and reports nothing: the device is full.
            return std::make_error_code(std::errc::no_space_on_device);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

CopyError SourceError(std::error_code error) {
    return {error, false};
}

CopyError TargetError(std::error_code error) {
    return {error, true};
}

// Plain reads and writes: what every POSIX system has.
CopyError CopyWithReadWrite(int from, int to) {
    std::vector<char> buffer(kFallbackBufferSize);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return SourceError(LastError());
        }
        if (n == 0) {
            return {};
        }
        if (const std::error_code error =
                WriteAll(to, buffer.data(), static_cast<std::size_t>(n))) {
            return TargetError(error);
        }
    }
}

#if defined(__linux__)

enum class RangeCopy { kDone, kFailed, kUnsupported };

// Copies with copy_file_range, which lets the kernel (or the file system) move the data.
// kUnsupported only when the kernel refuses before any byte is copied.
RangeCopy CopyWithCopyFileRange(int from, int to) {
    bool copiedAny = false;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr,
                                            std::numeric_limits<ssize_t>::max() >> 1, 0);
        if (n > 0) {
            copiedAny = true;
        } else if (n == 0) {
            return RangeCopy::kDone;
        } else if (errno == EINTR) {
            continue;
        } else if (!copiedAny && (errno == ENOSYS || errno == EXDEV || errno == EINVAL ||
                                  errno == EOPNOTSUPP || errno == EPERM || errno == EBADF)) {
            return RangeCopy::kUnsupported;
        } else {
            return RangeCopy::kFailed;
        }
    }
}

// copy_file_range reads and writes in one call; these errors can only be the new file's.
bool IsWritingError(int code) {
    return code == ENOSPC || code == EDQUOT || code == EROFS || code == EFBIG;
}

CopyError CopyContents(int from, int to) {
    // A reflink shares the source's blocks: no data moves at all where the file system can.
    if (::ioctl(to, FICLONE, from) == 0) {
        return {};
    }
    switch (CopyWithCopyFileRange(from, to)) {
        case RangeCopy::kDone:
            return {};
        case RangeCopy::kFailed:
            return {LastError(), IsWritingError(errno)};
        case RangeCopy::kUnsupported:
            break;
    }
    // Nothing was copied, so both offsets still stand at 0.
    return CopyWithReadWrite(from, to);
}

#else

// macOS and the BSDs: their own copy calls differ from one system to the next, and the plain
// copy is all this needs to be correct there.
CopyError CopyContents(int from, int to) {
    return CopyWithReadWrite(from, to);
}

#endif

}  // namespace

CopyError CopyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    // Non-blocking only for the open: a FIFO put in the file's place must not stall the run
    // until some writer comes. Anything but a regular file is refused before it is read.
    Fd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!from.valid() || ::fstat(from.get(), &info) != 0 ||
        ::fcntl(from.get(), F_SETFL, O_RDONLY) != 0) {
        return SourceError(LastError());
    }
    if (!S_ISREG(info.st_mode)) {
        return SourceError(std::make_error_code(std::errc::invalid_argument));
    }
    // A new file with the usual permissions of a new file, never one that exists already.
    Fd to(::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!to.valid()) {
        return TargetError(LastError());
    }
    const CopyError copyError = CopyContents(from.get(), to.get());
    if (!to.Close() && !copyError) {
        return TargetError(LastError());
    }
    return copyError;
}

std::error_code MakeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    return error;
}

std::error_code MoveReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // rename(2) replaces an existing file in one step.
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (!error) {
        ReportDurableStep(DurableStep::kRenamed, from);
    }
    return error;
}

std::error_code CheckRenamable(const std::filesystem::path&) {
    return {};
}

}  // namespace dsf

#endif
