// The main window around a batch run: the run buttons handed to the core's run controller,
// and the controller's questions answered here: the running and idle states, the progress,
// the boxes, and closing the window once a run has ended.
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>

#include "dsf_hushtail_dlg.h"
#include "dsf_hushtail_dlg_intake_host.h"
#include "dsf_hushtail_dlg_run_host.h"
#include "file_list_model.h"
#include "main_controls.h"
#include "native_path.h"
#include "progress_dlg.h"
#include "queued_wake.h"
#include "window_menu.h"

namespace hushtail::qt {

// The run controller goes first: it waits for a run still going, and the run uses the
// window's controls until it has ended. The intake's threads end before the rows go.
CDSF_HushtailDlg::~CDSF_HushtailDlg() {
    m_runs.reset();
    m_intake.reset();
}

void CDSF_HushtailDlg::CreateRunController() {
    m_runHost = std::make_unique<RunHost>(*this);
    m_wake = new QueuedWake([this] { m_runs->OnWake(); }, this);
    m_runs =
        std::make_unique<hushtail::RunController>(m_fileModel->List(), *m_runHost, m_intake.get());
}

hushtail::RunController::Choices CDSF_HushtailDlg::RunChoices() const {
    return {NativePathOf(m_strOutputFolder), hushtail::SilenceModeOf(m_systemMenu->PaddingOnly()),
            m_systemMenu->InPlace(), m_systemMenu->Gapless()};
}

void CDSF_HushtailDlg::OnBnClickedRun() {
    std::vector<int> rows;
    for (const QModelIndex& index : m_listFiles->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    m_runs->RunSelected(std::move(rows), RunChoices());
}

void CDSF_HushtailDlg::OnBnClickedRunAll() {
    m_runs->RunAll(RunChoices());
}

// The five buttons in their order, then drops. An intake can still end as the window goes,
// after its run controller.
void CDSF_HushtailDlg::EnableControls() {
    const hushtail::WindowActivity activity = Activity();
    for (const hushtail::MainControl control : hushtail::kSwitchedControls) {
        ControlOf(control)->setEnabled(hushtail::MayUse(control, activity));
    }
    setAcceptDrops(hushtail::TakesDrops(activity));
    EnableTailPlotItem();
}

hushtail::WindowActivity CDSF_HushtailDlg::Activity() const {
    return {m_runs != nullptr && m_runs->IsBusy(), IsTakingIn()};
}

std::optional<hushtail::MainControl> CDSF_HushtailDlg::FocusedControl() const {
    const QWidget* focused = focusWidget();
    for (const hushtail::MainControl control : hushtail::kMainControls) {
        if (focused != nullptr && ControlOf(control) == focused) {
            return control;
        }
    }
    return std::nullopt;
}

// Switching the clicked button off hands the focus to the next control that takes it (the
// output folder field); the run controller takes it before and gives it back after EndBusy.
void CDSF_HushtailDlg::BeginBusy() {
    m_progressDlg->setEnabled(true);
    m_progressDlg->showNormal();
    EnableControls();
}

void CDSF_HushtailDlg::EndBusy() {
    m_progressDlg->setEnabled(false);
    m_progressDlg->hide();
    m_progressDlg->ResetStop();
    EnableControls();
}

void CDSF_HushtailDlg::accept() {
    CloseOrStop(QDialog::Accepted);
}

void CDSF_HushtailDlg::reject() {
    CloseOrStop(QDialog::Rejected);
}

// Closing during a run acts as "中止", and the window closes once the run has ended. An
// intake ends at once, without its message.
void CDSF_HushtailDlg::CloseOrStop(int result) {
    m_closeResult = result;
    m_intake->Abandon();
    if (m_runs->RequestClose()) {
        QDialog::done(result);
    }
}

}  // namespace hushtail::qt
