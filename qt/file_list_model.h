// The file list as a Qt model: the core's rows, drawn by the list view.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "file_list.h"

namespace hushtail::qt {

class FileListModel : public QAbstractTableModel, private hushtail::FileListObserver {
    Q_OBJECT
  public:
    static constexpr int kColumnCount = hushtail::texts::kColumnCount;
    static constexpr int kPathColumn = hushtail::texts::kPathColumn;

    explicit FileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QString Text(int row, int column) const;
    // The row's file, as the intake found it (the path column shows it as text).
    const std::filesystem::path& PathOf(int row) const;
    // Removes the given rows, in any order; numbers that name no row are passed over.
    void RemoveRows(std::vector<int> rows);
    void RemoveAll();

    // The rows themselves, for the intake and the runs.
    hushtail::FileList& List() { return list_; }

  private:
    void BeginInsertRows(int first, int last) override;
    void EndInsertRows() override;
    void BeginRemoveRows(int first, int last) override;
    void EndRemoveRows() override;
    void BeginReset() override;
    void EndReset() override;

    hushtail::FileList list_;
};

}  // namespace hushtail::qt
