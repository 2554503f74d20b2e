// How the file list copes with many rows: appending 20,000 rows with the duplicate test,
// showing them, and deleting every other one.
//   build/bench/list_rows_bench [-iterations N]
#include <QTreeView>
#include <QtTest>
#include <string>

#include "dsf_inspect.h"
#include "file_list_model.h"

using namespace hushtail::qt;

namespace {

constexpr int kRows = 20000;

hushtail::ListedFile Info(int i) {
    const std::string name = "track" + std::to_string(i);
    return {"/music/album" + std::to_string(i / 20) + "/" + name + ".dsf", name, "2822400", "有",
            "無し"};
}

}  // namespace

class ListRowsBench : public QObject {
    Q_OBJECT

  private slots:
    void appendWithDuplicateTest() {
        QBENCHMARK {
            FileListModel model;
            for (int i = 0; i < kRows; ++i) {
                const hushtail::ListedFile info = Info(i);
                if (!model.List().ContainsPath(info.path)) {
                    model.List().AppendRow(info);
                }
            }
        }
    }

    void showInAView() {
        FileListModel model;
        for (int i = 0; i < kRows; ++i) {
            model.List().AppendRow(Info(i));
        }
        QTreeView view;
        view.setUniformRowHeights(true);
        view.setRootIsDecorated(false);
        view.resize(480, 290);
        QBENCHMARK {
            view.setModel(nullptr);
            view.setModel(&model);
            view.show();
            view.scrollToBottom();
            QCoreApplication::processEvents();
        }
    }

    void deleteEveryOtherRow() {
        QBENCHMARK {
            FileListModel model;
            for (int i = 0; i < kRows; ++i) {
                model.List().AppendRow(Info(i));
            }
            std::vector<int> rows;
            for (int i = 0; i < kRows; i += 2) {
                rows.push_back(i);
            }
            model.RemoveRows(rows);
        }
    }
};

QTEST_MAIN(ListRowsBench)
#include "list_rows_bench.moc"
