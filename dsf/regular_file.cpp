#include "regular_file.h"

#include "durable_steps.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#if defined(_WIN32)
#include "windows_api.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dsf {
namespace {

// How often an open waits between its tries to hold a file another repair holds.
constexpr std::chrono::milliseconds kLockRetry{20};

// Calls tryLock until it says the file is held or that no other repair holds it, waiting
// kLockRetry between tries, for wait at most.
template <typename TryLock>
std::error_code RetryLock(std::chrono::milliseconds wait, const TryLock& tryLock) {
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    while (!tryLock()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            return std::make_error_code(std::errc::device_or_resource_busy);
        }
        std::this_thread::sleep_for(kLockRetry);
    }
    return {};
}

}  // namespace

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

// Repairs hold one byte far past the end of any file: a lock on Windows keeps others from
// reading and writing the bytes it covers, and none of a file's bytes lie there.
constexpr std::uint64_t kLockedByte = (std::uint64_t{1} << 63) - 2;

std::uint64_t Joined(DWORD high, DWORD low) {
    return (std::uint64_t{high} << 32) | low;
}

std::uint64_t TicksOf(const FILETIME& time) {
    return Joined(time.dwHighDateTime, time.dwLowDateTime);
}

bool IsDirectory(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

RegularFile::~RegularFile() {
    Close();
}

bool RegularFile::IsOpen() const {
    return handle_ != nullptr;
}

std::error_code RegularFile::Open(const std::filesystem::path& path, Access access,
                                  std::chrono::milliseconds lockWait) {
    Close();
    path_ = path;
    const DWORD rights = GENERIC_READ | (access == Access::kReadWrite ? GENERIC_WRITE : 0);
    // Others may go on reading, writing or renaming the file while it is open, as with the
    // C library's files.
    const HANDLE file =
        ::CreateFileW(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A folder cannot be opened as a file at all: it is refused as any other non-file is.
        const std::error_code error = LastError();
        return IsDirectory(path) ? std::make_error_code(std::errc::invalid_argument) : error;
    }
    handle_ = file;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Close();
        return std::make_error_code(std::errc::invalid_argument);
    }
    if (access == Access::kReadWrite) {
        if (const std::error_code error = RetryLock(lockWait, [this] {
                OVERLAPPED at = At(kLockedByte);
                locked_ = ::LockFileEx(static_cast<HANDLE>(handle_),
                                       LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                                       &at) != 0;
                // A file system without locks has no other repair to keep out.
                return locked_ || ::GetLastError() != ERROR_LOCK_VIOLATION;
            })) {
            Close();
            return error;
        }
        // The file as the repair that held it left it.
        if (!::GetFileInformationByHandle(file, &info)) {
            const std::error_code error = LastError();
            Close();
            return error;
        }
    }
    size_ = Joined(info.nFileSizeHigh, info.nFileSizeLow);
    links_ = info.nNumberOfLinks;
    modified_ = TicksOf(info.ftLastWriteTime);
    identity_ = {info.dwVolumeSerialNumber, Joined(info.nFileIndexHigh, info.nFileIndexLow)};
    return {};
}

std::error_code RegularFile::Create(const std::filesystem::path& path) {
    Close();
    path_ = path;
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return ::GetLastError() == ERROR_FILE_EXISTS ? std::make_error_code(std::errc::file_exists)
                                                     : LastError();
    }
    handle_ = file;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) {
        const std::error_code error = LastError();
        Close();
        return error;
    }
    size_ = 0;
    modified_ = TicksOf(info.ftLastWriteTime);
    identity_ = {info.dwVolumeSerialNumber, Joined(info.nFileIndexHigh, info.nFileIndexLow)};
    return {};
}

void RegularFile::StartWriteback() const {}

std::error_code RegularFile::Sync() {
    if (!::FlushFileBuffers(static_cast<HANDLE>(handle_))) {
        return LastError();
    }
    ReportDurableStep(DurableStep::kFileSynced, path_);
    return {};
}

std::error_code RegularFile::TakeAttributesOf(const RegularFile& original,
                                              bool keepModificationTime) {
    if (!keepModificationTime) {
        return {};
    }
    FILETIME time{};
    time.dwLowDateTime = static_cast<DWORD>(original.modified_);
    time.dwHighDateTime = static_cast<DWORD>(original.modified_ >> 32);
    return ::SetFileTime(static_cast<HANDLE>(handle_), nullptr, nullptr, &time) ? std::error_code()
                                                                                : LastError();
}

ChangeSinceOpen RegularFile::ChangedSinceOpen() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!IsOpen() || !::GetFileInformationByHandle(static_cast<HANDLE>(handle_), &info)) {
        return ChangeSinceOpen::kModificationTime;
    }
    if (Joined(info.nFileSizeHigh, info.nFileSizeLow) != size_) {
        return ChangeSinceOpen::kSize;
    }
    return TicksOf(info.ftLastWriteTime) == modified_ ? ChangeSinceOpen::kNone
                                                      : ChangeSinceOpen::kModificationTime;
}

bool RegularFile::IsNamedBy(const std::filesystem::path& path) const {
    const HANDLE named = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(named, &info) != 0;
    ::CloseHandle(named);
    return known && Identity{info.dwVolumeSerialNumber,
                             Joined(info.nFileIndexHigh, info.nFileIndexLow)} == identity_;
}

ChangeSinceOpen RegularFile::ChangedSinceOpen(const std::filesystem::path& path) const {
    return IsNamedBy(path) ? ChangedSinceOpen() : ChangeSinceOpen::kReplaced;
}

FileStamp RegularFile::Stamp() const {
    return {size_, static_cast<std::int64_t>(modified_), 0};
}

std::error_code RegularFile::RestoreModificationTime() {
    FILETIME time{};
    time.dwLowDateTime = static_cast<DWORD>(modified_);
    time.dwHighDateTime = static_cast<DWORD>(modified_ >> 32);
    return ::SetFileTime(static_cast<HANDLE>(handle_), nullptr, nullptr, &time) ? std::error_code()
                                                                                : LastError();
}

std::optional<std::uint64_t> RegularFile::CurrentSize() const {
    LARGE_INTEGER size{};
    if (!IsOpen() || !::GetFileSizeEx(static_cast<HANDLE>(handle_), &size)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

void RegularFile::AdviseScatteredReads() const {}

void RegularFile::AdviseSequentialReads() const {}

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

std::error_code SyncFolder(const std::filesystem::path& folder) {
    ReportDurableStep(DurableStep::kFolderSynced, folder);
    return {};
}

std::error_code RegularFile::Close() {
    if (!IsOpen()) {
        return {};
    }
    const HANDLE file = static_cast<HANDLE>(handle_);
    handle_ = nullptr;
    // The system would let the lock go with the handle, but only some time after.
    if (locked_) {
        OVERLAPPED at = At(kLockedByte);
        ::UnlockFileEx(file, 0, 1, 0, &at);
        locked_ = false;
    }
    return ::CloseHandle(file) ? std::error_code() : LastError();
}

#else  // POSIX

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// True once this open file holds the lock, or when no other repair can hold it: a file
// system without locks has none to keep out.
bool TryLock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return errno != EWOULDBLOCK;
        }
    }
    return true;
}

}  // namespace

RegularFile::~RegularFile() {
    Close();
}

bool RegularFile::IsOpen() const {
    return fd_ >= 0;
}

std::error_code RegularFile::Open(const std::filesystem::path& path, Access access,
                                  std::chrono::milliseconds lockWait) {
    Close();
    path_ = path;
    // Non-blocking only for the open: opening a FIFO for reading waits for a writer, and a
    // FIFO may stand where a listed file was a moment ago.
    const int mode = access == Access::kReadWrite ? O_RDWR : O_RDONLY;
    fd_ = ::open(path.c_str(), mode | O_CLOEXEC | O_NONBLOCK);
    // A folder cannot be opened for writing at all: it is refused as any other non-file is.
    if (fd_ < 0 && errno == EISDIR) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    if (fd_ < 0) {
        return LastError();
    }
    // Held first, so that the status below is the file as any other repair left it.
    if (access == Access::kReadWrite) {
        if (const std::error_code error = RetryLock(lockWait, [this] { return TryLock(fd_); })) {
            Close();
            return error;
        }
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        const std::error_code error = LastError();
        Close();
        return error;
    }
    if (!S_ISREG(status.st_mode)) {
        Close();
        return std::make_error_code(std::errc::invalid_argument);
    }
    // A file no one may write was made read-only by its owner: it is not written in place,
    // even by root, whom the system would let write it.
    if (access == Access::kReadWrite && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        Close();
        return std::make_error_code(std::errc::permission_denied);
    }
    // O_NONBLOCK is the only status flag it was opened with.
    if (::fcntl(fd_, F_SETFL, 0) != 0) {
        const std::error_code error = LastError();
        Close();
        return error;
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
    links_ = static_cast<std::uint64_t>(status.st_nlink);
    modified_ = status.st_mtim;
    identity_ = IdentityOf(status);
    return {};
}

std::error_code RegularFile::Create(const std::filesystem::path& path) {
    Close();
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        return LastError();
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        const std::error_code error = LastError();
        Close();
        return error;
    }
    size_ = 0;
    modified_ = status.st_mtim;
    identity_ = IdentityOf(status);
    return {};
}

void RegularFile::StartWriteback() const {
#if defined(__linux__)
    if (IsOpen()) {
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
#endif
}

std::error_code RegularFile::Sync() {
    if (::fsync(fd_) != 0) {
        return LastError();
    }
    ReportDurableStep(DurableStep::kFileSynced, path_);
    return {};
}

std::error_code RegularFile::TakeAttributesOf(const RegularFile& original,
                                              bool keepModificationTime) {
    struct stat status {};
    if (::fstat(original.fd_, &status) != 0) {
        return LastError();
    }
    // Only the owner's own user, or root, may give a file away: for anyone else the new file
    // stays theirs, as any file they write is.
    if (::fchown(fd_, status.st_uid, status.st_gid) != 0 && errno != EPERM) {
        return LastError();
    }
    if (::fchmod(fd_, status.st_mode & 07777) != 0) {
        return LastError();
    }
    if (!keepModificationTime) {
        return {};
    }
    const std::timespec times[2] = {{0, UTIME_OMIT}, original.modified_};
    return ::futimens(fd_, times) == 0 ? std::error_code() : LastError();
}

std::error_code SyncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return LastError();
    }
    // Some file systems cannot sync a folder, and keep its names safe without.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const std::error_code error = synced ? std::error_code() : LastError();
    ::close(fd);
    if (!error) {
        ReportDurableStep(DurableStep::kFolderSynced, folder);
    }
    return error;
}

RegularFile::Identity RegularFile::IdentityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

ChangeSinceOpen RegularFile::ChangeFrom(const struct stat& status) const {
    if (static_cast<std::uint64_t>(status.st_size) != size_) {
        return ChangeSinceOpen::kSize;
    }
    const bool sameTime =
        status.st_mtim.tv_sec == modified_.tv_sec && status.st_mtim.tv_nsec == modified_.tv_nsec;
    return sameTime ? ChangeSinceOpen::kNone : ChangeSinceOpen::kModificationTime;
}

ChangeSinceOpen RegularFile::ChangedSinceOpen() const {
    struct stat status {};
    if (!IsOpen() || ::fstat(fd_, &status) != 0) {
        return ChangeSinceOpen::kModificationTime;
    }
    return ChangeFrom(status);
}

// The name's status is the open file's own while the name still names it: one system call
// for the name, the size and the time, where a repair asks for them before every write.
ChangeSinceOpen RegularFile::ChangedSinceOpen(const std::filesystem::path& path) const {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || IdentityOf(status) != identity_) {
        return ChangeSinceOpen::kReplaced;
    }
    return ChangeFrom(status);
}

FileStamp RegularFile::Stamp() const {
    return {size_, static_cast<std::int64_t>(modified_.tv_sec),
            static_cast<std::int64_t>(modified_.tv_nsec)};
}

bool RegularFile::IsNamedBy(const std::filesystem::path& path) const {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && IdentityOf(status) == identity_;
}

std::error_code RegularFile::RestoreModificationTime() {
    // The access time is the system's to keep.
    const std::timespec times[2] = {{0, UTIME_OMIT}, modified_};
    return ::futimens(fd_, times) == 0 ? std::error_code() : LastError();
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

void RegularFile::AdviseSequentialReads() const {
    if (IsOpen()) {
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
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

std::optional<FileStamp> StampOfFileAt(const std::filesystem::path& path) {
    RegularFile file;
    if (file.Open(path, RegularFile::Access::kRead)) {
        return std::nullopt;
    }
    return file.Stamp();
}

}  // namespace dsf
