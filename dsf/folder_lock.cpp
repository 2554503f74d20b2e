#include "folder_lock.h"

#include <cerrno>
#include <thread>

#include "dsf_inspect.h"

#if defined(_WIN32)
#include <cstdio>
#include <functional>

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

// A folder cannot be locked as a file can; a mutex named after the folder serves every
// process of the session instead, and the system lets it go when its holder dies.
std::error_code FolderLock::Hold(const std::filesystem::path& folder,
                                 std::chrono::milliseconds wait) {
    Release();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    const std::size_t key =
        std::hash<std::string>{}(PathKey(PathText(absolute.lexically_normal())));
    wchar_t name[64];
    std::swprintf(name, 64, L"Local\\dsf-hushtail-join-%016llx",
                  static_cast<unsigned long long>(key));
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
    if (mutex == nullptr) {
        return {static_cast<int>(::GetLastError()), std::system_category()};
    }
    const DWORD waited = ::WaitForSingleObject(mutex, static_cast<DWORD>(wait.count()));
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
