#include "deep_folders.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace dsftest {
namespace {

int OpenFolderAt(int parent, const std::string& name) {
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

std::string DeepFolders::LinkName() {
    return std::string(250, 'd');
}

DeepFolders::DeepFolders(const std::filesystem::path& parent, const std::string& top)
    : top_(parent / top) {
    std::filesystem::create_directories(top_);
    int folder = OpenFolderAt(AT_FDCWD, top_.string());
    std::filesystem::path path = top_;
    // One folder past the first too deep, so that the one too deep has something in it.
    while (folder >= 0 && (firstTooDeep_.empty() || path == firstTooDeep_)) {
        const bool made = ::mkdirat(folder, LinkName().c_str(), 0755) == 0;
        const int next = made ? OpenFolderAt(folder, LinkName()) : -1;
        ::close(folder);
        folder = next;
        ++links_;
        path /= LinkName();
        if (firstTooDeep_.empty() && path.native().size() >= PATH_MAX) {
            firstTooDeep_ = path;
        }
    }
    if (folder < 0) {
        throw std::runtime_error("the chain of folders could not be made");
    }
    ::close(folder);
}

DeepFolders::~DeepFolders() {
    std::vector<int> folders = {OpenFolderAt(AT_FDCWD, top_.string())};
    for (int i = 1; i < links_ && folders.back() >= 0; ++i) {
        folders.push_back(OpenFolderAt(folders.back(), LinkName()));
    }
    // From the bottom up: each folder is empty by the time it goes.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        if (*folder >= 0) {
            ::unlinkat(*folder, LinkName().c_str(), AT_REMOVEDIR);
            ::close(*folder);
        }
    }
    ::rmdir(top_.c_str());
}

}  // namespace dsftest
