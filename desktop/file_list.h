// The rows of the desktop program's file list: five texts each, in order of addition, never
// sorted. It takes what the intake accepts and tells its window of every change, so that a
// window only draws the rows it is told of.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "dsf_inspect.h"
#include "window_texts.h"

namespace hushtail {

// The five texts of a row of the file list, as narrow strings in the platform's file-name
// encoding (UTF-8 on Linux); filePath holds the path's native bytes unchanged, so it names the
// file even when it is not valid UTF-8.
struct DsfFileInfo {
    std::string fileName;    // base name: no folder, no extension
    std::string sampleRate;  // decimal hertz, empty when the fmt chunk was not reached
    std::string zeroFill;    // texts::kVerdictPresent when the sample data ends in 0x00
    std::string id3Tag;      // texts::kVerdictPresent when an ID3v2 tag follows the data chunk
    std::string filePath;    // the full path
};

// The five texts the file list shows for an inspection; a verdict that was not reached is
// empty.
DsfFileInfo ListTextsOf(const dsf::Inspection& inspection);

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
    // The path of a row as the file system names it (column 4 shows it as text).
    const std::string& FilePath(int row) const;
    RowId IdOf(int row) const;
    // The row's place now, or nothing once it has left the list.
    std::optional<int> RowOf(RowId id) const;

    // Appends a row of fileName, sampleRate, zeroFill, id3Tag and filePath at the end.
    void AppendRow(const DsfFileInfo& info);
    // Appends, in order and as one insertion, each file not listed yet: a path already in a
    // row, or earlier among infos, is passed over. Returns how many rows were added.
    int AppendUnlisted(const std::vector<DsfFileInfo>& infos);
    // Removes the given rows, in any order; numbers that name no row are passed over.
    void RemoveRows(std::vector<int> rows);
    void RemoveAll();

    // A path is listed once: compared byte for byte, or on Windows without regard to case,
    // as its file system compares names.
    bool ContainsPath(const std::string& filePath) const;

  private:
    struct Row {
        RowId id = 0;
        // The path column's text is empty when it is filePath itself.
        std::array<std::string, texts::kColumnCount> texts;
        std::string filePath;
    };
    void RemoveRange(int first, int last);
    // key: dsf::PathKey of the row's path.
    void PushRow(const DsfFileInfo& info, std::string key);

    FileListObserver* observer_;
    // A deque grows without copying its rows, and without room held for twice as many.
    std::deque<Row> rows_;
    // The duplicate test's keys (dsf::PathKey), so that it stays fast for long lists.
    std::unordered_set<std::string> keys_;
    RowId nextId_ = 1;
};

// Narrow text of the format library (UTF-8, or a Linux name's raw bytes) as valid UTF-8:
// each byte that begins no valid sequence becomes one U+FFFD, so that a name in Latin-1
// keeps as many characters as it has bytes. Overlong forms, UTF-16 surrogates and code
// points past U+10FFFF are not valid.
std::string ValidUtf8(const std::string& narrow);

}  // namespace hushtail
