// The main window around a batch run: starting it from the run buttons, the running and
// idle states, the report at its end, and closing the window while it goes.
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>

#include "batch_run.h"
#include "dsf_hushtail_dlg.h"
#include "file_list_model.h"
#include "native_path.h"
#include "progress_dlg.h"
#include "window_menu.h"

namespace {

const char kDoneText[] = "件の処理を実行しました";
const char kDoneCaption[] = "処理完了";

}  // namespace

// The window never goes while a worker still uses it: the run is stopped after the file in
// hand, and the requests it waits on are carried out here until it has ended.
CDSF_HushtailDlg::~CDSF_HushtailDlg() {
    if (m_batch != nullptr) {
        m_closePending = true;
        m_progressDlg->RequestStop();
        m_batch->StopAndWait();
        m_batch.reset();
    }
}

// The selection is taken now, in list order, and the run follows those rows.
void CDSF_HushtailDlg::OnBnClickedRun() {
    m_runMode = "One";
    QModelIndexList selected = m_listFiles->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return;
    }
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    StartBatch({selected.begin(), selected.end()});
}

void CDSF_HushtailDlg::OnBnClickedRunAll() {
    m_runMode = "All";
    if (m_fileModel->rowCount() == 0) {
        return;
    }
    std::vector<QPersistentModelIndex> rows;
    for (int row = 0; row < m_fileModel->rowCount(); ++row) {
        rows.emplace_back(m_fileModel->index(row, 0));
    }
    StartBatch(std::move(rows));
}

// The window is busy before the click returns, so no second click, deletion, browse or drop
// can slip in before the worker starts. The run takes its rows, the output folder and the
// mode now; the menu and the window stay usable while it goes.
void CDSF_HushtailDlg::StartBatch(std::vector<QPersistentModelIndex> rows) {
    if (IsRunning()) {
        return;
    }
    BeginBusy();
    BatchRun::Settings settings;
    settings.allRows = m_runMode == "All";
    settings.rows = std::move(rows);
    settings.outputFolder = NativePathOf(m_strOutputFolder);
    settings.mode = m_systemMenu->PaddingOnly() ? dsf::SilenceMode::kPaddingOnly
                                                : dsf::SilenceMode::kTailWindow;
    const ProgressDlg* progress = m_progressDlg;
    m_batch = std::make_unique<BatchRun>(
        *m_fileModel, *m_dialogs, this, [progress] { return progress->ContinueRequested(); },
        std::move(settings), this);
    connect(m_batch.get(), &BatchRun::stepStarted, m_progressDlg, &ProgressDlg::ShowStep);
    connect(m_batch.get(), &BatchRun::ended, this, &CDSF_HushtailDlg::OnRunEnded);
    connect(m_batch.get(), &BatchRun::finished, this, &CDSF_HushtailDlg::OnBatchFinished);
    if (!m_batch->Start()) {
        // No thread, no run: the click has no effect.
        m_batch.reset();
        EndBusy();
    }
}

// The worker waits while this runs: the window goes idle, and then the count is reported,
// unless the window is closing.
void CDSF_HushtailDlg::OnRunEnded(int converted, bool report) {
    EndBusy();
    if (report && !m_closePending) {
        m_dialogs->Inform(this, QString::number(converted) + QString::fromUtf8(kDoneText),
                          QString::fromUtf8(kDoneCaption));
    }
}

// The worker has been joined. The run is deleted once its signal has returned.
void CDSF_HushtailDlg::OnBatchFinished() {
    m_batch.release()->deleteLater();
    emit runFinished();
    if (m_closePending) {
        m_closePending = false;
        QDialog::done(m_closeResult);
    }
}

// The five buttons in their order, then drops: what a run switches off and on again.
void CDSF_HushtailDlg::EnableIdleControls(bool enable) {
    for (QPushButton* button : {m_btnRunAll, m_btnDeleteAll, m_btnRun, m_btnDelete, m_btnBrowse}) {
        button->setEnabled(enable);
    }
    setAcceptDrops(enable);
}

// Switching the clicked button off would hand the focus to the next control that takes it
// (the output folder field); it comes back to where it was when the run ends.
void CDSF_HushtailDlg::BeginBusy() {
    m_focusBeforeRun = focusWidget();
    m_progressDlg->setEnabled(true);
    m_progressDlg->showNormal();
    EnableIdleControls(false);
}

void CDSF_HushtailDlg::EndBusy() {
    m_progressDlg->setEnabled(false);
    m_progressDlg->hide();
    m_progressDlg->ResetStop();
    EnableIdleControls(true);
    if (m_focusBeforeRun != nullptr) {
        m_focusBeforeRun->setFocus(Qt::OtherFocusReason);
    }
    m_focusBeforeRun.clear();
}

void CDSF_HushtailDlg::accept() {
    CloseOrStop(QDialog::Accepted);
}

void CDSF_HushtailDlg::reject() {
    CloseOrStop(QDialog::Rejected);
}

// Closing during a run acts as "中止", and the window closes once the run has ended.
void CDSF_HushtailDlg::CloseOrStop(int result) {
    if (!IsRunning()) {
        QDialog::done(result);
        return;
    }
    m_closePending = true;
    m_closeResult = result;
    m_progressDlg->RequestStop();
}
