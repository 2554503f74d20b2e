// One open regular file, read and written at explicit offsets. Every conversion, repair and
// inspection opens its files through it, so that a name that turns out to be a FIFO, a
// device or a folder is refused at once instead of blocking the caller until some writer
// comes. What the file was when opened is kept, so that a repair can tell, before it writes,
// whether the file is still the one it read.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#if !defined(_WIN32)
struct stat;
#endif

namespace dsf {

// What differs between an open file's status now and when it was opened.
enum class ChangeSinceOpen {
    kNone,
    kSize,
    kModificationTime,  // or the status could not be read again
    kReplaced,          // the name now names another file, or none
};

// One state of a file: its size and its modification time exactly as the system keeps it (a
// std::filesystem time could not hold one past 2262), to tell whether a file opened again is
// still as it was.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

class RegularFile {
  public:
    enum class Access { kRead, kReadWrite };
    // How long an open for reading and writing waits for another repair to let the file go
    // before it gives up: a repair holds a file for as long as its few writes take.
    static constexpr std::chrono::milliseconds kLockWait{5000};

    RegularFile() = default;
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Opens an existing file. Anything but a regular file is refused (invalid_argument)
    // without waiting for it; otherwise the system's error when it cannot be opened. Opened
    // for reading and writing, the file is also held against other repairs until it is
    // closed (an advisory lock, which blocks no one's reads or writes); while another holds
    // it, the open tries again for lockWait, then fails with device_or_resource_busy. A file
    // whose permissions let no one write it is refused for writing (permission_denied) even
    // where the system would let this process write it, as it lets root: on Windows the
    // system refuses a read-only file itself.
    std::error_code Open(const std::filesystem::path& path, Access access,
                         std::chrono::milliseconds lockWait = kLockWait);
    // Creates a new, empty file at path and opens it for reading and writing; a file already
    // there is refused (file_exists) and left as it is.
    std::error_code Create(const std::filesystem::path& path);
    bool IsOpen() const;
    // How many names the file has in all: its hard links.
    std::uint64_t LinkCount() const { return links_; }
    // The size when the file was opened.
    std::uint64_t Size() const { return size_; }
    // The size and time when the file was opened.
    FileStamp Stamp() const;
    // The size now; nothing when the system cannot tell.
    std::optional<std::uint64_t> CurrentSize() const;
    // Whether the file's size or modification time differ from what they were at the open.
    ChangeSinceOpen ChangedSinceOpen() const;
    // The same, and first whether path, the name it was opened by, still names this open
    // file and not another one renamed over it: one look at the name tells all three where
    // the system allows.
    ChangeSinceOpen ChangedSinceOpen(const std::filesystem::path& path) const;
    // Sets the modification time back to what it was at the open, exactly as the system
    // gave it, through this open file (which must be open for writing) rather than by a
    // name that may have come to mean another file.
    std::error_code RestoreModificationTime();
    // Tells the system that reads will be scattered, so that it reads no more than is asked
    // instead of reading ahead. Advice only.
    void AdviseScatteredReads() const;
    // Tells the system that the file will be read from start to end, so that it reads further
    // ahead than it would. Advice only.
    void AdviseSequentialReads() const;

    // Reads up to size bytes at offset; fewer only at the end of the file. The count read,
    // or nothing with error set.
    std::optional<std::size_t> ReadAt(std::uint64_t offset, char* data, std::size_t size,
                                      std::error_code& error) const;
    // Writes all size bytes at offset.
    std::error_code WriteAt(std::uint64_t offset, const char* data, std::size_t size);
    // Waits until what was written to the file is on the disk.
    std::error_code Sync();
    // Asks the system to start writing the file's data to the disk now, without waiting, so
    // that a Sync later waits only for what is left. Advice only; Linux alone takes it.
    void StartWriteback() const;
    // Gives this file, which is to take the place of original, original's permissions and,
    // where the system lets it, its owner; and with keepModificationTime its modification time
    // as it was at its open. On Windows a new file takes its folder's permissions already.
    std::error_code TakeAttributesOf(const RegularFile& original, bool keepModificationTime);
    // Closes now and reports the result: on some file systems a failed write shows only here.
    std::error_code Close();

  private:
    // True when path still names this open file.
    bool IsNamedBy(const std::filesystem::path& path) const;

    // Which file it is among all the system's: device and inode, or volume serial number and
    // file index.
    struct Identity {
        std::uint64_t volume = 0;
        std::uint64_t file = 0;
        bool operator==(const Identity&) const = default;
    };

#if defined(_WIN32)
    void* handle_ = nullptr;
    bool locked_ = false;
    // The FILETIME as it was read: 100-nanosecond steps since 1601.
    std::uint64_t modified_ = 0;
#else
    // What differs between status, the open file's now, and the file at the open.
    ChangeSinceOpen ChangeFrom(const struct stat& status) const;
    static Identity IdentityOf(const struct stat& status);

    int fd_ = -1;
    // As the system keeps it; a std::filesystem time could not hold one past 2262.
    std::timespec modified_{};
#endif
    std::uint64_t size_ = 0;
    std::uint64_t links_ = 1;
    Identity identity_;
    std::filesystem::path path_;  // as it was opened, to tell of its syncs
};

// The size and time of the regular file at path, as an open for reading finds them; nothing
// when it cannot be opened.
std::optional<FileStamp> StampOfFileAt(const std::filesystem::path& path);

// Waits until the names made, changed and removed in folder are on the disk; a new or
// renamed file's name is kept only then. Nothing to do on Windows, where a rename is written
// through at once.
std::error_code SyncFolder(const std::filesystem::path& folder);

}  // namespace dsf
