// A stream over an open regular file for reading its structures: the header at the start,
// a few bytes at the end of the sample data, or a search for a chunk through the whole file.
#pragma once

#include <cstdint>
#include <istream>
#include <stop_token>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "regular_file.h"

namespace dsf {

// A read-only stream buffer that reads at the stream's own position with one positioned
// read per buffer, so a seek costs no system call. Once stop is requested it reads nothing
// more and the stream ends, so that a search through a long file without the chunk it looks
// for ends at once when the user gives up.
// Bytes of a file as they were read, and where they lie in it.
struct FileBytes {
    std::uint64_t offset = 0;
    std::string_view bytes;

    bool Holds(std::uint64_t at, std::size_t size) const {
        return at >= offset && at - offset <= bytes.size() && size <= bytes.size() - (at - offset);
    }
};

class FileReadBuffer : public std::streambuf {
  public:
    explicit FileReadBuffer(const RegularFile& file, std::stop_token stop = {});
    FileReadBuffer(const FileReadBuffer&) = delete;
    FileReadBuffer& operator=(const FileReadBuffer&) = delete;

    const RegularFile& File() const { return file_; }
    // The error of a read that failed, if any did.
    std::error_code Error() const { return error_; }

    // The bytes from offset on, size of them, read at once together with the few that
    // follow (as many as a read after a seek asks for), and kept as the buffer: the end of
    // the sample data is read once for the diagnosis, the last sample byte and a tag that
    // may follow. Fewer bytes only at the end of the file, once stopped or when the read
    // fails. The view lasts until the stream reads again.
    std::string_view ReadRange(std::uint64_t offset, std::size_t size);
    // What the buffer holds now; valid until the stream reads again.
    FileBytes Held() const;

  protected:
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

  private:
    std::uint64_t Position() const;

    // A read after a seek asks for little, since a header or a tag takes a few bytes; reads
    // that follow on from each other, as a search through the file does, ask for twice as
    // much each time.
    static constexpr std::size_t kFirstRead = 512;
    static constexpr std::size_t kBufferSize = 1 << 16;
    const RegularFile& file_;
    std::stop_token stop_;
    std::error_code error_;
    // The file offset of the buffer's first byte.
    std::uint64_t bufferStart_ = 0;
    std::size_t readSize_ = kFirstRead;
    std::vector<char> buffer_;
};

// A stream with its own FileReadBuffer: one stream for all the reads of one file, through
// the stream or through the buffer's own calls.
class FileStream : public std::istream {
  public:
    explicit FileStream(const RegularFile& file, std::stop_token stop = {})
        : std::istream(nullptr), buffer_(file, std::move(stop)) {
        rdbuf(&buffer_);
    }
    FileReadBuffer& Buffer() { return buffer_; }

  private:
    FileReadBuffer buffer_;
};

}  // namespace dsf
