// Helpers of the desktop program's tests: boxes that answer and record, and drops.
#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <filesystem>
#include <vector>

#include "dsf_hushtail_dlg.h"
#include "file_list_model.h"
#include "progress_dlg.h"
#include "user_dialogs.h"

namespace hushtail::qt {

struct Shown {
    QString text;
    QString caption;
    hushtail::AskStyle style = hushtail::AskStyle::kPlain;  // a question's
};

// Stands in for the boxes: answers with what the test set and records what was shown.
class FakeDialogs : public UserDialogs {
  public:
    QString ChooseFolder(QWidget*, const QString& title) override {
        folderTitles << title;
        return chosenFolder;
    }
    void Inform(QWidget*, const QString& text, const QString& caption) override {
        informs.push_back({text, caption});
    }
    bool Ask(QWidget*, const QString& text, const QString& caption,
             hushtail::AskStyle style) override {
        questions.push_back({text, caption, style});
        return answer;
    }

    QStringList InformTexts() const {
        QStringList texts;
        for (const Shown& shown : informs) {
            texts << shown.text;
        }
        return texts;
    }

    QString chosenFolder;
    bool answer = false;
    QStringList folderTitles;
    std::vector<Shown> informs;
    std::vector<Shown> questions;
};

inline QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

inline QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// A drop as a file manager makes it: text/uri-list with one local URL per item, the
// names percent-encoded byte by byte. True when the window took the drop.
inline bool DropOnly(QWidget* target, const std::vector<std::filesystem::path>& paths) {
    QList<QUrl> urls;
    for (const auto& path : paths) {
        const QByteArray bytes = QByteArray::fromStdString(path.string());
        urls << QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"));
    }
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF where(10, 10);
    QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The main window's intake has ended, on its own ticks; false after 30 s.
inline bool WaitForIntake(const QWidget* target) {
    const auto* window = qobject_cast<const CDSF_HushtailDlg*>(target);
    return window == nullptr || QTest::qWaitFor([window] { return !window->IsTakingIn(); }, 30000);
}

// A drop, and then the wait until it has been taken in.
inline bool Drop(QWidget* target, const std::vector<std::filesystem::path>& paths) {
    return DropOnly(target, paths) && WaitForIntake(target);
}

// The window's controls, found by their names as a person finds them by sight. The run
// progress window is a child of the main window.
struct WindowControls {
    explicit WindowControls(const QWidget& window)
        : m_listFiles(Find<QTreeView>(window, "m_listFiles")),
          m_fileModel(qobject_cast<FileListModel*>(m_listFiles->model())),
          m_btnRun(Find<QPushButton>(window, "m_btnRun")),
          m_btnDelete(Find<QPushButton>(window, "m_btnDelete")),
          m_btnRunAll(Find<QPushButton>(window, "m_btnRunAll")),
          m_btnDeleteAll(Find<QPushButton>(window, "m_btnDeleteAll")),
          m_btnBrowse(Find<QPushButton>(window, "m_btnBrowse")),
          m_editOutput(Find<QLineEdit>(window, "m_editOutput")),
          m_staticOutput(Find<QLabel>(window, "m_staticOutput")),
          m_progressDlg(Find<ProgressDlg>(window, "m_progressDlg")),
          m_systemMenu(Find<QMenu>(window, "m_systemMenu")),
          paddingOnlyAction(Find<QAction>(*m_systemMenu, "paddingOnlyAction")),
          inPlaceAction(Find<QAction>(*m_systemMenu, "inPlaceAction")),
          gaplessAction(Find<QAction>(*m_systemMenu, "gaplessAction")),
          aboutAction(m_systemMenu->findChild<QAction*>("aboutAction")) {}

    template <typename T>
    static T* Find(const QObject& parent, const char* name) {
        T* child = parent.findChild<T*>(QString::fromLatin1(name));
        if (child == nullptr) {
            qFatal("no control named %s", name);
        }
        return child;
    }

    QTreeView* m_listFiles;
    FileListModel* m_fileModel;
    QPushButton* m_btnRun;
    QPushButton* m_btnDelete;
    QPushButton* m_btnRunAll;
    QPushButton* m_btnDeleteAll;
    QPushButton* m_btnBrowse;
    QLineEdit* m_editOutput;
    QLabel* m_staticOutput;
    ProgressDlg* m_progressDlg;
    QMenu* m_systemMenu;
    QAction* paddingOnlyAction;
    QAction* inPlaceAction;
    QAction* gaplessAction;
    QAction* aboutAction;  // null when the window has no About item in this menu
};

// The controls of the progress window, found by their names.
struct ProgressControls {
    explicit ProgressControls(const ProgressDlg& progress)
        : m_btnAbort(WindowControls::Find<QPushButton>(progress, "m_btnAbort")),
          m_progress(WindowControls::Find<QProgressBar>(progress, "m_progress")),
          m_editCurrentFile(WindowControls::Find<QLineEdit>(progress, "m_editCurrentFile")),
          m_editCount(WindowControls::Find<QLineEdit>(progress, "m_editCount")) {}

    QPushButton* m_btnAbort;
    QProgressBar* m_progress;
    QLineEdit* m_editCurrentFile;
    QLineEdit* m_editCount;
};

}  // namespace hushtail::qt
