// The core's rows as a Qt model.
#include "file_list_model.h"

#include "native_path.h"

namespace hushtail::qt {

namespace texts = hushtail::texts;

// The list gets this model as its observer, and the private overrides below turn its notices into
// Qt's model signals.
FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent), list_(this) {}

int FileListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row of this flat table and has no children; only the root has rows.
    return parent.isValid() ? 0 : list_.Count();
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
    // The range check must come before the header table is indexed by section.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return DisplayText(std::string(texts::kColumnHeaders[static_cast<std::size_t>(section)]));
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QString FileListModel::Text(int row, int column) const {
    return DisplayText(list_.Text(row, column));
}

const std::filesystem::path& FileListModel::PathOf(int row) const {
    return list_.PathOf(row);
}

// Emits no model signal itself; that is left to the observer overrides below.
void FileListModel::RemoveRows(std::vector<int> rows) {
    list_.RemoveRows(std::move(rows));
}

void FileListModel::RemoveAll() {
    list_.RemoveAll();
}

// Both ends are inclusive under the root: three rows added at 5 are 5 to 7. Qt needs this call
// before the rows change and EndInsertRows after.
void FileListModel::BeginInsertRows(int first, int last) {
    beginInsertRows({}, first, last);
}

void FileListModel::EndInsertRows() {
    endInsertRows();
}

void FileListModel::BeginRemoveRows(int first, int last) {
    beginRemoveRows({}, first, last);
}

void FileListModel::EndRemoveRows() {
    endRemoveRows();
}

// A reset makes views drop their selection and indexes, so it must be closed by EndReset.
void FileListModel::BeginReset() {
    beginResetModel();
}

void FileListModel::EndReset() {
    endResetModel();
}

}  // namespace hushtail::qt
