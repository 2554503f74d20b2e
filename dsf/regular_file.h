// One open regular file, read and written at explicit offsets. Every conversion, repair and
// inspection opens its files through it, so that a name that turns out to be a FIFO, a
// device or a folder is refused at once instead of blocking the caller until some writer
// comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace dsf {

class RegularFile {
  public:
    enum class Access { kRead, kReadWrite };

    RegularFile() = default;
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Opens an existing file. Anything but a regular file is refused (invalid_argument)
    // without waiting for it; otherwise the system's error when it cannot be opened.
    std::error_code Open(const std::filesystem::path& path, Access access);
    bool IsOpen() const;
    // The size when the file was opened.
    std::uint64_t Size() const { return size_; }
    // The size now; nothing when the system cannot tell.
    std::optional<std::uint64_t> CurrentSize() const;
    // Tells the system that reads will be scattered, so that it reads no more than is asked
    // instead of reading ahead. Advice only.
    void AdviseScatteredReads() const;

    // Reads up to size bytes at offset; fewer only at the end of the file. The count read,
    // or nothing with error set.
    std::optional<std::size_t> ReadAt(std::uint64_t offset, char* data, std::size_t size,
                                      std::error_code& error) const;
    // Writes all size bytes at offset.
    std::error_code WriteAt(std::uint64_t offset, const char* data, std::size_t size);
    // Closes now and reports the result: on some file systems a failed write shows only here.
    std::error_code Close();

  private:
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::uint64_t size_ = 0;
};

}  // namespace dsf
