// Batch runs end to end: real files converted on the worker thread, the boxes answered by
// the test, and the progress window watched as the run goes.
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "dsf_hushtail_dlg.h"
#include "dsf_inspect.h"
#include "dsf_writer.h"
#include "file_list_model.h"
#include "progress_dlg.h"
#include "qt_test_support.h"

using namespace hushtail::qt;

namespace fs = std::filesystem;

namespace {

// Drives the main window against real files in a temporary folder. init() builds the folder, the
// fake dialogs and the window anew; a typical test then lists files, clicks a button through
// RunWith() and compares rows, copies, messages and counters. The lists sources and originals run
// in parallel by file number, which ExpectConverted() relies on. At() acts in the middle of a run
// and has to be called before the click that starts it. cleanup() destroys the window before the
// folder that holds its files.
constexpr std::size_t kSampleBytes = 12000;
// An upper limit only: a wait ends as soon as the run does, so the full 20 seconds pass only when
// a run never finishes.
constexpr int kRunTimeoutMs = 20000;

// Counter(2, 3) gives "2/3件を処理中". At() compares the whole text of the field with it, so a change
// of wording in the window has to be made here too, or the actions never fire.
QString Counter(int k, int total) {
    return QString("%1/%2").arg(k).arg(total) + Utf8("件を処理中");
}

QString Done(int converted) {
    return QString::number(converted) + Utf8("件の処理を実行しました");
}

}  // namespace

class DlgRunTest : public QObject {
    Q_OBJECT

  private:
    // Files f0..f(n-1) in dir/Album, listed in that order; the copies go to dir/out.
    void ListFiles(int count) {
        for (int i = 0; i < count; ++i) {
            const fs::path path = dir->path() / "Album" / ("f" + std::to_string(i) + ".dsf");
            fs::create_directories(path.parent_path());
            const auto bytes = dsftest::BuildDsf(dsftest::SampleData(kSampleBytes, 100 + i));
            dsftest::WriteFile(path, bytes);
            sources.push_back(path);
            // Pushed in the same step as the path, so that index i means file fi in both lists.
            // The bytes kept here are the reference for both the untouched source and the expected
            // copy.
            originals.push_back(bytes);
        }
        // A failing check in a helper returns from the helper alone. The test is marked as failed,
        // but the calling test function carries on with its next line.
        QVERIFY(Drop(dlg.get(), sources));
        QCOMPARE(ui().m_fileModel->rowCount(), count);
        fs::create_directories(out());
        ChooseOutputFolder(PathText(out()));
    }

    // As a user does it: the folder chooser, answered by the test.
    void ChooseOutputFolder(const QString& folder) {
        // Set before the click, because the chooser is opened and answered while the click is
        // being handled.
        dialogs->chosenFolder = folder;
        QTest::mouseClick(ui().m_btnBrowse, Qt::LeftButton);
        // Forgets the title this click recorded, so that a later test can take an empty list as
        // proof that the chooser was not opened again.
        dialogs->folderTitles.clear();
    }

    fs::path out() const { return dir->path() / "out"; }
    fs::path CopyOf(int i) const { return out() / ("f" + std::to_string(i) + "_Hushtail.dsf"); }

    QStringList RowNames() const {
        QStringList names;
        for (int row = 0; row < ui().m_fileModel->rowCount(); ++row) {
            names << ui().m_fileModel->Text(row, 0);
        }
        return names;
    }

    void Select(const QList<int>& rows) {
        // The rows given replace the earlier selection instead of adding to it, and an empty list
        // leaves nothing selected. Within the loop each row is added to those before it.
        ui().m_listFiles->clearSelection();
        for (const int row : rows) {
            ui().m_listFiles->selectionModel()->select(
                ui().m_fileModel->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Clicks the button and serves the run until the window is idle again.
    bool RunWith(QPushButton* button) {
        // The spy has to exist before the click, or it could miss the signal. wait() runs the
        // event loop, which lets the worker's steps reach the window, and returns false when the
        // time is up without a new signal.
        QSignalSpy finished(dlg.get(), &CDSF_HushtailDlg::runFinished);
        QTest::mouseClick(button, Qt::LeftButton);
        return finished.wait(kRunTimeoutMs);
    }

    // Calls action inside the display step whose counter reads text, before that file is
    // converted: the worker is waiting on the UI thread right then.
    void At(const QString& text, std::function<void()> action) {
        const ProgressDlg* progress = ui().m_progressDlg;
        // The text and the action are captured by value, since At() has returned long before the
        // step comes. The action runs at each step with that counter, and a counter can repeat:
        // after a failed file the next one shows the same number. With dlg as the context, the
        // connection ends with the window.
        connect(progress, &ProgressDlg::stepShown, dlg.get(), [progress, text, action] {
            if (ProgressControls(*progress).m_editCount->text() == text) {
                action();
            }
        });
    }

    void ExpectIdle() {
        for (QPushButton* button : {ui().m_btnRunAll, ui().m_btnDeleteAll, ui().m_btnRun,
                                    ui().m_btnDelete, ui().m_btnBrowse}) {
            QVERIFY(button->isEnabled());
        }
        QVERIFY(dlg->acceptDrops());
        QVERIFY(!ui().m_progressDlg->isVisible());
        // Holds after an aborted run as well: the request to stop must not carry over into the
        // next run.
        QVERIFY(ui().m_progressDlg->ContinueRequested());
        QVERIFY(!dlg->IsRunning());
    }

    void ExpectConverted(const QList<int>& converted) {
        for (int i = 0; i < static_cast<int>(sources.size()); ++i) {
            const auto index = static_cast<std::size_t>(i);
            // Some tests remove a source to make it fail, so only sources that still exist are
            // compared with their first bytes.
            if (fs::exists(sources[index])) {
                QVERIFY(dsftest::ReadFile(sources[index]) == originals[index]);
            }
            // Checks both directions. With three files and {0, 2}, the copies of f0 and f2 must
            // match byte for byte, and f1_Hushtail.dsf must not exist at all, not even as a
            // partial file.
            if (converted.contains(i)) {
                QVERIFY(dsftest::ReadFile(CopyOf(i)) ==
                        dsftest::Silenced(originals[index], kSampleBytes));
            } else {
                QVERIFY(!fs::exists(CopyOf(i)));
            }
        }
    }

    std::unique_ptr<dsftest::TempDir> dir;
    std::shared_ptr<FakeDialogs> dialogs;
    // ui() dereferences this pointer, so it must not be called once the window has been reset.
    // ExpectConverted() works from the paths alone and can still be used then.
    std::unique_ptr<CDSF_HushtailDlg> dlg;
    // The window's controls, as the test finds them.
    WindowControls ui() const { return WindowControls(*dlg); }
    std::vector<fs::path> sources;
    std::vector<dsftest::Bytes> originals;
    // The counter text of each step shown, in order, collected by the connection made in init().
    QStringList counters;

  private slots:
    void init() {
        // Stored settings outlive a window and even the process. They are removed before the
        // dialog is built, so that a choice made in one test is not found by the next.
        QSettings().remove("convert/paddingOnly");
        QSettings().remove("convert/inPlace");
        QSettings().remove("convert/gapless");
        dir = std::make_unique<dsftest::TempDir>();
        dialogs = std::make_shared<FakeDialogs>();
        dlg = std::make_unique<CDSF_HushtailDlg>(dialogs);
        sources.clear();
        originals.clear();
        counters.clear();
        const ProgressDlg* progress = ui().m_progressDlg;
        // Connected before anything a test adds through At(). Qt calls slots in the order of
        // connection, so the current counter is already recorded when a test's action runs.
        connect(progress, &ProgressDlg::stepShown, dlg.get(),
                [this, progress] { counters << ProgressControls(*progress).m_editCount->text(); });
    }

    void cleanup() {
        // The window goes first, since its destruction waits for a run that is still going.
        // Removing the folder earlier would take the files away from the worker.
        dlg.reset();
        dir.reset();
    }

    // With the menu's padding-only choice on, a run silences the padding of all six channels
    // of a 5.1 file and leaves every other byte, zeros of the audio included, as it was.
    void paddingOnlyChoiceConvertsEveryChannelsPadding() {
        constexpr std::uint32_t kChannels = 6;
        constexpr std::uint32_t kBlock = 4096;
        dsftest::DsfFixture fixture;
        fixture.channels = kChannels;
        // One byte more than a block for each channel: 4097 bytes make 32776 samples. The second
        // block of each channel then holds a single byte of audio and 4095 bytes of padding.
        fixture.sampleCount = (kBlock + 1) * 8;
        fixture.sampleData = dsftest::BlockedSampleData(kChannels, kBlock, kBlock + 1, 2);
        const dsftest::Bytes original = dsftest::BuildDsf(fixture);
        const fs::path source = dir->path() / "Album" / "surround.dsf";
        fs::create_directories(source.parent_path());
        dsftest::WriteFile(source, original);
        QVERIFY(Drop(dlg.get(), {source}));
        ChooseOutputFolder(PathText(out()));

        ui().paddingOnlyAction->trigger();
        QVERIFY(RunWith(ui().m_btnRunAll));

        dsftest::Bytes expected = original;
        for (std::uint32_t channel = 0; channel < kChannels; ++channel) {
            // The six first blocks come before the six second ones, so channel 2 has its last
            // block at (6 + 2) * 4096 = 32768 bytes into the sample data.
            const std::size_t lastBlock =
                dsftest::kSampleDataOffset + (kChannels + channel) * kBlock;
            // Starts one byte into the block, past the last byte of audio, and stops at the
            // block's end. Only zeros in that range become 0x69; zeros in the audio before it stay
            // in the expected bytes, so a run that touched them would fail the comparison.
            std::replace(expected.begin() + static_cast<std::ptrdiff_t>(lastBlock + 1),
                         expected.begin() + static_cast<std::ptrdiff_t>(lastBlock + kBlock),
                         std::uint8_t{0}, std::uint8_t{0x69});
        }
        QVERIFY(dsftest::ReadFile(out() / "surround_Hushtail.dsf") == expected);
        QVERIFY(dsftest::ReadFile(source) == original);
        QCOMPARE(dialogs->InformTexts(), QStringList{Done(1)});
        QCOMPARE(ui().m_fileModel->rowCount(), 0);
    }

    // With the repair in place chosen, a run asks once and, on Yes, changes the listed files
    // themselves: their rows leave, and no copy is written.
    void inPlaceRunRepairsTheFilesThemselves() {
        dsftest::DsfFixture fixture;
        fixture.sampleData = dsftest::BlockedSampleData(2, 4096, 5000, 2);
        // 5000 bytes per channel fill one block of 4096 and 904 bytes of the next, which leaves
        // 3192 bytes of padding to repair.
        fixture.sampleCount = 5000 * 8;
        const dsftest::Bytes original = dsftest::BuildDsf(fixture);
        const fs::path source = dir->path() / "Album" / "t.dsf";
        fs::create_directories(source.parent_path());
        dsftest::WriteFile(source, original);
        QVERIFY(Drop(dlg.get(), {source}));
        // A run in place needs no output folder. It is chosen all the same, so that the later
        // check looks where a copy would have landed.
        ChooseOutputFolder(PathText(out()));
        ui().paddingOnlyAction->trigger();
        ui().inPlaceAction->trigger();
        dialogs->answer = true;

        QVERIFY(RunWith(ui().m_btnRunAll));

        QCOMPARE(dialogs->questions.size(), std::size_t{1});
        QCOMPARE(dialogs->questions[0].text,
                 Utf8("1件のファイルそのものを書き換えて修復します。コピーは作成しません。"
                      "よろしいですか？"));
        QCOMPARE(dialogs->questions[0].caption, Utf8("修復確認"));
        QCOMPARE(dialogs->questions[0].style, hushtail::AskStyle::kCautious);
        const dsftest::Bytes repaired = dsftest::ReadFile(source);
        // The repair overwrites bytes and neither adds nor removes any, so the size stays while
        // the content differs.
        QCOMPARE(repaired.size(), original.size());
        QVERIFY(repaired != original);
        QVERIFY(!fs::exists(out() / "t_Hushtail.dsf"));
        QCOMPARE(ui().m_fileModel->rowCount(), 0);
        QCOMPARE(dialogs->InformTexts(), QStringList{Done(1)});
    }

    // The question before a run in place defaults to No with the warning icon, and with the
    // join chosen too says that audio moves between the tracks; on No nothing is written.
    void inPlaceQuestionSaysWhatTheRunChanges_data() {
        QTest::addColumn<bool>("gapless");
        QTest::addColumn<QString>("question");
        QTest::newRow("repair alone") << false
                                      << Utf8(
                                             "2件のファイルそのものを書き換えて修復します。コピー"
                                             "は作成しません。よろしいですか？");
        QTest::newRow("with the join")
            << true
            << Utf8(
                   "2件のファイルそのものを書き換えて修復します。曲間をつなぐため、各アルバムの"
                   "曲の間で音声が移動します。コピーは作成しません。よろしいですか？");
    }

    void inPlaceQuestionSaysWhatTheRunChanges() {
        QFETCH(bool, gapless);
        QFETCH(QString, question);
        ListFiles(2);
        ui().paddingOnlyAction->trigger();
        ui().inPlaceAction->trigger();
        if (gapless) {
            ui().gaplessAction->trigger();
        }
        dialogs->answer = false;

        // Clicked directly, not through RunWith(): on No the run does not start, and waiting for
        // its end would last until the timeout. The question is answered within the click, so the
        // results can be checked right after it.
        QTest::mouseClick(ui().m_btnRunAll, Qt::LeftButton);

        QCOMPARE(dialogs->questions.size(), std::size_t{1});
        QCOMPARE(dialogs->questions[0].text, question);
        QCOMPARE(dialogs->questions[0].caption, Utf8("修復確認"));
        QCOMPARE(dialogs->questions[0].style, hushtail::AskStyle::kCautious);
        QVERIFY(!dlg->IsRunning());
        QCOMPARE(RowNames(), (QStringList{"f0", "f1"}));
        // With an empty list this checks that both sources still hold their first bytes and that
        // neither has a copy.
        ExpectConverted({});
        QVERIFY(dialogs->informs.empty());
    }

    // A padding-only run, as a copy or in place, that leaves a file alone says why in its
    // message; the file keeps its row.
    void paddingOnlyRunNamesTheReasonItLeftAFileAlone() {
        dsftest::DsfFixture fixture;
        // One channel above the limit of six that the message names. The file can be listed, and
        // is refused only when the run reads it.
        fixture.channels = 7;
        fixture.sampleData = dsftest::BlockedSampleData(7, 4096, 100, 1);
        fixture.sampleCount = 100 * 8;
        const dsftest::Bytes original = dsftest::BuildDsf(fixture);
        const fs::path source = dir->path() / "Album" / "seven.dsf";
        fs::create_directories(source.parent_path());
        dsftest::WriteFile(source, original);
        QVERIFY(Drop(dlg.get(), {source}));
        ChooseOutputFolder(PathText(out()));
        ui().paddingOnlyAction->trigger();
        const QString refused = PathText(source) + Utf8("を読み込めませんでした\n") +
                                Utf8("チャンネル数が1～6ではありません。");

        QVERIFY(RunWith(ui().m_btnRunAll));
        QCOMPARE(dialogs->InformTexts(), (QStringList{refused, Done(0)}));

        // The padding-only choice is still on from the first run, so only the choice of place is
        // added. This run asks first, hence the answer.
        ui().inPlaceAction->trigger();
        dialogs->answer = true;
        QVERIFY(RunWith(ui().m_btnRunAll));
        // The fake dialogs keep their messages across runs, so the pair from the first run comes
        // again before the pair from the second.
        QCOMPARE(dialogs->InformTexts(), (QStringList{refused, Done(0), refused, Done(0)}));
        QCOMPARE(RowNames(), QStringList{"seven"});
        QVERIFY(dsftest::ReadFile(source) == original);
        QVERIFY(!fs::exists(out() / "seven_Hushtail.dsf"));
    }

    // With the join chosen, the run takes the listed tracks of a folder as an album: all of
    // them are joined at their blocks (the first copy ends on its last whole block and hands
    // its last 1000 bytes per channel to the second); one of them alone is not, its copy is
    // the padding-only one, and the end of the run names the album and why.
    void gaplessRuns_data() {
        QTest::addColumn<QList<int>>("selected");             // empty: 全て実行
        QTest::addColumn<QList<qulonglong>>("sampleCounts");  // of the copies, 0 for none
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<int>("converted");
        QTest::addColumn<QString>("notJoinedBecause");  // empty: the album was joined

        // The first track has 4096 + 1000 bytes per channel. Joined, its copy keeps 4096 * 8 =
        // 32768 samples and the second grows from 24000 to 32000, so the total of 64768 samples is
        // the same as before.
        QTest::newRow("every track: joined")
            << QList<int>{} << QList<qulonglong>{4096 * 8, (1000 + 3000) * 8} << QStringList{} << 2
            << QString();
        // Row 1 is the second track, as rows count from 0. Its copy keeps its own 3000 * 8 = 24000
        // samples, and the 0 says that the first track gets no copy.
        QTest::newRow("the second track alone: not joined")
            << QList<int>{1} << QList<qulonglong>{0, 3000 * 8} << QStringList{"01"} << 1
            << Utf8("フォルダのDSFファイルの一部しか実行に含まれていません。（01.dsf）");
    }

    void gaplessRuns() {
        QFETCH(QList<int>, selected);
        QFETCH(QList<qulonglong>, sampleCounts);
        QFETCH(QStringList, remaining);
        QFETCH(int, converted);
        QFETCH(QString, notJoinedBecause);
        // Audio bytes per channel, and the groups of blocks they take up: 5096 bytes need two
        // blocks of 4096, while 3000 fit into one.
        const struct {
            const char* name;
            std::uint64_t audioBytes;
            std::uint64_t groups;
        } tracks[] = {{"01", 4096 + 1000, 2}, {"02", 3000, 1}};
        fs::create_directories(dir->path() / "Album");
        for (const auto& track : tracks) {
            const fs::path path = dir->path() / "Album" / (std::string(track.name) + ".dsf");
            dsftest::WriteFile(
                path, dsftest::BuildDsf(dsftest::TrackOfAlbum(track.audioBytes, track.groups)));
            originals.push_back(dsftest::ReadFile(path));
            sources.push_back(path);
        }
        // The folder itself is dropped, not its files, so the window has to find the two tracks on
        // its own.
        QVERIFY(Drop(dlg.get(), {dir->path() / "Album"}));
        ChooseOutputFolder(PathText(out()));
        ui().paddingOnlyAction->trigger();
        ui().gaplessAction->trigger();
        Select(selected);

        QVERIFY(RunWith(selected.isEmpty() ? ui().m_btnRunAll : ui().m_btnRun));

        for (std::size_t i = 0; i < std::size(tracks); ++i) {
            const fs::path copy = out() / (std::string(tracks[i].name) + "_Hushtail.dsf");
            const qulonglong expected = sampleCounts[static_cast<int>(i)];
            QCOMPARE(fs::exists(copy), expected != 0);
            if (expected != 0) {
                // A copy whose sample count cannot be read counts as 0, which never equals the
                // expected value in this branch, so it fails here.
                QCOMPARE(qulonglong{dsf::InspectDsf(copy).sampleCount.value_or(0)}, expected);
            }
            QVERIFY(dsftest::ReadFile(sources[i]) == originals[i]);
        }
        // True only for the joined row. The first copy is down to one block for each of two
        // channels, 92 + 8192 = 8284 bytes: the block whose audio moved on is gone from the file,
        // not just left out of the sample count.
        if (sampleCounts[0] == 4096 * 8) {
            QCOMPARE(fs::file_size(out() / "01_Hushtail.dsf"), std::uintmax_t{92 + 2 * 4096});
        }
        QCOMPARE(RowNames(), remaining);
        QString report = Done(converted);
        // The album left unjoined is named in the completion message itself, after a blank line,
        // and not in a box of its own.
        if (!notJoinedBecause.isEmpty()) {
            report += Utf8("\n\n次の1件のフォルダは曲間をつなぎませんでした。\n\n") +
                      PathText(dir->path() / "Album") + "\n" + notJoinedBecause;
        }
        QCOMPARE(dialogs->InformTexts(), QStringList{report});
        QCOMPARE(dialogs->informs.back().caption, Utf8("処理完了"));
        ExpectIdle();
    }

    void runs_data() {
        QTest::addColumn<bool>("allRows");
        QTest::addColumn<int>("files");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("failing");  // sources removed before the run
        QTest::addColumn<QString>("abortAt");     // "中止" clicked at this counter
        QTest::addColumn<QStringList>("counters");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QList<int>>("converted");
        QTest::addColumn<int>("reported");  // -1: no completion message

        // The counter shows the files converted so far plus one, not the position in the list. f0
        // succeeds and moves it to 2/3; f1 fails, so f2 is shown as 2/3 again. The failed file
        // keeps its row.
        QTest::newRow("all rows, the second of three fails")
            << true << 3 << QList<int>{} << QList<int>{1} << QString()
            << QStringList{Counter(1, 3), Counter(2, 3), Counter(2, 3)} << QStringList{"f1"}
            << QList<int>{0, 2} << 2;
        QTest::newRow("all rows, every file fails")
            << true << 2 << QList<int>{} << QList<int>{0, 1} << QString()
            << QStringList{Counter(1, 2), Counter(1, 2)} << QStringList{"f0", "f1"} << QList<int>{}
            << 0;
        // A run over selected rows that converts nothing ends without a completion message, hence
        // -1. A run over all rows reports even a count of 0, as the row before this one expects.
        QTest::newRow("selected rows, the one selected fails")
            << false << 3 << QList<int>{1} << QList<int>{1} << QString()
            << QStringList{Counter(1, 1)} << QStringList{"f0", "f1", "f2"} << QList<int>{} << -1;
        QTest::newRow("rows 2, 3 and 4 selected, all succeed")
            << false << 5 << QList<int>{1, 2, 3} << QList<int>{} << QString()
            << QStringList{Counter(1, 3), Counter(2, 3), Counter(3, 3)} << QStringList{"f0", "f4"}
            << QList<int>{1, 2, 3} << 3;
        // An abort takes effect between files. The third, already shown when the button is
        // clicked, is still converted, and f3 and f4 keep their rows.
        QTest::newRow("abort during the third of five")
            << true << 5 << QList<int>{} << QList<int>{} << Counter(3, 5)
            << QStringList{Counter(1, 5), Counter(2, 5), Counter(3, 5)} << QStringList{"f3", "f4"}
            << QList<int>{0, 1, 2} << 3;
        QTest::newRow("abort during the first file")
            << true << 5 << QList<int>{} << QList<int>{} << Counter(1, 5)
            << QStringList{Counter(1, 5)} << QStringList{"f1", "f2", "f3", "f4"} << QList<int>{0}
            << 1;
        // The failure and the abort meet in one step: the error is still shown, no second file
        // begins, and the run over all rows reports 0.
        QTest::newRow("abort during a first file that fails")
            << true << 3 << QList<int>{} << QList<int>{0} << Counter(1, 3)
            << QStringList{Counter(1, 3)} << QStringList{"f0", "f1", "f2"} << QList<int>{} << 0;
        QTest::newRow("abort clicked twice in one file")
            << false << 3 << QList<int>{0, 1, 2} << QList<int>{} << Counter(2, 3)
            << QStringList{Counter(1, 3), Counter(2, 3)} << QStringList{"f2"} << QList<int>{0, 1}
            << 2;
    }

    void runs() {
        QFETCH(bool, allRows);
        QFETCH(int, files);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, failing);
        QFETCH(QString, abortAt);
        QFETCH(QStringList, counters);
        QFETCH(QStringList, remaining);
        QFETCH(QList<int>, converted);
        QFETCH(int, reported);

        ListFiles(files);
        for (const int i : failing) {
            // Removed only after listing, so the row exists and the failure comes when the worker
            // tries to read the file.
            fs::remove(sources[static_cast<std::size_t>(i)]);
        }
        Select(selected);
        if (!abortAt.isEmpty()) {
            At(abortAt, [this] {
                // Both clicks fall into the same step, before the worker goes on. The second must
                // change nothing: it neither withdraws the request nor stops a further file.
                QTest::mouseClick(ProgressControls(*ui().m_progressDlg).m_btnAbort, Qt::LeftButton);
                QTest::mouseClick(ProgressControls(*ui().m_progressDlg).m_btnAbort, Qt::LeftButton);
            });
        }

        QVERIFY(RunWith(allRows ? ui().m_btnRunAll : ui().m_btnRun));

        QVERIFY(dlg->RunMode() ==
                (allRows ? hushtail::RunMode::kAll : hushtail::RunMode::kSelected));
        // The fetched column hides the member of the same name, so the recorded counters need
        // this->.
        QCOMPARE(this->counters, counters);
        QCOMPARE(RowNames(), remaining);
        ExpectConverted(converted);
        // The expected boxes in order: one for each failed file as the run reaches it, then the
        // completion message if the row expects one.
        QStringList messages;
        for (const int i : failing) {
            messages << PathText(sources[static_cast<std::size_t>(i)]) +
                            Utf8("を読み込めませんでした");
        }
        if (reported >= 0) {
            messages << Done(reported);
        }
        QCOMPARE(dialogs->InformTexts(), messages);
        if (reported >= 0) {
            QCOMPARE(dialogs->informs.back().caption, Utf8("処理完了"));
        }
        ExpectIdle();
    }

    void progressShowsTheFileAndTheBarWhileRunning() {
        ListFiles(2);
        bool shown = false;
        At(Counter(2, 2), [this, &shown] {
            const ProgressDlg& progress = *ui().m_progressDlg;
            // Gathered into one flag and verified after the run, because a failing QVERIFY inside
            // the lambda would leave only the lambda. The bar counts the file in progress, so it
            // already stands at 2 of 2 while the second is being converted.
            shown = progress.isVisible() && progress.isEnabled() &&
                    progress.windowTitle() == Utf8("実行中") &&
                    ProgressControls(progress).m_editCurrentFile->text() ==
                        PathText(sources[1]) + Utf8("を処理中") &&
                    ProgressControls(progress).m_progress->minimum() == 0 &&
                    ProgressControls(progress).m_progress->maximum() == 2 &&
                    ProgressControls(progress).m_progress->value() == 2 &&
                    !ui().m_btnBrowse->isEnabled() && !dlg->acceptDrops() &&
                    ui().m_listFiles->isEnabled();
        });
        QVERIFY(RunWith(ui().m_btnRunAll));
        QVERIFY(shown);
    }

    void declinedOverwriteKeepsTheRowAndTheEarlierCopy() {
        ListFiles(1);
        const dsftest::Bytes earlier = {'o', 'l', 'd'};
        // Put where the copy of f0 would go, so the run has to ask. The three bytes are no valid
        // DSF file, and any write to the path would show in the comparison below.
        dsftest::WriteFile(CopyOf(0), earlier);
        dialogs->answer = false;

        QVERIFY(RunWith(ui().m_btnRunAll));

        QCOMPARE(dialogs->questions.size(), std::size_t{1});
        QCOMPARE(dialogs->questions[0].text,
                 PathText(CopyOf(0)) + Utf8("は既に存在します。上書きしますか？"));
        QCOMPARE(dialogs->questions[0].caption, Utf8("上書き確認"));
        QCOMPARE(dialogs->questions[0].style, hushtail::AskStyle::kPlain);
        QCOMPARE(RowNames(), QStringList{"f0"});
        QVERIFY(dsftest::ReadFile(CopyOf(0)) == earlier);
        // Declining is not a failure: no error box appears, and the file is simply not counted.
        QCOMPARE(dialogs->InformTexts(), QStringList{Done(0)});
        ExpectIdle();
    }

    void selectedRunFollowsTheRowsSelectedAtItsStart() {
        ListFiles(4);
        Select({1, 3});
        // Moves the selection to f0 while f1 is in progress. The run must keep to f1 and f3 as
        // chosen at the click, although f3 slides from row 3 to row 2 once f1 leaves the list.
        At(Counter(1, 2), [this] { Select({0}); });

        QVERIFY(RunWith(ui().m_btnRun));

        QCOMPARE(RowNames(), (QStringList{"f0", "f2"}));
        ExpectConverted({1, 3});
    }

    void secondRunNeedsItsOwnClick() {
        ListFiles(3);
        QVERIFY(RunWith(ui().m_btnRunAll));
        QCOMPARE(ui().m_fileModel->rowCount(), 0);
        // ListFiles() numbers its files from f0 again and drops everything in sources. Without
        // clearing, the three old paths would be dropped too and index i would no longer mean file
        // fi.
        sources.clear();
        originals.clear();
        ListFiles(2);  // the same files again: their earlier copies are replaced
        dialogs->answer = true;
        Select({1});
        QVERIFY(RunWith(ui().m_btnRun));
        QCOMPARE(RowNames(), QStringList{"f0"});
    }

    // Everything the user can do between the click and the worker's start finds the window
    // busy already.
    void clicksAndDropsRightAfterTheStartChangeNothing() {
        ListFiles(3);
        const fs::path extra = dir->path() / "extra.dsf";
        dsftest::WriteFile(extra, dsftest::BuildDsf(dsftest::SampleData(kSampleBytes, 1)));
        QSignalSpy finished(dlg.get(), &CDSF_HushtailDlg::runFinished);

        QTest::mouseClick(ui().m_btnRunAll, Qt::LeftButton);
        QTest::mouseClick(ui().m_btnRunAll, Qt::LeftButton);
        QTest::mouseClick(ui().m_btnRun, Qt::LeftButton);
        QTest::mouseClick(ui().m_btnDeleteAll, Qt::LeftButton);
        QTest::mouseClick(ui().m_btnDelete, Qt::LeftButton);
        QTest::mouseClick(ui().m_btnBrowse, Qt::LeftButton);
        const bool dropped = Drop(dlg.get(), {extra});

        QVERIFY(finished.wait(kRunTimeoutMs));
        QVERIFY(!dropped);
        // ListFiles() left this empty, so an entry could come only from the click on the browse
        // button above.
        QVERIFY(dialogs->folderTitles.isEmpty());
        QVERIFY(!finished.wait(300));  // no second run follows
        QCOMPARE(finished.size(), 1);
        QVERIFY(dialogs->questions.empty());
        QCOMPARE(dialogs->InformTexts(), QStringList{Done(3)});
        ExpectConverted({0, 1, 2});
        ExpectIdle();
    }

    void closingDuringARun_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("close box") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("Enter") << 2;
    }

    void closingDuringARun() {
        QFETCH(int, way);
        ListFiles(3);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        bool stayedOpen = false;
        At(Counter(1, 3), [this, way, &stayedOpen] {
            if (way == 0) {
                dlg->close();
            } else {
                // The key is sent to the list, as when the user has just clicked a row, so it has
                // to pass through the list before the dialog can act on it.
                ui().m_listFiles->setFocus();
                QTest::keyClick(ui().m_listFiles, way == 1 ? Qt::Key_Escape : Qt::Key_Return);
            }
            // Noted within the step: the window may not vanish while a file is in progress. The
            // wish to close ends the run after that file, and only then is the window hidden.
            stayedOpen = dlg->isVisible();
        });

        QVERIFY(RunWith(ui().m_btnRunAll));

        QVERIFY(stayedOpen);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(RowNames(), (QStringList{"f1", "f2"}));
        ExpectConverted({0});
        // A run ended by closing the window gives no completion message, even though f0 was
        // converted.
        QVERIFY(dialogs->informs.empty());
        QVERIFY(!dlg->IsRunning());

        // Shown again, the window runs as usual and stays open afterwards.
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QVERIFY(RunWith(ui().m_btnRunAll));
        QVERIFY(dlg->isVisible());
        QCOMPARE(RowNames(), QStringList{});
        QCOMPARE(dialogs->InformTexts(), QStringList{Done(2)});
    }

    // The clicked button is switched off during the run, which moves the focus on to the
    // output folder field; when the run ends it comes back to the button.
    void focusReturnsToTheClickedButtonAfterARun() {
        ListFiles(2);
        dlg->show();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        ui().m_btnRunAll->setFocus();
        QVERIFY(RunWith(ui().m_btnRunAll));
        // The control that takes the focus when the window is active again.
        QCOMPARE(dlg->focusWidget(), ui().m_btnRunAll);
    }

    void destroyingTheWindowWaitsForTheRun() {
        ListFiles(3);
        // Put off to the event loop, since resetting here would destroy the window in the middle
        // of its own signal. The file in progress is still finished and the third is not begun,
        // which is why f0 and f1 have copies at the end.
        At(Counter(2, 3), [this] { QTimer::singleShot(0, [this] { dlg.reset(); }); });
        QTest::mouseClick(ui().m_btnRunAll, Qt::LeftButton);

        // The condition is tested only between passes of the event loop, so once it sees null the
        // destructor has returned and the files can be checked.
        QTRY_VERIFY_WITH_TIMEOUT(dlg == nullptr, kRunTimeoutMs);
        ExpectConverted({0, 1});
    }

    // The progress window during a run, as a picture: progress-window.png in
    // HUSHTAIL_SCREENSHOT_DIR.
    // What is drawn, not only what the controls hold: the bar two thirds full and the file
    // and the count written in their fields.
    void rendersTheProgressWindow() {
        ListFiles(3);
        QImage image;
        QRect bar;
        QList<QRect> fields;
        // The picture and the positions are taken during the step, because the window is hidden
        // again after the run. They are checked later, outside the lambda.
        At(Counter(2, 3), [this, &image, &bar, &fields] {
            const ProgressControls controls(*ui().m_progressDlg);
            image = ui().m_progressDlg->grab().toImage();
            bar = controls.m_progress->geometry();
            fields = {controls.m_editCurrentFile->geometry(), controls.m_editCount->geometry()};
        });
        QVERIFY(RunWith(ui().m_btnRunAll));
        const qreal ratio = image.devicePixelRatio();
        QCOMPARE(image.size(), QSize(383, 142) * ratio);
        // Takes positions in the window's own units and turns them into image pixels: at a ratio
        // of 2, the point (10, 20) is read at (20, 40).
        const auto pixel = [&image, ratio](double x, double y) {
            return image.pixel(QPoint(qRound(x * ratio), qRound(y * ratio)));
        };
        const double barMiddle = bar.y() + bar.height() / 2.0;
        // With 2 of 3 files the bar is filled to about 0.67 of its width, so 0.3 lies in the
        // filled part and 0.9 in the empty one. Equal colours there mean that the bar shows no
        // progress.
        QVERIFY2(pixel(bar.x() + bar.width() * 0.3, barMiddle) !=
                     pixel(bar.x() + bar.width() * 0.9, barMiddle),
                 "the bar is drawn empty or full");
        for (const QRect& field : fields) {
            QSet<QRgb> colours;
            // Walks along the middle of the field, 4 units in from each side to keep clear of the
            // frame. A blank field gives hardly more than its background, while text adds several
            // shades.
            for (int x = field.left() + 4; x < field.right() - 4; ++x) {
                colours.insert(pixel(x, field.y() + field.height() / 2.0));
            }
            QVERIFY2(colours.size() > 2, "a field is drawn without its text");
        }
        const QString folder = qEnvironmentVariable("HUSHTAIL_SCREENSHOT_DIR");
        // The picture is written only when the variable is set; the checks above run either way.
        if (!folder.isEmpty()) {
            QVERIFY(image.save(folder + "/progress-window.png"));
        }
    }

    void progressWindowIgnoresEnterEscapeAndItsCloseBox() {
        ProgressDlg& progress = *ui().m_progressDlg;
        progress.show();
        QVERIFY(QTest::qWaitForWindowExposed(&progress));
        // In an ordinary QDialog, Enter clicks the default button, and a focused button can become
        // that. With the focus here, Enter has its best chance of aborting the run by mistake.
        ProgressControls(progress).m_btnAbort->setFocus();
        QTest::keyClick(&progress, Qt::Key_Return);
        QTest::keyClick(&progress, Qt::Key_Escape);
        progress.close();
        QVERIFY(progress.isVisible());
        QVERIFY(progress.ContinueRequested());
        // Shows that the button still works and that the flag can change, so the check before it
        // means something.
        QTest::mouseClick(ProgressControls(progress).m_btnAbort, Qt::LeftButton);
        QVERIFY(!progress.ContinueRequested());
    }
};

// Created without a parent, so whoever calls this has to delete the object.
QObject* NewDlgRunTest() {
    return new DlgRunTest;
}

#include "dsf_hushtail_dlg_run_test.moc"
