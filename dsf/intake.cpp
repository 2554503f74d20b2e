#include "intake.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "natural_order.h"

#if defined(_WIN32)
#include "windows_api.h"
#endif

namespace dsf {

namespace fs = std::filesystem;

std::string NotDsfMessage(const std::string& filePath) {
    return filePath + std::string(kNotDsfMessage);
}

bool IsFolderCandidate(const fs::path& path) {
    const std::string text = PathText(path);
    return text.find(".dsf") != std::string::npos || text.find(".DSF") != std::string::npos;
}

fs::path FullPathOf(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal();
}

void FileIntake::AddItems(const std::vector<fs::path>& items) {
    InspectInOrder([&items](const FoundCandidate& found) { FindCandidates(items, found); },
                   [this](const Inspection& inspection) { Take(inspection); }, Options());
}

void FileIntake::AddFile(const fs::path& path) {
    Take(InspectDsf(path));
}

void FileIntake::AddFolder(const fs::path& folder) {
    InspectInOrder(
        [&folder](const FoundCandidate& found) { FindCandidatesInFolder(folder, found); },
        [this](const Inspection& inspection) { Take(inspection); }, Options());
}

InspectionOptions FileIntake::Options() const {
    InspectionOptions options;
    options.parallel = parallelInspections_;
    options.diagnose = diagnose_;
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
    fs::path name;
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
        entries.push_back({fs::path(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           reparse && (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
                                       found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT)});
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return entries;
}

#else

std::vector<FolderEntry> ListFolder(const fs::path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    for (const fs::directory_iterator end; !error && listing != end; listing.increment(error)) {
        std::error_code typeError;
        const bool isDirectory = listing->is_directory(typeError);
        const bool isSymlink = listing->is_symlink(typeError);
        entries.push_back({listing->path().filename(), isDirectory, isSymlink});
    }
    return entries;
}

#endif

// The entries of a folder in the order a file manager shows them by name. The disk returns
// them in whatever order it stores them (hash order on ext4), and an album should come in as
// its track numbers read. Entries that cannot be read are passed over.
std::vector<FolderEntry> EntriesByName(const fs::path& folder) {
    std::vector<std::pair<std::string, FolderEntry>> named;
    for (FolderEntry& entry : ListFolder(folder)) {
        std::string name = PathText(entry.name);
        named.emplace_back(std::move(name), std::move(entry));
    }
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return NaturalLess(a.first, b.first); });
    std::vector<FolderEntry> sorted;
    sorted.reserve(named.size());
    for (auto& [name, entry] : named) {
        sorted.push_back(std::move(entry));
    }
    return sorted;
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
        for (const FolderEntry& entry : EntriesByName(folder)) {
            // The path as the user reached it, not the canonical one.
            const fs::path path = folder / entry.name;
            if (entry.isDirectory) {
                if (!entry.isSymlink) {
                    Search(path);
                }
            } else if (IsFolderCandidate(path) && !stop_.stop_requested()) {
                found_(path);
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
