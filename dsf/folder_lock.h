// A folder held by one in-place join at a time, so that two runs over the same album (two
// windows, or a window and the command line) cannot interleave their writes and their
// journals. The hold is advisory and ends with the process: a run that is killed leaves no
// lock behind.
#pragma once

#include <chrono>
#include <filesystem>
#include <system_error>

namespace dsf {

class FolderLock {
  public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Holds folder, whichever path names it (on Windows a second drive letter or a share's UNC
    // path, on Linux a symbolic link or a bind mount), waiting for another holder for wait at
    // most (device_or_resource_busy after it). A file system without locks has no holder to
    // wait for, and is held at once. On Windows the hold is the holding thread's, and Release
    // belongs on that thread.
    std::error_code Hold(const std::filesystem::path& folder, std::chrono::milliseconds wait);
    void Release();

  private:
#if defined(_WIN32)
    void* mutex_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace dsf
