#include "intake.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "natural_order.h"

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

void FileIntake::AddItem(const fs::path& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        AddFolder(path);
    } else {
        AddFile(path);
    }
}

void FileIntake::AddFile(const fs::path& path) {
    const Inspection inspection = InspectDsf(path);
    if (!inspection.IsAccepted()) {
        list_.Refuse(inspection);
    } else if (!list_.ContainsPath(PathText(inspection.path))) {
        list_.Append(inspection);
    }
}

void FileIntake::AddFolder(const fs::path& folder) {
    std::error_code error;
    Search search{fs::canonical(folder, error), {}};
    if (!error) {
        SearchFolder(folder, search);
    }
}

namespace {

// The entries of a folder in the order a file manager shows them by name. The disk returns
// them in whatever order it stores them (hash order on ext4), and an album should come in as
// its track numbers read. Entries that cannot be read are passed over.
std::vector<fs::directory_entry> EntriesByName(const fs::path& folder) {
    std::vector<std::pair<std::string, fs::directory_entry>> named;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        named.emplace_back(PathText(entries->path().filename()), *entries);
    }
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return NaturalLess(a.first, b.first); });
    std::vector<fs::directory_entry> sorted;
    sorted.reserve(named.size());
    for (auto& [name, entry] : named) {
        sorted.push_back(std::move(entry));
    }
    return sorted;
}

}  // namespace

void FileIntake::SearchFolder(const fs::path& folder, Search& search) {
    std::error_code error;
    // A folder reached again through a symlink has the same canonical path.
    const fs::path identity = fs::canonical(folder, error);
    if (error || !search.entered.insert(identity).second) {
        return;
    }
    for (const fs::directory_entry& entry : EntriesByName(folder)) {
        // The path as the user reached it, not the canonical one.
        const fs::path path = folder / entry.path().filename();
        std::error_code typeError;
        if (entry.is_directory(typeError)) {
            if (!LeadsAbove(entry, search)) {
                SearchFolder(path, search);
            }
        } else if (IsFolderCandidate(path)) {
            AddFile(path);
        }
    }
}

// True for a symlink to the searched folder itself or to a folder that holds it.
bool FileIntake::LeadsAbove(const fs::directory_entry& entry, const Search& search) {
    std::error_code error;
    if (!entry.is_symlink(error)) {
        return false;
    }
    const fs::path target = fs::canonical(entry.path(), error);
    if (error) {
        return true;
    }
    const auto [targetEnd, rootEnd] =
        std::mismatch(target.begin(), target.end(), search.root.begin(), search.root.end());
    return targetEnd == target.end();
}

}  // namespace dsf
