// A chain of folders nested deeper than the longest path the system takes (PATH_MAX), for
// tests of what cannot be searched whoever searches, root included. POSIX only.
#pragma once

#include <filesystem>
#include <string>

namespace dsftest {

// The chain is made and removed by steps relative to an open folder, since no full path
// reaches its bottom; it ends one folder below the first one too deep to be named.
class DeepFolders {
  public:
    // A chain starting at parent / top.
    explicit DeepFolders(const std::filesystem::path& parent, const std::string& top = "deep");
    ~DeepFolders();
    DeepFolders(const DeepFolders&) = delete;
    DeepFolders& operator=(const DeepFolders&) = delete;

    const std::filesystem::path& Top() const { return top_; }
    // The first folder whose full path is longer than the system takes.
    const std::filesystem::path& FirstTooDeep() const { return firstTooDeep_; }
    // Its name.
    static std::string LinkName();

  private:
    std::filesystem::path top_;
    std::filesystem::path firstTooDeep_;
    int links_ = 0;  // folders below the top
};

}  // namespace dsftest
