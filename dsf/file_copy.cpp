#include "file_copy.h"

#include <system_error>

#ifdef _WIN32

namespace dsf {

std::error_code CopyToNewFile(const std::filesystem::path& source,
                              const std::filesystem::path& target) {
    std::error_code error;
    // On Windows this is CopyFileW, which clones or copies as the volume allows.
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, error);
    return error;
}

}  // namespace dsf

#else

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <limits>
#include <vector>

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

std::error_code CopyWithReadWrite(int from, int to) {
    std::vector<char> buffer(kFallbackBufferSize);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return LastError();
        }
        if (n == 0) {
            return {};
        }
        if (const std::error_code error =
                WriteAll(to, buffer.data(), static_cast<std::size_t>(n))) {
            return error;
        }
    }
}

std::error_code CopyContents(int from, int to) {
    // A reflink shares the source's blocks: no data moves at all where the file system can.
    if (::ioctl(to, FICLONE, from) == 0) {
        return {};
    }
    switch (CopyWithCopyFileRange(from, to)) {
        case RangeCopy::kDone:
            return {};
        case RangeCopy::kFailed:
            return LastError();
        case RangeCopy::kUnsupported:
            break;
    }
    // Nothing was copied, so both offsets still stand at 0.
    return CopyWithReadWrite(from, to);
}

}  // namespace

std::error_code CopyToNewFile(const std::filesystem::path& source,
                              const std::filesystem::path& target) {
    // Non-blocking only for the open: a FIFO put in the file's place must not stall the run
    // until some writer comes. Anything but a regular file is refused before it is read.
    Fd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!from.valid() || ::fstat(from.get(), &info) != 0 ||
        ::fcntl(from.get(), F_SETFL, O_RDONLY) != 0) {
        return LastError();
    }
    if (!S_ISREG(info.st_mode)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    // A new file with the usual permissions of a new file, never one that exists already.
    Fd to(::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!to.valid()) {
        return LastError();
    }
    const std::error_code copyError = CopyContents(from.get(), to.get());
    if (!to.Close() && !copyError) {
        return LastError();
    }
    return copyError;
}

}  // namespace dsf

#endif
