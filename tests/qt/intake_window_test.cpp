// The main window while a drop is taken in: the intake window with its count and "中止",
// drops that wait their turn, run buttons that wait for the end, and closing meanwhile.
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <string>

#include "dsf_hushtail_dlg.h"
#include "dsf_writer.h"
#include "file_list_model.h"
#include "progress_dlg.h"
#include "qt_test_support.h"

using namespace hushtail::qt;

namespace fs = std::filesystem;

class IntakeWindowTest : public QObject {
    Q_OBJECT

  private:
    // count small tracks in dir/name, named t1.dsf and on.
    fs::path WriteAlbum(const std::string& name, int count) {
        const fs::path folder = dir->path() / name;
        fs::create_directories(folder);
        for (int i = 1; i <= count; ++i) {
            dsftest::WriteFile(folder / ("t" + std::to_string(i) + ".dsf"),
                               dsftest::BuildDsf(dsftest::SampleData(64, 8)));
        }
        return folder;
    }
    int Rows() const { return ui().m_fileModel->rowCount(); }
    ProgressDlg* IntakeDlg() const {
        return WindowControls::Find<ProgressDlg>(*dlg, "m_intakeDlg");
    }
    WindowControls ui() const { return WindowControls(*dlg); }

    std::unique_ptr<dsftest::TempDir> dir;
    std::shared_ptr<FakeDialogs> dialogs;
    std::unique_ptr<CDSF_HushtailDlg> dlg;

  private slots:
    void init() {
        dir = std::make_unique<dsftest::TempDir>();
        dialogs = std::make_shared<FakeDialogs>();
        dlg = std::make_unique<CDSF_HushtailDlg>(dialogs);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    }

    void cleanup() {
        dlg.reset();
        dir.reset();
    }

    // While a folder is taken in, the intake window shows the count with the bar running,
    // the run buttons wait, and "中止" ends it: no more rows come, and everything is back.
    void theIntakeWindowCountsAndStops() {
        const fs::path album = WriteAlbum("Album", 3000);
        QVERIFY(DropOnly(dlg.get(), {album}));

        ProgressDlg* intake = IntakeDlg();
        const ProgressControls controls(*intake);
        QVERIFY(intake->isVisible());
        QCOMPARE(intake->windowTitle(), Utf8("読み込み中"));
        QCOMPARE(controls.m_progress->maximum(), 0);
        QVERIFY(!ui().m_btnRunAll->isEnabled() && !ui().m_btnRun->isEnabled());
        QVERIFY(ui().m_btnDeleteAll->isEnabled() && dlg->acceptDrops());
        // A click that slips through does not start a run either.
        emit ui().m_btnRunAll->clicked();
        QVERIFY(!dlg->IsRunning());

        // The count shown is of rows already listed (it may trail them by a tick or two),
        // beside the file taken in last.
        QVERIFY(QTest::qWaitFor([&] { return !controls.m_editCount->text().isEmpty(); }, 30000));
        const int shown = controls.m_editCount->text().section(Utf8("件"), 0, 0).toInt();
        QVERIFY(shown > 0 && shown <= Rows());
        QCOMPARE(controls.m_editCount->text(), Utf8("%1件のファイルが見つかりました").arg(shown));
        QCOMPARE(controls.m_editCurrentFile->text(),
                 QString::fromStdString((album / ("t" + std::to_string(shown) + ".dsf")).string()) +
                     Utf8("を読み込み中"));
        // As a picture (intake-window.png in HUSHTAIL_SCREENSHOT_DIR): the progress window's
        // size and layout.
        const QImage image = intake->grab().toImage();
        QCOMPARE(image.size(), QSize(383, 142) * image.devicePixelRatio());
        const QString folder = qEnvironmentVariable("HUSHTAIL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(image.save(folder + "/intake-window.png"));
        }
        QTest::mouseClick(controls.m_btnAbort, Qt::LeftButton);

        QVERIFY(!dlg->IsTakingIn());
        QVERIFY(!intake->isVisible());
        QVERIFY(ui().m_btnRunAll->isEnabled() && ui().m_btnRun->isEnabled());
        QTest::qWait(100);
        QCOMPARE(Rows(), shown);
        QVERIFY(shown < 3000);
        QVERIFY(dialogs->informs.empty());
    }

    // A drop made while another is being taken in waits for it, and lands after its rows.
    void aSecondDropComesAfterTheFirst() {
        const fs::path album = WriteAlbum("Album", 1200);
        const fs::path single = WriteAlbum("Single", 1) / "t1.dsf";
        QVERIFY(DropOnly(dlg.get(), {album}));
        QVERIFY(DropOnly(dlg.get(), {single}));
        QVERIFY(WaitForIntake(dlg.get()));
        QCOMPARE(Rows(), 1201);
        QCOMPARE(ui().m_fileModel->PathOf(1200), single);
        QCOMPARE(ui().m_fileModel->Text(1199, 0), QStringLiteral("t1200"));
    }

    // Closing the window during an intake closes it at once, without a box for the
    // refusals met so far.
    void closingDuringAnIntakeClosesAtOnce() {
        const fs::path notes = dir->path() / "notes.txt";
        dsftest::WriteFile(notes, {'n', 'o'});
        QVERIFY(DropOnly(dlg.get(), {notes, WriteAlbum("Album", 3000)}));
        QVERIFY(QTest::qWaitFor([this] { return Rows() > 0; }, 30000));
        dlg->reject();
        QVERIFY(!dlg->isVisible());
        QVERIFY(!dlg->IsTakingIn());
        QVERIFY(dialogs->informs.empty());
    }
};

QObject* NewIntakeWindowTest() {
    return new IntakeWindowTest;
}

#include "intake_window_test.moc"
