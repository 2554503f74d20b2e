// The window with the picture of a track's end: its controls, their layout, and the core's
// controller answered.
#include "tail_plot_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "native_path.h"
#include "queued_wake.h"
#include "tail_plot_view.h"
#include "window_texts.h"

namespace hushtail::qt {

namespace {

constexpr int kInitialWidth = 760;
constexpr int kInitialHeight = 420;

template <typename Control>
Control* Named(Control* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

}  // namespace

// What the controller asks of the window: WakeUiThread from the reading's worker, the rest on
// the UI thread.
class TailPlotDlg::TailWindowHost : public hushtail::TailWindowController::Window {
  public:
    explicit TailWindowHost(TailPlotDlg& dlg) : dlg_(dlg) {}

    void WakeUiThread() override { dlg_.m_wake->Wake(); }
    void ReadingEnded() override { dlg_.ShowReading(); }

  private:
    TailPlotDlg& dlg_;
};

TailPlotDlg::TailPlotDlg(const std::filesystem::path& path, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(DisplayText(hushtail::texts::kTailPlotCaption));
    if (parent != nullptr) {
        setFont(parent->font());
    }
    m_picture = Named(new TailPlotView(this), "m_picture");
    m_staticWords = Named(new QLabel(this), "m_staticWords");
    m_staticWords->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_staticWords->setWordWrap(true);
    m_btnClose = Named(new QPushButton(DisplayText(hushtail::texts::kClose), this), "m_btnClose");
    m_btnClose->setDefault(true);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::accept);
    m_wake = new QueuedWake([this] { m_tail->OnWake(); }, this);
    m_tailHost = std::make_unique<TailWindowHost>(*this);
    m_tail = std::make_unique<hushtail::TailWindowController>(path, *m_tailHost);
    ShowReading();
    resize(kInitialWidth, kInitialHeight);
}

// The reading goes before the window it reports to.
TailPlotDlg::~TailPlotDlg() {
    m_tail.reset();
}

// The words while the file is read or when it has none, else the picture.
void TailPlotDlg::ShowReading() {
    const bool picture = m_tail->HasPicture();
    if (picture) {
        m_picture->Show(
            [this](double width, double height) { return m_tail->LayOut(width, height); });
    }
    m_staticWords->setText(DisplayText(m_tail->Words()));
    m_staticWords->setVisible(!picture);
    m_picture->setVisible(picture);
}

void TailPlotDlg::LayOutControls() {
    const hushtail::TailWindowLayout layout = hushtail::LayOutTailWindow(width(), height());
    const auto place = [](QWidget* control, const hushtail::ControlRect& r) {
        control->setGeometry(r.x, r.y, r.width, r.height);
    };
    place(m_picture, layout.picture);
    place(m_staticWords, layout.words);
    place(m_btnClose, layout.close);
}

void TailPlotDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOutControls();
}

}  // namespace hushtail::qt
