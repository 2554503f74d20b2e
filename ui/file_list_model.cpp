// The rows of the file list and how they come and go.
#include "file_list_model.h"

#include <algorithm>
#include <functional>

#include "native_path.h"

// Serves the rows to Qt views as a flat, read-only table and keeps a set of their paths beside
// them for the duplicate test. Rows enter through AppendRow and leave through RemoveRows or
// RemoveAll; each of these changes rows_ and paths_ together, between the begin and end calls that
// keep attached views in step. Cells are read through Text, which answers a position outside the
// table with an empty string.
const std::array<const char*, FileListModel::kColumnCount> FileListModel::kHeaders = {
    "ファイル名", "サンプリングレート", "ゼロフィル", "ID3タグ", "ファイルパス",
};

int FileListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    return Text(index.row(), index.column());
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromUtf8(kHeaders[static_cast<std::size_t>(section)]);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

void FileListModel::AppendRow(const dsf::DsfFileInfo& info) {
    // The count before the insertion is the new row's number: with 3 rows listed, the new one is
    // row 3.
    const int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.push_back(
        {{DisplayText(info.fileName), DisplayText(info.sampleRate), DisplayText(info.zeroFill),
          DisplayText(info.id3Tag), DisplayText(info.filePath)},
         info.filePath});
    paths_.insert(info.filePath);
    endInsertRows();
}

bool FileListModel::ContainsPath(const std::string& filePath) const {
    return paths_.contains(filePath);
}

void FileListModel::Append(const dsf::Inspection& inspection) {
    AppendRow(dsf::ListTextsOf(inspection));
}

void FileListModel::Refuse(const dsf::Inspection& inspection) {
    emit refused(DisplayText(dsf::NotDsfMessage(dsf::PathText(inspection.path))),
                 DisplayText(std::string(dsf::kNotDsfCaption)));
}

QString FileListModel::Text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount) {
        return {};
    }
    return rows_[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)];
}

const std::string& FileListModel::FilePath(int row) const {
    // Unlike Text, a row that does not exist throws std::out_of_range here; a negative number
    // turns into a huge index and throws too.
    return rows_.at(static_cast<std::size_t>(row)).filePath;
}

void FileListModel::RemoveRows(std::vector<int> rows) {
    const int count = rowCount();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [count](int row) { return row < 0 || row >= count; }),
               rows.end());
    // From the bottom up, a run of adjacent rows at a time, so indexes stay valid.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // std::unique drops only neighbouring equals, so it needs the sort first. A number left in
    // twice would remove a second row, the one that had moved up into its place.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::size_t i = 0;
    while (i < rows.size()) {
        const int last = rows[i];
        int first = last;
        // Numbers 5, 4, 2 give the runs 4 to 5 and then 2 to 2. The increment happens even when
        // the run ends at once, so the outer loop moves on each time.
        while (++i < rows.size() && rows[i] == first - 1) {
            first = rows[i];
        }
        beginRemoveRows({}, first, last);
        // The paths are read from the rows themselves, so they leave the set before the rows are
        // erased.
        for (int row = first; row <= last; ++row) {
            paths_.erase(rows_[static_cast<std::size_t>(row)].filePath);
        }
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
    }
}

void FileListModel::RemoveAll() {
    beginResetModel();
    rows_.clear();
    paths_.clear();
    endResetModel();
}
