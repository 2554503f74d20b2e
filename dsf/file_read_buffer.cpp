#include "file_read_buffer.h"

#include <algorithm>
#include <utility>

namespace dsf {

FileReadBuffer::FileReadBuffer(const RegularFile& file, std::stop_token stop)
    : file_(file), stop_(std::move(stop)) {
    setg(nullptr, nullptr, nullptr);
}

std::uint64_t FileReadBuffer::Position() const {
    return bufferStart_ + static_cast<std::uint64_t>(gptr() - eback());
}

FileReadBuffer::int_type FileReadBuffer::underflow() {
    const std::uint64_t next = Position();
    if (!file_.IsOpen() || next >= file_.Size() || stop_.stop_requested()) {
        return traits_type::eof();
    }
    const bool followsOn =
        next == bufferStart_ + static_cast<std::uint64_t>(egptr() - eback()) && egptr() != eback();
    readSize_ = followsOn ? std::min(readSize_ * 2, kBufferSize) : kFirstRead;
    if (buffer_.size() < readSize_) {
        buffer_.resize(readSize_);
    }
    const std::optional<std::size_t> got = file_.ReadAt(next, buffer_.data(), readSize_, error_);
    if (!got || *got == 0) {
        return traits_type::eof();
    }
    bufferStart_ = next;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + *got);
    return traits_type::to_int_type(buffer_[0]);
}

std::string_view FileReadBuffer::ReadRange(std::uint64_t offset, std::size_t size) {
    if (!file_.IsOpen() || offset >= file_.Size() || stop_.stop_requested()) {
        return {};
    }
    // Not past the end, where the read would come back empty at the cost of a system call.
    const std::size_t asked =
        static_cast<std::size_t>(std::min<std::uint64_t>(size + kFirstRead, file_.Size() - offset));
    if (buffer_.size() < asked) {
        buffer_.resize(asked);
    }
    const std::optional<std::size_t> got = file_.ReadAt(offset, buffer_.data(), asked, error_);
    const std::size_t kept = got.value_or(0);
    bufferStart_ = offset;
    readSize_ = kFirstRead;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + kept);
    return {buffer_.data(), std::min(kept, size)};
}

FileBytes FileReadBuffer::Held() const {
    return {bufferStart_, {eback(), static_cast<std::size_t>(egptr() - eback())}};
}

FileReadBuffer::pos_type FileReadBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                 std::ios_base::openmode which) {
    const pos_type failed(off_type(-1));
    if ((which & std::ios_base::in) == 0 || !file_.IsOpen()) {
        return failed;
    }
    std::int64_t base = 0;
    if (direction == std::ios_base::cur) {
        base = static_cast<std::int64_t>(Position());
    } else if (direction == std::ios_base::end) {
        base = static_cast<std::int64_t>(file_.Size());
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

FileReadBuffer::pos_type FileReadBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

}  // namespace dsf
