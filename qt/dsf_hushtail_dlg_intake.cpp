// The main window around an intake: dropped and named items handed to the core's intake
// controller, the window's ticks that bring their rows in, and the intake window with its
// count and "中止".
#include <QPushButton>
#include <QTimer>

#include "dsf_hushtail_dlg.h"
#include "dsf_hushtail_dlg_intake_host.h"
#include "file_list_model.h"
#include "progress_dlg.h"

namespace hushtail::qt {

void CDSF_HushtailDlg::CreateIntake() {
    m_intakeDlg = new ProgressDlg(this, hushtail::texts::kIntakeCaption);
    m_intakeDlg->setObjectName(QStringLiteral("m_intakeDlg"));
    // The main window keeps the keyboard: the list can be used while the rows come in.
    m_intakeDlg->setAttribute(Qt::WA_ShowWithoutActivating);
    m_intakeTimer = new QTimer(this);
    m_intakeTimer->setInterval(hushtail::IntakeController::kTickInterval);
    m_intakeHost = std::make_unique<IntakeHost>(*this);
    m_intake = std::make_unique<hushtail::IntakeController>(m_fileModel->List(), *m_intakeHost);
    connect(m_intakeTimer, &QTimer::timeout, this, [this] { m_intake->OnTick(); });
    connect(m_intakeDlg, &ProgressDlg::abortClicked, this, [this] { m_intake->Stop(); });
}

void CDSF_HushtailDlg::AddDroppedItems(const std::vector<std::filesystem::path>& paths) {
    m_intake->Add(paths);
}

// The list, the delete buttons, browsing and further drops stay usable; only a run waits.
void CDSF_HushtailDlg::BeginIntake() {
    m_intakeDlg->ShowSearching();
    m_intakeDlg->setEnabled(true);
    m_intakeDlg->showNormal();
    m_intakeTimer->start();
    EnableControls();
}

void CDSF_HushtailDlg::EndIntake() {
    m_intakeTimer->stop();
    m_intakeDlg->setEnabled(false);
    m_intakeDlg->hide();
    EnableControls();
    emit intakeFinished();
}

}  // namespace hushtail::qt
