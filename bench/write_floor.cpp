// The system calls a repair in place cannot do without, and nothing else, for bench/repair_cost
// to set the repair's cost against:
//   write_floor read FOLDER    each .dsf file below FOLDER opened, its size taken, its header
//                              and its last 8 KiB read, closed
//   write_floor write FOLDER   the same, opened for writing, with the size taken again and two
//                              stretches of 1500 bytes of the last 8 KiB written back as read
// The files are shared out among as many threads as there are processors. Writing back the
// bytes read leaves the files as they were, while the kernel does all the work of a write: the
// pages dirtied, the modification time set, the journal told.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeaderRead = 4096;
constexpr off_t kTailRead = 8192;
constexpr std::size_t kStretch = 1500;

std::vector<fs::path> DsfFilesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".dsf") {
            files.push_back(entry.path());
        }
    }
    return files;
}

// False when a call fails, so that a floor is never measured on calls that did nothing.
bool Visit(const fs::path& path, bool write) {
    const int fd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    std::array<char, kHeaderRead> header{};
    std::array<char, kTailRead> tail{};
    bool done = ::fstat(fd, &status) == 0 && status.st_size >= kTailRead;
    const off_t tailBegin = status.st_size - kTailRead;
    done = done && ::pread(fd, header.data(), header.size(), 0) > 0 &&
           ::pread(fd, tail.data(), tail.size(), tailBegin) == kTailRead;
    if (write && done) {
        const off_t second = kTailRead - static_cast<off_t>(kStretch);
        done = ::fstat(fd, &status) == 0 &&
               ::pwrite(fd, tail.data(), kStretch, tailBegin) == static_cast<ssize_t>(kStretch) &&
               ::pwrite(fd, tail.data() + second, kStretch, tailBegin + second) ==
                   static_cast<ssize_t>(kStretch);
    }
    return ::close(fd) == 0 && done;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc == 3 ? argv[1] : "";
    if (mode != "read" && mode != "write") {
        std::fprintf(stderr, "usage: write_floor read|write FOLDER\n");
        return 2;
    }
    const std::vector<fs::path> files = DsfFilesBelow(argv[2]);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
        threads.emplace_back([&] {
            for (std::size_t at = next++; at < files.size(); at = next++) {
                if (!Visit(files[at], mode == "write")) {
                    failed = true;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (failed) {
        std::fprintf(stderr, "write_floor: a system call failed\n");
        return 1;
    }
    return 0;
}
