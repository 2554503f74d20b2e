// The rows of the file list and how they come and go.
#include "file_list.h"

#include <algorithm>
#include <functional>
#include <utility>

#ifdef _WIN32
#endif

namespace hushtail {

namespace {

const std::string kNoText;

}  // namespace

ListedFile ListedFileOf(const dsf::Inspection& inspection) {
    const auto verdict = [](const std::optional<bool>& present) {
        if (!present) {
            return std::string();
        }
        return std::string(*present ? texts::kVerdictPresent : texts::kVerdictNone);
    };
    ListedFile file;
    file.path = inspection.path;
    // Cut from the shown name: a Windows name with a lone surrogate has no narrow text.
    const std::string name = ShownPath(inspection.path.filename());
    file.fileName = name.substr(0, name.rfind('.'));
    if (inspection.sampleRate) {
        file.sampleRate = std::to_string(*inspection.sampleRate);
    }
    file.zeroFill = verdict(inspection.zeroFill);
    file.id3Tag = verdict(inspection.id3Tag);
    return file;
}

const std::string& FileList::Text(int row, int column) const {
    if (row < 0 || row >= Count() || column < 0 || column >= texts::kColumnCount) {
        return kNoText;
    }
    const Row& shown = rows_[static_cast<std::size_t>(row)];
#ifndef _WIN32
    if (column == texts::kPathColumn && shown.texts[texts::kPathColumn].empty()) {
        return shown.path.native();
    }
#endif
    return shown.texts[static_cast<std::size_t>(column)];
}

const std::filesystem::path& FileList::PathOf(int row) const {
    return rows_.at(static_cast<std::size_t>(row)).path;
}

RowId FileList::IdOf(int row) const {
    return rows_.at(static_cast<std::size_t>(row)).id;
}

std::optional<int> FileList::RowOf(RowId id) const {
    const auto found =
        std::lower_bound(rows_.begin(), rows_.end(), id,
                         [](const Row& row, RowId wanted) { return row.id < wanted; });
    if (found == rows_.end() || found->id != id) {
        return std::nullopt;
    }
    return static_cast<int>(found - rows_.begin());
}

void FileList::AppendRow(const ListedFile& file) {
    const int row = Count();
    if (observer_ != nullptr) {
        observer_->BeginInsertRows(row, row);
    }
    PushRow(file, KeyOf(file.path));
    if (observer_ != nullptr) {
        observer_->EndInsertRows();
    }
}

int FileList::AppendUnlisted(const std::vector<ListedFile>& files) {
    // Each file with its key, which the duplicate test and the row both need.
    std::vector<std::pair<const ListedFile*, std::string>> unlisted;
    std::unordered_set<std::string> batchKeys;
    for (const ListedFile& file : files) {
        std::string key = KeyOf(file.path);
        if (!keys_.contains(key) && batchKeys.insert(key).second) {
            unlisted.emplace_back(&file, std::move(key));
        }
    }
    if (unlisted.empty()) {
        return 0;
    }
    const int first = Count();
    const int added = static_cast<int>(unlisted.size());
    if (observer_ != nullptr) {
        observer_->BeginInsertRows(first, first + added - 1);
    }
    for (auto& [file, key] : unlisted) {
        PushRow(*file, std::move(key));
    }
    if (observer_ != nullptr) {
        observer_->EndInsertRows();
    }
    return added;
}

// On POSIX systems the path's text is kept apart from the path only when the path is not
// valid UTF-8: in a long list the paths are most of the memory. A Windows path is UTF-16, and
// its text is kept beside it.
void FileList::PushRow(const ListedFile& file, std::string key) {
    std::string shownPath = ShownPath(file.path);
#ifndef _WIN32
    if (shownPath == file.path.native()) {
        shownPath.clear();
    }
#endif
    rows_.push_back({nextId_++,
                     {ValidUtf8(file.fileName), ValidUtf8(file.sampleRate),
                      ValidUtf8(file.zeroFill), ValidUtf8(file.id3Tag), std::move(shownPath)},
                     file.path});
    keys_.insert(std::move(key));
}

bool FileList::ContainsPath(const std::filesystem::path& path) const {
    return keys_.contains(KeyOf(path));
}

std::string FileList::KeyOf(const std::filesystem::path& path) {
    return dsf::PathKeyOf(path);
}

void FileList::RemoveRows(std::vector<int> rows) {
    const int count = Count();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [count](int row) { return row < 0 || row >= count; }),
               rows.end());
    // From the bottom up, a run of adjacent rows at a time, so indexes stay valid.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::size_t i = 0;
    while (i < rows.size()) {
        const int last = rows[i];
        int first = last;
        while (++i < rows.size() && rows[i] == first - 1) {
            first = rows[i];
        }
        RemoveRange(first, last);
    }
}

void FileList::RemoveRange(int first, int last) {
    if (observer_ != nullptr) {
        observer_->BeginRemoveRows(first, last);
    }
    for (int row = first; row <= last; ++row) {
        keys_.erase(KeyOf(rows_[static_cast<std::size_t>(row)].path));
    }
    rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
    if (observer_ != nullptr) {
        observer_->EndRemoveRows();
    }
}

void FileList::RemoveAll() {
    if (observer_ != nullptr) {
        observer_->BeginReset();
    }
    rows_.clear();
    keys_.clear();
    if (observer_ != nullptr) {
        observer_->EndReset();
    }
}

}  // namespace hushtail
