// The progress window of a batch run: which file is in hand, how far the run has got, and
// the one way to stop it early. The intake window is the same window under its own caption,
// with a bar that only shows activity, since no one knows the total until the end.
#pragma once

#include <QDialog>
#include <atomic>
#include <string>
#include <string_view>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace hushtail::qt {

class ProgressDlg : public QDialog {
    Q_OBJECT
  public:
    // Created hidden, modeless, owned by the main window; the run's caption unless given.
    explicit ProgressDlg(QWidget* owner, std::string_view caption = {});

    // The run's abort flag, shared with the worker (safe from any thread). "中止" clears it;
    // a window closing during a run clears it too; the end of a run sets it again.
    bool ContinueRequested() const { return m_bContinue; }
    void RequestStop() { m_bContinue = false; }
    void ResetStop() { m_bContinue = true; }

  signals:
    // A step has been shown (emitted after its texts and bar are set).
    void stepShown();
    // "中止" was clicked.
    void abortClicked();

  public slots:
    // One step of a run: the file in hand (UTF-8 path + "を処理中"), and k of total.
    void ShowStep(const std::string& path, int k, int total);
    // An intake that has found nothing yet: no texts, and the bar showing activity.
    void ShowSearching();
    // An intake: the candidate taken in last (UTF-8 path + "を読み込み中") and how many so far.
    void ShowFound(const std::string& path, int found);
    // The window never closes itself: Enter, Escape and the close box do nothing.
    void accept() override {}
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private slots:
    void OnBnClickedAbort();

  private:
    QPushButton* m_btnAbort = nullptr;
    QProgressBar* m_progress = nullptr;
    QLineEdit* m_editCurrentFile = nullptr;
    QLineEdit* m_editCount = nullptr;
    std::atomic<bool> m_bContinue{true};
};

}  // namespace hushtail::qt
