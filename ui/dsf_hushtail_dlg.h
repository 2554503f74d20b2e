// The main window: the file list, the run and delete buttons, and the output folder row.
#pragma once

#include <QDialog>
#include <QPersistentModelIndex>
#include <QString>
#include <QThread>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "intake.h"
#include "tail_silencer.h"
#include "user_dialogs.h"

class FileListModel;
class ProgressDlg;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

// The text of the About item added to the window's system menu.
inline constexpr char kIdsAboutBox[] = "バージョン情報 DSF_Hushtail(&A)...";
// The system-menu command of that item.
inline constexpr unsigned kIdmAboutBox = 0x0010;

class CDSF_HushtailDlg : public QDialog, private dsf::IntakeList {
    Q_OBJECT
  public:
    // dialogs shows the boxes and the folder chooser; aboutItemText empty adds no About item.
    explicit CDSF_HushtailDlg(
        std::shared_ptr<UserDialogs> dialogs = std::make_shared<QtUserDialogs>(),
        const QString& aboutItemText = QString::fromUtf8(kIdsAboutBox), QWidget* parent = nullptr);
    ~CDSF_HushtailDlg() override;

    // Intake, as a drop does it: folders are searched, anything else is inspected.
    void AddFile(const std::filesystem::path& path);
    void AddFolder(const std::filesystem::path& folderPath);
    void AddDroppedItems(const std::vector<std::filesystem::path>& paths);

    // Writes the converted copy of one file into the output folder, asking and telling the
    // user through this window. Called by the worker of a batch run.
    bool SilenceTail(const std::filesystem::path& sourcePath);

    // The running and idle states of the window around a batch run (UI thread).
    void BeginBusy();
    void EndBusy();
    bool IsRunning() const { return m_worker.joinable(); }
    // True once the user closed the window during a run; it closes when the run ends.
    bool IsClosePending() const { return m_closePending; }

    // Runs f on the UI thread and waits for its result. The worker of a batch run does every
    // operation on widgets and rows through this; called on the UI thread, it just runs f.
    template <typename F>
    auto OnUiThread(F f) -> decltype(f());

    // Shows a message box on the UI thread, owned by this window, and waits for it.
    void InformUser(const std::string& text, const std::string& caption);

    // The controls and settings, named after their roles.
    QTreeView* m_listFiles = nullptr;
    FileListModel* m_fileModel = nullptr;
    QPushButton* m_btnRun = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnRunAll = nullptr;
    QPushButton* m_btnDeleteAll = nullptr;
    QPushButton* m_btnBrowse = nullptr;
    QLineEdit* m_editOutput = nullptr;
    QString m_strOutputFolder;
    QLabel* m_staticOutput = nullptr;
    std::string m_runMode;
    ProgressDlg* m_progressDlg = nullptr;
    // The rows of a selected-rows run, in list order, fixed at its start; they follow their
    // rows as rows above them go. Touched on the UI thread only.
    std::vector<QPersistentModelIndex> m_runRows;
    // The window's own menu, reached with the context menu: the padding-only choice, and the
    // About item on platforms whose window manager owns the system menu (nullptr when not
    // added).
    QMenu* m_systemMenu = nullptr;
    QAction* m_paddingOnlyAction = nullptr;
    QAction* m_aboutAction = nullptr;

  signals:
    void aboutRequested();
    // A batch run has ended and the window is idle again.
    void runFinished();

  public slots:
    // Enter and Escape/the close box: during a run they stop it, and the window closes
    // when the run has ended.
    void accept() override;
    void reject() override;

  protected:
    virtual void InitListColumns();

    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

  private slots:
    void RunPendingUiCall();
    void OnBatchThreadFinished();
    void OnBnClickedRun();
    void OnBnClickedDelete();
    void OnBnClickedRunAll();
    void OnBnClickedDeleteAll();
    void OnBnClickedBrowse();

  private:
    class WindowPrompts;

    void CreateControls();
    void StartBatch();
    void EnableIdleControls(bool enable);
    void CallOnUiThread(const std::function<void()>& task);
    bool ServePendingUiCall(std::unique_lock<std::mutex>& lock);
    void CloseOrStop(int result);
    bool AskUser(const std::string& text, const std::string& caption);
    void CreateContextMenu(const QString& aboutText);
    void AddAboutItem(const QString& text);
    void LayOutControls();

    // dsf::IntakeList: the rows take what the intake accepts.
    bool ContainsPath(const std::string& filePath) const override;
    void Append(const dsf::Inspection& inspection) override;
    void Refuse(const dsf::Inspection& inspection) override;

    std::shared_ptr<UserDialogs> m_dialogs;
    dsf::FileIntake m_intake{*this};
    std::thread m_worker;
    // The worker's one request at a time to the UI thread, and its end. A mutex and a
    // condition variable of the standard library, so that thread checkers see the hand-over.
    std::mutex m_uiCallMutex;
    std::condition_variable m_uiCallChanged;
    const std::function<void()>* m_pendingUiCall = nullptr;
    bool m_workerFinished = false;
    bool m_closePending = false;
    // How the run in progress converts; set on the UI thread before the worker starts.
    dsf::SilenceMode m_silenceMode = dsf::SilenceMode::kTailWindow;
    int m_closeResult = QDialog::Rejected;
};

template <typename F>
auto CDSF_HushtailDlg::OnUiThread(F f) -> decltype(f()) {
    if (QThread::currentThread() == thread()) {
        return f();
    }
    using Result = decltype(f());
    if constexpr (std::is_void_v<Result>) {
        CallOnUiThread(f);
    } else {
        Result result{};
        CallOnUiThread([&] { result = f(); });
        return result;
    }
}
