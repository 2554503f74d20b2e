// The main window: it makes the controls, lays them out, and wires the file list, the runs,
// the progress window and the boxes together. The rules of both live in the core below it.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "intake_controller.h"
#include "main_controls.h"
#include "main_layout.h"
#include "run_controller.h"
#include "user_dialogs.h"
#include "window_texts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeView;

namespace hushtail::qt {

class FileListModel;
class ProgressDlg;
class QueuedWake;
class WindowMenu;

class CDSF_HushtailDlg : public QDialog {
    Q_OBJECT
  public:
    // dialogs shows the boxes and the folder chooser.
    explicit CDSF_HushtailDlg(
        std::shared_ptr<UserDialogs> dialogs = std::make_shared<QtUserDialogs>(),
        QWidget* parent = nullptr);
    ~CDSF_HushtailDlg() override;

    // Intake, as a drop does it: folders are searched, anything else is inspected. The items
    // are taken in while the window goes on, after any still being taken in.
    void AddDroppedItems(const std::vector<std::filesystem::path>& paths);

    bool IsTakingIn() const { return m_intake->IsTakingIn(); }
    bool IsRunning() const { return m_runs->IsRunning(); }
    const QString& OutputFolder() const { return m_strOutputFolder; }
    // What the last click on a run button asked for.
    hushtail::RunMode RunMode() const { return m_runs->RunMode(); }

  signals:
    void aboutRequested();
    // A batch run has ended and the window is idle again.
    void runFinished();
    // The items dropped or named have all been taken in, or the intake was stopped.
    void intakeFinished();

  public slots:
    // Enter and Escape/the close box: during a run they stop it, and the window closes
    // when the run has ended.
    void accept() override;
    void reject() override;

  protected:
    void InitListColumns();

    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private slots:
    void OnBnClickedRun();
    void OnBnClickedDelete();
    void OnBnClickedRunAll();
    void OnBnClickedDeleteAll();
    void OnBnClickedBrowse();
    void OnShowTailPlot();

  private:
    class IntakeHost;
    class RunHost;

    void CreateControls();
    void CreateContextMenu(const QString& aboutText);
    void CreateIntake();
    void CreateRunController();
    void LayOutControls();
    QWidget* ControlOf(hushtail::MainControl control) const;
    hushtail::RunController::Choices RunChoices() const;
    void BeginBusy();
    void EndBusy();
    void BeginIntake();
    void EndIntake();
    // The five buttons and drops, as a run and an intake allow them.
    void EnableControls();
    // The menu's picture item, as the selection, a run and an intake allow it.
    void EnableTailPlotItem();
    hushtail::WindowActivity Activity() const;
    std::optional<hushtail::MainControl> FocusedControl() const;
    void CloseOrStop(int result);

    // The controls and settings, named after their roles.
    QTreeView* m_listFiles = nullptr;
    QPushButton* m_btnRun = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnRunAll = nullptr;
    QPushButton* m_btnDeleteAll = nullptr;
    QPushButton* m_btnBrowse = nullptr;
    QLineEdit* m_editOutput = nullptr;
    QString m_strOutputFolder;
    QLabel* m_staticOutput = nullptr;
    ProgressDlg* m_progressDlg = nullptr;

    FileListModel* m_fileModel = nullptr;
    // Drops taken in on the intake's threads; the timer brings the window's ticks.
    ProgressDlg* m_intakeDlg = nullptr;
    QTimer* m_intakeTimer = nullptr;
    std::unique_ptr<IntakeHost> m_intakeHost;
    std::unique_ptr<hushtail::IntakeController> m_intake;
    // The window's own menu, reached with the context menu.
    WindowMenu* m_systemMenu = nullptr;
    std::shared_ptr<UserDialogs> m_dialogs;
    // Runs and what they ask of this window; the wake-up brings the run's requests to this
    // window's event loop.
    std::unique_ptr<RunHost> m_runHost;
    QueuedWake* m_wake = nullptr;
    std::unique_ptr<hushtail::RunController> m_runs;
    int m_closeResult = QDialog::Rejected;
};

}  // namespace hushtail::qt
