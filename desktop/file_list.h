// The rows of the desktop program's file list: each a file's path and the five texts shown of
// it, in order of addition, never sorted. It takes what the intake accepts and tells its window of
// every change, so that a window only draws the rows it is told of.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "dsf_inspect.h"
#include "shown_text.h"
#include "window_texts.h"

namespace hushtail {

// A file as the list takes it: its path as the intake found it, which is what every use of the
// row opens, and the texts of its other columns (UTF-8; the list shows bytes that are not as
// U+FFFD). The path column shows the path as text.
struct ListedFile {
    std::filesystem::path path;
    std::string fileName;    // the name shown: no folder, no extension
    std::string sampleRate;  // decimal hertz, empty when the fmt chunk was not reached
    std::string zeroFill;    // texts::kVerdictPresent when the sample data ends in 0x00
    std::string id3Tag;      // texts::kVerdictPresent when an ID3v2 tag follows the data chunk
};

// The row the file list shows for an inspection; a verdict that was not reached is empty.
ListedFile ListedFileOf(const dsf::Inspection& inspection);

// Names a row for as long as it is listed, wherever removals of other rows move it. Ids grow
// in list order.
using RowId = std::uint64_t;

// Told of every change, before and after it, as list views want it.
class FileListObserver {
  public:
    virtual ~FileListObserver() = default;
    virtual void BeginInsertRows(int /*first*/, int /*last*/) {}
    virtual void EndInsertRows() {}
    virtual void BeginRemoveRows(int /*first*/, int /*last*/) {}
    virtual void EndRemoveRows() {}
    virtual void BeginReset() {}
    virtual void EndReset() {}
};

class FileList {
  public:
    explicit FileList(FileListObserver* observer = nullptr) : observer_(observer) {}
    void SetObserver(FileListObserver* observer) { observer_ = observer; }

    int Count() const { return static_cast<int>(rows_.size()); }
    // A column's text for display, valid UTF-8; empty for a cell that does not exist.
    const std::string& Text(int row, int column) const;
    // The row's file, as the intake found it (the path column shows it as text).
    const std::filesystem::path& PathOf(int row) const;
    RowId IdOf(int row) const;
    // The row's place now, or nothing once it has left the list.
    std::optional<int> RowOf(RowId id) const;

    // Appends a row of the file at the end.
    void AppendRow(const ListedFile& file);
    // Appends, in order and as one insertion, each file not listed yet: a path already in a
    // row, or earlier among files, is passed over. Returns how many rows were added.
    int AppendUnlisted(const std::vector<ListedFile>& files);
    // Removes the given rows, in any order; numbers that name no row are passed over.
    void RemoveRows(std::vector<int> rows);
    void RemoveAll();

    // A path is listed once: compared byte for byte, or on Windows without regard to case,
    // as its file system compares names.
    bool ContainsPath(const std::filesystem::path& path) const;

  private:
    struct Row {
        RowId id = 0;
        // On POSIX systems the path column's text is empty when it is the path's own bytes.
        std::array<std::string, texts::kColumnCount> texts;
        std::filesystem::path path;
    };
    void RemoveRange(int first, int last);
    // key: KeyOf the file's path.
    void PushRow(const ListedFile& file, std::string key);
    static std::string KeyOf(const std::filesystem::path& path);

    FileListObserver* observer_;
    // A deque grows without copying its rows, and without room held for twice as many.
    std::deque<Row> rows_;
    // The duplicate test's keys (dsf::PathKeyOf), so that it stays fast for long lists.
    std::unordered_set<std::string> keys_;
    RowId nextId_ = 1;
};

}  // namespace hushtail
