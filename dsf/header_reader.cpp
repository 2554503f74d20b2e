// Positioned reads for the inspection (POSIX only).
#include "header_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dsf {

HeaderReadBuffer::~HeaderReadBuffer() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::error_code HeaderReadBuffer::Open(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
        return {errno, std::generic_category()};
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
    // Advice only: a system that ignores it reads ahead as usual.
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    return {};
}

std::uint64_t HeaderReadBuffer::Position() const {
    return bufferStart_ + static_cast<std::uint64_t>(gptr() - eback());
}

HeaderReadBuffer::int_type HeaderReadBuffer::underflow() {
    const std::uint64_t next = Position();
    if (fd_ < 0 || next >= size_) {
        return traits_type::eof();
    }
    ssize_t got = -1;
    do {
        got = ::pread(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(next));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return traits_type::eof();
    }
    bufferStart_ = next;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(buffer_[0]);
}

HeaderReadBuffer::pos_type HeaderReadBuffer::seekoff(off_type offset,
                                                     std::ios_base::seekdir direction,
                                                     std::ios_base::openmode which) {
    const pos_type failed(off_type(-1));
    if ((which & std::ios_base::in) == 0 || fd_ < 0) {
        return failed;
    }
    std::int64_t base = 0;
    if (direction == std::ios_base::cur) {
        base = static_cast<std::int64_t>(Position());
    } else if (direction == std::ios_base::end) {
        base = static_cast<std::int64_t>(size_);
    }
    const std::int64_t target = base + static_cast<std::int64_t>(offset);
    if (target < 0) {
        return failed;
    }
    const auto at = static_cast<std::uint64_t>(target);
    const auto buffered = static_cast<std::uint64_t>(egptr() - eback());
    if (at >= bufferStart_ && at <= bufferStart_ + buffered) {
        setg(eback(), eback() + (at - bufferStart_), egptr());
    } else {
        // Nothing buffered from here: the next read starts at the target.
        bufferStart_ = at;
        setg(buffer_.data(), buffer_.data(), buffer_.data());
    }
    return pos_type(static_cast<off_type>(at));
}

HeaderReadBuffer::pos_type HeaderReadBuffer::seekpos(pos_type position,
                                                     std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

}  // namespace dsf
