#include "intake.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "natural_order.h"

#if defined(_WIN32)
#include "windows_api.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace dsf {

namespace fs = std::filesystem;

std::string NotDsfMessage(const std::string& filePath) {
    return filePath + std::string(kNotDsfMessage);
}

bool IsFolderCandidate(std::string_view pathText) {
    return pathText.find(".dsf") != std::string_view::npos ||
           pathText.find(".DSF") != std::string_view::npos;
}

fs::path FullPathOf(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal();
}

void FileIntake::AddItems(const std::vector<fs::path>& items) {
    InspectInOrder(
        [this, &items](const FoundCandidate& found) { FindCandidates(items, found, stop_); },
        [this](const Inspection& inspection) { Take(inspection); }, Options());
}

void FileIntake::AddFolder(const fs::path& folder) {
    InspectInOrder(
        [this, &folder](const FoundCandidate& found) {
            FindCandidatesInFolder(folder, found, stop_);
        },
        [this](const Inspection& inspection) { Take(inspection); }, Options());
}

InspectionOptions FileIntake::Options() const {
    InspectionOptions options;
    options.parallel = parallelInspections_;
    options.diagnose = diagnose_;
    options.stop = stop_;
    return options;
}

// An inspected candidate: appended, skipped as a duplicate, or refused.
void FileIntake::Take(const Inspection& inspection) {
    if (!inspection.IsAccepted()) {
        list_.Refuse(inspection);
    } else if (!list_.ContainsPath(PathText(inspection.path))) {
        list_.Append(inspection);
    }
}

namespace {

// What the search needs to know of one entry of a folder.
struct FolderEntry {
    std::string name;          // as PathText gives it
    bool isDirectory = false;  // a folder, or a symlink to one
    bool isSymlink = false;    // a symbolic link, or on Windows a junction
};

#if defined(_WIN32)

// The entries as the system lists them. The C library's opendir, which the standard library
// lists folders with on MinGW, fails (EINVAL) on a folder whose path is longer than 260
// characters.
std::vector<FolderEntry> ListFolder(const fs::path& folder) {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return entries;
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        // Symbolic links and junctions lead elsewhere; other reparse points (files kept in the
        // cloud, deduplicated files) are ordinary files and folders.
        const bool reparse = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entries.push_back({PathText(fs::path(name)),
                           (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           reparse && (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
                                       found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT)});
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return entries;
}

#else

// The entries as the system lists them. The type comes with the name on most file systems,
// so a large folder is listed without a status call per entry.
std::vector<FolderEntry> ListFolder(const fs::path& folder) {
    std::vector<FolderEntry> entries;
    DIR* const listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return entries;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        FolderEntry folderEntry{std::string(name), entry->d_type == DT_DIR,
                                entry->d_type == DT_LNK};
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // Where it leads, or, on a file system that does not say, what it is.
            struct stat status {};
            folderEntry.isDirectory = ::fstatat(::dirfd(listing), entry->d_name, &status, 0) == 0 &&
                                      S_ISDIR(status.st_mode);
            if (entry->d_type == DT_UNKNOWN) {
                folderEntry.isSymlink =
                    ::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(status.st_mode);
            }
        }
        entries.push_back(std::move(folderEntry));
    }
    ::closedir(listing);
    return entries;
}

#endif

// The entries of a folder in the order a file manager shows them by name. The disk returns
// them in whatever order it stores them (hash order on ext4), and an album should come in as
// its track numbers read. Entries that cannot be read are passed over.
std::vector<FolderEntry> EntriesByName(const fs::path& folder) {
    std::vector<FolderEntry> entries = ListFolder(folder);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return NaturalLess(a.name, b.name);
    });
    return entries;
}

// One search of a dropped folder and everything below it. Symbolic links to folders (and
// junctions on Windows) are not followed, as find and rsync do not follow them: they lead out
// of the tree the user chose, to other disks or, under /proc, to other processes' folders.
// A link to a file is that file.
class FolderSearch {
  public:
    FolderSearch(const FoundCandidate& found, std::stop_token stop)
        : found_(found), stop_(std::move(stop)) {}

    void Run(const fs::path& folder) { Search(folder); }

  private:
    void Search(const fs::path& folder) {
        std::error_code error;
        // A folder mounted inside itself comes round again under the same canonical path.
        const fs::path identity = fs::canonical(folder, error);
        if (error || stop_.stop_requested() || !entered_.insert(identity).second) {
            return;
        }
        // Paths as the user reached them, not the canonical ones; a file's path is made
        // only once its text shows it is a candidate.
        const std::string prefix = PathText(folder / "");
        for (const FolderEntry& entry : EntriesByName(folder)) {
            if (entry.isDirectory) {
                if (!entry.isSymlink) {
                    Search(folder / PathFromText(entry.name));
                }
                continue;
            }
            const std::string pathText = prefix + entry.name;
            if (IsFolderCandidate(pathText) && !stop_.stop_requested()) {
                found_(PathFromText(pathText));
            }
        }
    }

    const FoundCandidate& found_;
    const std::stop_token stop_;
    std::set<fs::path> entered_;
};

}  // namespace

void FindCandidatesInFolder(const fs::path& folder, const FoundCandidate& found,
                            std::stop_token stop) {
    FolderSearch(found, std::move(stop)).Run(folder);
}

void FindCandidates(const std::vector<fs::path>& items, const FoundCandidate& found,
                    std::stop_token stop) {
    for (const fs::path& item : items) {
        std::error_code error;
        if (stop.stop_requested()) {
            return;
        }
        if (fs::is_directory(item, error)) {
            FindCandidatesInFolder(item, found, stop);
        } else {
            found(item);
        }
    }
}

}  // namespace dsf
