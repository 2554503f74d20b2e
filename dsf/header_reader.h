// Reading a few scattered pieces of a file, as an inspection does: the header at the start
// and a few bytes at the end of the sample data.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <streambuf>
#include <system_error>

namespace dsf {

// A read-only stream buffer over a file that reads at the stream's own position with one
// positioned read per buffer: a seek costs no system call. On Linux the system is told that
// the reads are not sequential, so it reads no more of the file than is asked instead of
// the first megabytes of a track. Not available on Windows, where the standard file stream
// serves.
class HeaderReadBuffer : public std::streambuf {
  public:
    HeaderReadBuffer() = default;
    ~HeaderReadBuffer() override;
    HeaderReadBuffer(const HeaderReadBuffer&) = delete;
    HeaderReadBuffer& operator=(const HeaderReadBuffer&) = delete;

    // Opens the file for reading; the system's error when it cannot.
    std::error_code Open(const std::filesystem::path& path);
    // The file's size when it was opened.
    std::uint64_t Size() const { return size_; }

  protected:
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

  private:
    std::uint64_t Position() const;

    static constexpr std::size_t kBufferSize = 4096;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    // The file offset of the buffer's first byte.
    std::uint64_t bufferStart_ = 0;
    std::array<char, kBufferSize> buffer_{};
};

}  // namespace dsf
