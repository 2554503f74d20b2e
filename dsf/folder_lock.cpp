#include "folder_lock.h"

#include <cerrno>
#include <thread>

#include "dsf_inspect.h"

#if defined(_WIN32)
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "windows_api.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace dsf {

FolderLock::~FolderLock() {
    Release();
}

#if defined(_WIN32)

namespace {

constexpr wchar_t kMutexPrefix[] = L"Local\\dsf-hushtail-join-";

class FolderHandle {
  public:
    explicit FolderHandle(const std::filesystem::path& folder)
        : handle_(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle() {
        if (IsOpen()) {
            ::CloseHandle(handle_);
        }
    }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

  private:
    HANDLE handle_;
};

std::wstring Hex(const unsigned char* bytes, std::size_t count) {
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text;
    for (std::size_t i = count; i-- > 0;) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0f];
    }
    return text;
}

template <typename Value>
std::wstring Hex(const Value& value) {
    return Hex(reinterpret_cast<const unsigned char*>(&value), sizeof value);
}

// The volume's serial number and the folder's file ID name one folder on this computer
// whichever path reached it: its drive letter, one made with subst, a mapped drive, the
// share's UNC path, a link to it. ReFS needs the 128 bits of FileIdInfo to tell its folders
// apart; the 64-bit index is the answer of systems without that class. A file system without
// IDs of either length answers zero, and that names nothing.
std::optional<std::wstring> IdName(HANDLE folder) {
    FILE_ID_INFO id{};
    constexpr FILE_ID_128 kNone{};
    if (::GetFileInformationByHandleEx(folder, FileIdInfo, &id, sizeof id) &&
        std::memcmp(&id.FileId, &kNone, sizeof kNone) != 0) {
        return L"id-" + Hex(id.VolumeSerialNumber) + L"-" +
               Hex(id.FileId.Identifier, sizeof id.FileId.Identifier);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder, &info) ||
        (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)) {
        return std::nullopt;
    }
    const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return L"index-" + Hex(std::uint64_t{info.dwVolumeSerialNumber}) + L"-" + Hex(index);
}

// The path the system reached the folder by once every drive letter, subst and link on the
// way is followed: a share as \\?\UNC\server\share\..., whether a mapped drive or its UNC
// path was given; a local volume without a drive letter by its NT device path. In upper case,
// as PathKey compares names, since a share's server may be named in either case.
std::optional<std::wstring> FinalPathName(HANDLE folder) {
    for (const DWORD volume : {VOLUME_NAME_DOS, VOLUME_NAME_NT}) {
        std::wstring path(MAX_PATH, L'\0');
        DWORD length = ::GetFinalPathNameByHandleW(folder, path.data(),
                                                   static_cast<DWORD>(path.size()), volume);
        if (length >= path.size()) {
            path.resize(length);
            length = ::GetFinalPathNameByHandleW(folder, path.data(),
                                                 static_cast<DWORD>(path.size()), volume);
        }
        if (length != 0 && length < path.size()) {
            path.resize(length);
            const std::string key = PathKey(PathText(std::filesystem::path(path)));
            return L"path-" + Hex(std::hash<std::string>{}(key));
        }
    }
    return std::nullopt;
}

// The name of the mutex of the folder, from what the folder is rather than how its path is
// spelled: Z:\music\album and the same folder through a subst drive or a share's UNC path
// must exclude each other, or two joins write one album at once.
std::wstring MutexName(const std::filesystem::path& folder, std::error_code& error) {
    const FolderHandle handle(folder);
    if (!handle.IsOpen()) {
        error = {static_cast<int>(::GetLastError()), std::system_category()};
        return {};
    }
    // Some servers make a share's file IDs up as they are asked (zero, or a new one on
    // each open), and two runs would then name one folder two ways. An ID that a second
    // open of the folder repeats is taken; otherwise the folder's final path, which is the
    // same for every spelling that reaches the folder through one server name.
    const std::optional<std::wstring> id = IdName(handle.Get());
    if (id) {
        const FolderHandle again(folder);
        if (again.IsOpen() && IdName(again.Get()) == id) {
            return kMutexPrefix + *id;
        }
    }
    if (const std::optional<std::wstring> path = FinalPathName(handle.Get())) {
        return kMutexPrefix + *path;
    }
    // Not even a final path: the text of the path given, which at least excludes a second
    // run over the same spelling.
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    error.clear();
    const std::string key = PathKey(PathText(absolute.lexically_normal()));
    return kMutexPrefix + (L"text-" + Hex(std::hash<std::string>{}(key)));
}

DWORD Milliseconds(std::chrono::milliseconds wait) {
    constexpr auto kLongest = std::chrono::milliseconds(INFINITE - 1);
    return static_cast<DWORD>(
        std::clamp(wait, std::chrono::milliseconds::zero(), kLongest).count());
}

}  // namespace

// A folder cannot be locked as a file can; a mutex named after the folder serves every
// process of the session instead, and the system lets it go when its holder dies. A mutex is
// its owner thread's: Release belongs on the thread that held.
std::error_code FolderLock::Hold(const std::filesystem::path& folder,
                                 std::chrono::milliseconds wait) {
    Release();
    std::error_code error;
    const std::wstring name =
        MutexName(folder.empty() ? std::filesystem::path(L".") : folder, error);
    if (error) {
        return error;
    }
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) {
        return {static_cast<int>(::GetLastError()), std::system_category()};
    }
    const DWORD waited = ::WaitForSingleObject(mutex, Milliseconds(wait));
    // An abandoned mutex was held by a run that died: it is this one's now.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        ::CloseHandle(mutex);
        return std::make_error_code(std::errc::device_or_resource_busy);
    }
    mutex_ = mutex;
    return {};
}

void FolderLock::Release() {
    if (mutex_ != nullptr) {
        ::ReleaseMutex(static_cast<HANDLE>(mutex_));
        ::CloseHandle(static_cast<HANDLE>(mutex_));
        mutex_ = nullptr;
    }
}

#else

namespace {

constexpr std::chrono::milliseconds kRetry{20};

}  // namespace

std::error_code FolderLock::Hold(const std::filesystem::path& folder,
                                 std::chrono::milliseconds wait) {
    Release();
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            break;  // no locks on this file system
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            ::close(fd);
            return std::make_error_code(std::errc::device_or_resource_busy);
        }
        std::this_thread::sleep_for(kRetry);
    }
    fd_ = fd;
    return {};
}

void FolderLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

#endif

}  // namespace dsf
