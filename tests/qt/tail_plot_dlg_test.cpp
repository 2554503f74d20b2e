// The window with the picture of a track's end, opened from the main window's menu: when its
// item may be used, the picture painted where the layout puts it and laid out again on a
// resize, the word while the file is read, and the reason in place of a refused file's picture.
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "dsf_hushtail_dlg.h"
#include "dsf_writer.h"
#include "qt_test_support.h"
#include "tail_plot_dlg.h"
#include "tail_plot_view.h"
#include "tail_window.h"
#include "window_texts.h"

using namespace hushtail::qt;

namespace fs = std::filesystem;
namespace plot = hushtail::plot;

namespace {

constexpr std::uint32_t kBlock = 4096;
constexpr std::uint64_t kAudioBytes = 10000;

// Each channel: a tone for 10000 bytes, then 0x00 to the end of its third block.
dsftest::Bytes PaddedTone() {
    return dsftest::PaddedTone(kAudioBytes, 3);
}

bool Reddish(QRgb pixel) {
    return qRed(pixel) - std::max(qGreen(pixel), qBlue(pixel)) > 50;
}

bool Bluish(QRgb pixel) {
    return qBlue(pixel) - qRed(pixel) > 50 && qBlue(pixel) > qGreen(pixel);
}

// Whether a pixel of the kind lies within a pixel of the line y at column x.
bool Near(const QImage& image, int x, double y, bool (*kind)(QRgb)) {
    for (int dy = -1; dy <= 1; ++dy) {
        const int row = static_cast<int>(std::lround(y)) + dy;
        if (row >= 0 && row < image.height() && kind(image.pixel(x, row))) {
            return true;
        }
    }
    return false;
}

// The columns from the sample count to the end of the view, a few pixels clear of both.
struct Columns {
    int first = 0;
    int last = 0;
    int Count() const { return last - first + 1; }
};

Columns PaddingColumns(const plot::TailPlot& picture) {
    double count = 0;
    for (const plot::Mark& mark : picture.marks) {
        if (mark.kind == plot::MarkKind::kSampleCount) {
            count = mark.x;
        }
    }
    return {static_cast<int>(count) + 4, static_cast<int>(picture.rowsArea.Right()) - 4};
}

}  // namespace

class TailPlotDlgTest : public QObject {
    Q_OBJECT

  private:
    fs::path Write(const std::string& name, const dsftest::Bytes& bytes) {
        const fs::path path = dir->path() / name;
        dsftest::WriteFile(path, bytes);
        return path;
    }

    void Select(const QList<int>& rows) {
        ui().m_listFiles->clearSelection();
        for (const int row : rows) {
            ui().m_listFiles->selectionModel()->select(
                ui().m_fileModel->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    QAction* Item() const {
        return WindowControls::Find<QAction>(*ui().m_systemMenu, "tailPlotAction");
    }

    // Lists path alone, selects it and opens its picture's window from the menu.
    TailPlotDlg* OpenFor(const fs::path& path) {
        if (!Drop(dlg.get(), {path})) {
            return nullptr;
        }
        Select({ui().m_fileModel->rowCount() - 1});
        Item()->trigger();
        return dlg->findChild<TailPlotDlg*>("m_tailPlotDlg");
    }

    static bool WaitForReading(TailPlotDlg* tail) {
        const auto* words = WindowControls::Find<QLabel>(*tail, "m_staticWords");
        return QTest::qWaitFor([words] { return words->text() != Utf8("波形を読み込み中…"); },
                               20000);
    }

    // The painted picture shows the padding at full negative scale before the repair and
    // silent after it, in every row, where the desktop layout puts them for the view's size.
    static void ExpectTracesApartInThePadding(TailPlotView& view, const fs::path& file) {
        const QImage image = view.grab().toImage();
        QCOMPARE(image.size(), view.size());
        const dsf::TailWaveformOutcome read =
            dsf::ReadTailWaveform(file, hushtail::TailWindowController::kBefore);
        QVERIFY(read.waveform);
        const plot::TailPlot picture =
            plot::LayOutTailPlot(*read.waveform, {"", "", ""}, view.width(), view.height());
        const Columns padding = PaddingColumns(picture);
        QVERIFY2(padding.Count() > 20, qPrintable(QString::number(padding.Count())));
        for (const plot::ChannelRow& row : picture.rows) {
            int beforeLow = 0;
            int afterSilent = 0;
            int beforeSilent = 0;
            int afterLow = 0;
            for (int x = padding.first; x <= padding.last; ++x) {
                beforeLow += Near(image, x, row.negativeY, Reddish) ? 1 : 0;
                afterSilent += Near(image, x, row.zeroY, Bluish) ? 1 : 0;
                beforeSilent += Near(image, x, row.zeroY, Reddish) ? 1 : 0;
                afterLow += Near(image, x, row.negativeY, Bluish) ? 1 : 0;
            }
            QCOMPARE(beforeLow, padding.Count());
            QCOMPARE(afterSilent, padding.Count());
            QCOMPARE(beforeSilent, 0);
            QCOMPARE(afterLow, 0);
        }
    }

    std::unique_ptr<dsftest::TempDir> dir;
    std::shared_ptr<FakeDialogs> dialogs;
    std::unique_ptr<CDSF_HushtailDlg> dlg;
    WindowControls ui() const { return WindowControls(*dlg); }

  private slots:
    void init() {
        QSettings().remove("convert/paddingOnly");
        QSettings().remove("convert/inPlace");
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

    void itemSitsInTheMenuWithTheChoices() {
        QCOMPARE(Item()->text(), Utf8("末尾の波形を表示(&W)"));
        QVERIFY(!Item()->isCheckable());
        const QList<QAction*> actions = ui().m_systemMenu->actions();
        QCOMPARE(actions.indexOf(Item()), actions.indexOf(ui().gaplessAction) + 1);
    }

    // One row, and no run: with none, two, or a run going, the item cannot be used.
    void itemNeedsExactlyOneSelectedRowAndNoRun() {
        const fs::path a = Write("a.dsf", PaddedTone());
        const fs::path b = Write("b.dsf", PaddedTone());
        QVERIFY(Drop(dlg.get(), {a, b}));
        QVERIFY(!Item()->isEnabled());
        const std::pair<QList<int>, bool> selections[] = {
            {{0}, true}, {{0, 1}, false}, {{1}, true}, {{}, false}, {{0}, true},
        };
        for (const auto& [rows, usable] : selections) {
            Select(rows);
            QVERIFY2(Item()->isEnabled() == usable, qPrintable(QString::number(rows.size())));
        }
        // Gone with its row.
        QTest::mouseClick(ui().m_btnDelete, Qt::LeftButton);
        QVERIFY(!Item()->isEnabled());
        Select({0});
        QVERIFY(Item()->isEnabled());

        // During a run, with one row selected all along.
        const fs::path out = dir->path() / "out";
        fs::create_directories(out);
        dialogs->chosenFolder = PathText(out);
        QTest::mouseClick(ui().m_btnBrowse, Qt::LeftButton);
        bool usableDuringRun = true;
        connect(ui().m_progressDlg, &ProgressDlg::stepShown, dlg.get(), [&] {
            usableDuringRun = Item()->isEnabled();
            Item()->trigger();  // as from a menu shown before the run began
        });
        QSignalSpy finished(dlg.get(), &CDSF_HushtailDlg::runFinished);
        QTest::mouseClick(ui().m_btnRun, Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QVERIFY(!usableDuringRun);
        QVERIFY(dlg->findChild<TailPlotDlg*>() == nullptr);
    }

    // Until the reading comes back to the UI thread, the word stands in the picture's place.
    void opensModalWithTheWordWhileTheFileIsRead() {
        TailPlotDlg* tail = OpenFor(Write("a.dsf", PaddedTone()));
        QVERIFY(tail != nullptr);
        QCOMPARE(tail->windowTitle(), Utf8("末尾の波形"));
        QVERIFY(tail->isVisible());
        QVERIFY(tail->isModal());
        const auto* words = WindowControls::Find<QLabel>(*tail, "m_staticWords");
        QCOMPARE(words->text(), Utf8("波形を読み込み中…"));
        QVERIFY(words->isVisible());
        QVERIFY(!WindowControls::Find<TailPlotView>(*tail, "m_picture")->isVisible());
        QVERIFY(WaitForReading(tail));
    }

    void picturePaintsBothTracesAndFollowsTheWindowsSize() {
        const fs::path file = Write("a.dsf", PaddedTone());
        TailPlotDlg* tail = OpenFor(file);
        QVERIFY(tail != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(tail));
        QVERIFY(WaitForReading(tail));
        auto* view = WindowControls::Find<TailPlotView>(*tail, "m_picture");
        QVERIFY(view->isVisible());
        QVERIFY(!WindowControls::Find<QLabel>(*tail, "m_staticWords")->isVisible());
        QCOMPARE(view->width(), tail->width());
        ExpectTracesApartInThePadding(*view, file);

        // Smaller and of another shape: the rows, their levels and the count move.
        tail->resize(520, 300);
        QTRY_COMPARE(view->size(), QSize(520, hushtail::LayOutTailWindow(520, 300).picture.height));
        ExpectTracesApartInThePadding(*view, file);
        const hushtail::ControlRect close = hushtail::LayOutTailWindow(520, 300).close;
        QCOMPARE(WindowControls::Find<QPushButton>(*tail, "m_btnClose")->geometry(),
                 QRect(close.x, close.y, close.width, close.height));
    }

    void closeButtonClosesTheWindow() {
        QPointer<TailPlotDlg> tail = OpenFor(Write("a.dsf", PaddedTone()));
        QVERIFY(tail != nullptr);
        auto* close = WindowControls::Find<QPushButton>(*tail, "m_btnClose");
        QCOMPARE(close->text(), Utf8("閉じる"));
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(tail.isNull());
    }

    // A name that is not valid UTF-8 is read from its own file, not from the one its row's text
    // names, which here holds no DSF at all.
    void aNameThatIsNotUtf8IsReadFromItsOwnFile() {
        const fs::path file = Write("caf\xFF.dsf", PaddedTone());
        Write("caf\xEF\xBF\xBD.dsf", {'h', 'i'});
        TailPlotDlg* tail = OpenFor(file);
        QVERIFY(tail != nullptr);
        QCOMPARE(ui().m_fileModel->Text(0, 0), Utf8("caf\uFFFD"));
        QVERIFY(QTest::qWaitForWindowExposed(tail));
        QVERIFY(WaitForReading(tail));
        auto* view = WindowControls::Find<TailPlotView>(*tail, "m_picture");
        QVERIFY(view->isVisible());
        QVERIFY(!WindowControls::Find<QLabel>(*tail, "m_staticWords")->isVisible());
        ExpectTracesApartInThePadding(*view, file);
    }

    // A file listed that the padding-only mode refuses: its reason, as a padding-only run
    // gives it, and no picture.
    void refusedFileShowsItsReasonInsteadOfAPicture() {
        dsftest::DsfFixture fixture;
        fixture.sampleData = dsftest::BlockedSampleData(2, kBlock, 5000, 2);
        fixture.sampleCount = 5000 * 8;
        fixture.blockSize = 2048;
        const fs::path file = Write("b.dsf", dsftest::BuildDsf(fixture));
        TailPlotDlg* tail = OpenFor(file);
        QVERIFY(tail != nullptr);
        QVERIFY(WaitForReading(tail));
        const auto* words = WindowControls::Find<QLabel>(*tail, "m_staticWords");
        QCOMPARE(
            words->text(),
            PathText(file) + Utf8("を読み込めませんでした\nブロックサイズが4096ではありません。"));
        QVERIFY(words->isVisible());
        QVERIFY(!WindowControls::Find<TailPlotView>(*tail, "m_picture")->isVisible());
    }

    // A file of another writer, as a picture: tail-dialog.png in HUSHTAIL_SCREENSHOT_DIR.
    void rendersARealFile() {
        const fs::path real = fs::path(HUSHTAIL_REAL_DATA_DIR) / "dsd2dxd-test_1kHz_stereo_128.dsf";
        if (!fs::exists(real)) {
            QSKIP("the shared test data is absent");
        }
        TailPlotDlg* tail = OpenFor(real);
        QVERIFY(tail != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(tail));
        QVERIFY(WaitForReading(tail));
        ExpectTracesApartInThePadding(*WindowControls::Find<TailPlotView>(*tail, "m_picture"),
                                      real);
        const QImage image = tail->grab().toImage();
        const QString folder = qEnvironmentVariable("HUSHTAIL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(image.save(folder + "/tail-dialog.png"));
        }
    }
};

QObject* NewTailPlotDlgTest() {
    return new TailPlotDlgTest;
}

#include "tail_plot_dlg_test.moc"
