// The rows of the file list: five texts each, in order of addition, never sorted. It takes
// what the intake accepts, and tells of what it refuses.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <string>
#include <unordered_set>
#include <vector>

#include "dsf_inspect.h"
#include "intake.h"

class FileListModel : public QAbstractTableModel, public dsf::IntakeList {
    Q_OBJECT
  public:
    static constexpr int kColumnCount = 5;
    static constexpr int kPathColumn = 4;  // the row's identity
    // Header texts and widths in pixels.
    static const std::array<const char*, kColumnCount> kHeaders;
    static constexpr std::array<int, kColumnCount> kWidths = {200, 100, 70, 70, 100};

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Appends a row of fileName, sampleRate, zeroFill, id3Tag and filePath at the end.
    void AppendRow(const dsf::DsfFileInfo& info);
    QString Text(int row, int column) const;
    // The path of a row as the file system names it (column 4 shows it as text).
    const std::string& FilePath(int row) const;
    // Removes the given rows, in any order; numbers that name no row are passed over.
    void RemoveRows(std::vector<int> rows);
    void RemoveAll();

    // dsf::IntakeList: an accepted file becomes a row; a refused one is told of.
    bool ContainsPath(const std::string& filePath) const override;
    void Append(const dsf::Inspection& inspection) override;
    void Refuse(const dsf::Inspection& inspection) override;

  signals:
    // A candidate the intake refused: the message for the user and its caption.
    void refused(const QString& text, const QString& caption);

  private:
    struct Row {
        std::array<QString, kColumnCount> texts;
        std::string filePath;
    };
    std::vector<Row> rows_;
    // Keeps the duplicate test fast for long lists.
    std::unordered_set<std::string> paths_;
};
