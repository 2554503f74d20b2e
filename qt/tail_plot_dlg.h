// The window with the picture of a track's end (末尾の波形), modal over the main window: the
// picture of the file at the window's size, or the words in its place while the file is read
// or when it has no picture, and 閉じる. What it shows comes from the core's controller.
#pragma once

#include <QDialog>
#include <filesystem>
#include <memory>

#include "tail_window.h"

class QLabel;
class QPushButton;

namespace hushtail::qt {

class QueuedWake;
class TailPlotView;

class TailPlotDlg : public QDialog {
    Q_OBJECT
  public:
    // path: a row's path, as the intake found it. The file is read from now on.
    TailPlotDlg(const std::filesystem::path& path, QWidget* parent);
    // Waits for a reading still going.
    ~TailPlotDlg() override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class TailWindowHost;

    void ShowReading();
    void LayOutControls();

    TailPlotView* m_picture = nullptr;
    QLabel* m_staticWords = nullptr;
    QPushButton* m_btnClose = nullptr;
    // The wake-up brings the reading's outcome to this window's event loop.
    QueuedWake* m_wake = nullptr;
    std::unique_ptr<TailWindowHost> m_tailHost;
    std::unique_ptr<hushtail::TailWindowController> m_tail;
};

}  // namespace hushtail::qt
