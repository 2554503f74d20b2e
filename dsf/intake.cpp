#include "intake.h"

#include <algorithm>
#include <cerrno>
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

bool IsFolderCandidate(std::string_view pathText, bool dff) {
    const auto holds = [pathText](std::string_view part) {
        return pathText.find(part) != std::string_view::npos;
    };
    return holds(".dsf") || holds(".DSF") || (dff && (holds(".dff") || holds(".DFF")));
}

fs::path FullPathOf(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal();
}

void FileIntake::AddItems(const std::vector<fs::path>& items) {
    InspectInOrder(
        [this, &items](const FoundCandidate& found) { FindCandidates(items, found, stop_, dff_); },
        [this](const Inspection& inspection) { Take(inspection); }, Options());
}

void FileIntake::AddFolder(const fs::path& folder) {
    InspectInOrder(
        [this, &folder](const FoundCandidate& found) {
            FindCandidatesInFolder(folder, found, stop_, dff_);
        },
        [this](const Inspection& inspection) { Take(inspection); }, Options());
}

InspectionOptions FileIntake::Options() const {
    InspectionOptions options;
    options.parallel = parallelInspections_;
    options.diagnose = diagnose_;
    options.stop = stop_;
    options.dff = dff_;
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

// A folder's entries, and why the system would not list them, or not all of them.
struct FolderListing {
    std::vector<FolderEntry> entries;
    std::error_code error;
};

#if defined(_WIN32)

std::error_code WindowsError(DWORD error) {
    return {static_cast<int>(error), std::system_category()};
}

// The entries as the system lists them. The C library's opendir, which the standard library
// lists folders with on MinGW, fails (EINVAL) on a folder whose path is longer than 260
// characters.
FolderListing ListFolder(const fs::path& folder) {
    FolderListing listing;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // Nothing matches "*" only in a drive's empty root, which has no "." entry: a folder
        // with nothing in it, not a failure.
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            listing.error = WindowsError(error);
        }
        return listing;
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        // Symbolic links and junctions lead elsewhere; other reparse points (files kept in the
        // cloud, deduplicated files) are ordinary files and folders.
        const bool reparse = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        listing.entries.push_back({PathText(fs::path(name)),
                                   (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                   reparse && (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
                                               found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT)});
    } while (::FindNextFileW(search, &found));
    // The listing ends in ERROR_NO_MORE_FILES; anything else broke it off.
    const DWORD error = ::GetLastError();
    if (error != ERROR_NO_MORE_FILES) {
        listing.error = WindowsError(error);
    }
    ::FindClose(search);
    return listing;
}

#else

// The next entry of the listing; null at its end, or, with error set, when it broke off:
// only errno tells the two apart.
const dirent* NextEntry(DIR* listing, std::error_code& error) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr && errno != 0) {
        error = {errno, std::generic_category()};
    }
    return entry;
}

// The entries as the system lists them. The type comes with the name on most file systems,
// so a large folder is listed without a status call per entry.
FolderListing ListFolder(const fs::path& folder) {
    FolderListing result;
    DIR* const listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        result.error = {errno, std::generic_category()};
        return result;
    }
    while (const dirent* entry = NextEntry(listing, result.error)) {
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
        result.entries.push_back(std::move(folderEntry));
    }
    ::closedir(listing);
    return result;
}

#endif

// The entries of a folder in the order a file manager shows them by name. The disk returns
// them in whatever order it stores them (hash order on ext4), and an album should come in as
// its track numbers read.
FolderListing EntriesByName(const fs::path& folder) {
    FolderListing listing = ListFolder(folder);
    std::sort(
        listing.entries.begin(), listing.entries.end(),
        [](const FolderEntry& a, const FolderEntry& b) { return NaturalLess(a.name, b.name); });
    return listing;
}

// One search of a dropped folder and everything below it. Symbolic links to folders (and
// junctions on Windows) are not followed, as find and rsync do not follow them: they lead out
// of the tree the user chose, to other disks or, under /proc, to other processes' folders.
// A link to a file is that file.
class FolderSearch {
  public:
    FolderSearch(const FoundCandidate& found, std::stop_token stop, bool dff)
        : found_(found), stop_(std::move(stop)), dff_(dff) {}

    void Run(const fs::path& folder) { Search(folder); }

  private:
    void Search(const fs::path& folder) {
        // The candidates named so far are inspected while this folder is listed.
        SearchWillWait();
        std::error_code error;
        // A folder mounted inside itself comes round again under the same canonical path.
        const fs::path identity = fs::canonical(folder, error);
        if (stop_.stop_requested()) {
            return;
        }
        // A folder the user may not read, or one nested deeper than the system's longest path,
        // holds files the user expects to see: what is missing is said, not passed over.
        if (error) {
            found_(FoundPath(folder, error));
            return;
        }
        if (!entered_.insert(identity).second) {
            return;
        }
        const FolderListing listing = EntriesByName(folder);
        if (listing.error) {
            found_(FoundPath(folder, listing.error));
        }
        // Paths as the user reached them, not the canonical ones; a file's path is made
        // only once its text shows it is a candidate.
        const std::string prefix = PathText(folder / "");
        for (const FolderEntry& entry : listing.entries) {
            if (entry.isDirectory) {
                if (!entry.isSymlink) {
                    Search(folder / PathFromText(entry.name));
                }
                continue;
            }
            const std::string pathText = prefix + entry.name;
            if (IsFolderCandidate(pathText, dff_) && !stop_.stop_requested()) {
                found_(PathFromText(pathText));
            }
        }
    }

    const FoundCandidate& found_;
    const std::stop_token stop_;
    const bool dff_;
    std::set<fs::path> entered_;
};

}  // namespace

void FindCandidatesInFolder(const fs::path& folder, const FoundCandidate& found,
                            std::stop_token stop, bool dff) {
    FolderSearch(found, std::move(stop), dff).Run(folder);
}

void FindCandidates(const std::vector<fs::path>& items, const FoundCandidate& found,
                    std::stop_token stop, bool dff) {
    for (const fs::path& item : items) {
        std::error_code error;
        if (stop.stop_requested()) {
            return;
        }
        SearchWillWait();
        if (fs::is_directory(item, error)) {
            FindCandidatesInFolder(item, found, stop, dff);
        } else {
            found(item);
        }
    }
}

}  // namespace dsf
