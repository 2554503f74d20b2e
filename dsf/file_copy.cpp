#include "file_copy.h"

#include <system_error>

#ifdef _WIN32

namespace dsf {

bool CopyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::error_code error;
    // On Windows this is CopyFileW, which clones or copies as the volume allows.
    return std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, error);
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

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CopyWithReadWrite(int from, int to) {
    std::vector<char> buffer(kFallbackBufferSize);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(n))) {
            return false;
        }
    }
}

bool CopyContents(int from, int to) {
    // A reflink shares the source's blocks: no data moves at all where the file system can.
    if (::ioctl(to, FICLONE, from) == 0) {
        return true;
    }
    switch (CopyWithCopyFileRange(from, to)) {
        case RangeCopy::kDone:
            return true;
        case RangeCopy::kFailed:
            return false;
        case RangeCopy::kUnsupported:
            break;
    }
    // Nothing was copied, so both offsets still stand at 0.
    return CopyWithReadWrite(from, to);
}

}  // namespace

bool CopyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    // Non-blocking only for the open: a FIFO put in the file's place must not stall the run
    // until some writer comes. Anything but a regular file is refused before it is read.
    Fd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!from.valid() || ::fstat(from.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(from.get(), F_SETFL, O_RDONLY) != 0) {
        return false;
    }
    // A new file with the usual permissions of a new file, never one that exists already.
    Fd to(::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!to.valid()) {
        return false;
    }
    const bool copied = CopyContents(from.get(), to.get());
    return to.Close() && copied;
}

}  // namespace dsf

#endif
