// The progress window: its controls at their pixel positions, one step at a time.
#include "progress_dlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "native_path.h"
#include "window_texts.h"

namespace hushtail::qt {

namespace {

namespace texts = hushtail::texts;

// The window and its controls in pixels (dialog units of the 8 pt shell font, 1.5 x 1.625).
constexpr QSize kSize(383, 142);
constexpr QRect kAbortRect(152, 106, 75, 23);
constexpr QRect kProgressRect(68, 80, 246, 24);
constexpr QRect kCurrentFileRect(32, 24, 311, 31);
constexpr QRect kCountRect(66, 57, 242, 23);

QLineEdit* CentredReadOnlyText(QWidget* parent, const QRect& rect, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFrame(false);
    // Text on the window's own background, like a label that can still be selected.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
    edit->setGeometry(rect);
    return edit;
}

}  // namespace

ProgressDlg::ProgressDlg(QWidget* owner, std::string_view caption)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(DisplayText(caption.empty() ? texts::kProgressCaption : caption));
    setFixedSize(kSize);
    // Created in tab order.
    // Named after their members, so that tests and accessibility tools can find them.
    m_btnAbort = new QPushButton(DisplayText(texts::kAbort), this);
    m_btnAbort->setObjectName(QStringLiteral("m_btnAbort"));
    m_btnAbort->setGeometry(kAbortRect);
    // Enter must not press it.
    m_btnAbort->setAutoDefault(false);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("m_progress"));
    m_progress->setGeometry(kProgressRect);
    m_progress->setTextVisible(false);
    m_editCurrentFile = CentredReadOnlyText(this, kCurrentFileRect, "m_editCurrentFile");
    m_editCount = CentredReadOnlyText(this, kCountRect, "m_editCount");
    connect(m_btnAbort, &QPushButton::clicked, this, &ProgressDlg::OnBnClickedAbort);
}

void ProgressDlg::ShowStep(const std::string& path, int k, int total) {
    m_editCurrentFile->setText(DisplayText(texts::ProcessingText(path)));
    m_progress->setRange(0, total);
    m_progress->setValue(k);
    m_editCount->setText(DisplayText(texts::CounterText(k, total)));
    emit stepShown();
}

void ProgressDlg::ShowSearching() {
    m_editCurrentFile->clear();
    m_editCount->clear();
    // A range of 0 to 0 shows activity without an end.
    m_progress->setRange(0, 0);
}

void ProgressDlg::ShowFound(const std::string& path, int found) {
    m_editCurrentFile->setText(DisplayText(texts::ReadingText(path)));
    m_editCount->setText(DisplayText(texts::FoundText(found)));
}

void ProgressDlg::OnBnClickedAbort() {
    RequestStop();
    emit abortClicked();
}

void ProgressDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
}

// Centred on the screen, not over the main window.
void ProgressDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QScreen* screen =
        parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace hushtail::qt
