// The main window through the events a user causes: drops, clicks, keys and resizing.
#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "dsf_hushtail_dlg.h"
#include "dsf_writer.h"
#include "file_list_model.h"
#include "qt_test_support.h"

using namespace hushtail::qt;

namespace fs = std::filesystem;

namespace {

// Builds the text expected for a drop with a single refusal. Where one drop has several, the box
// has a counted heading and a list of paths instead, which refusalsOfOneDropShareOneBox spells out
// itself.
QString Refusal(const fs::path& path) {
    return PathText(path) + Utf8("はDSFファイルではありません");
}

// Collects a row's texts over kColumnCount columns into one list, so a single QCOMPARE against
// five texts also fails when the number of columns changes.
QStringList Row(const CDSF_HushtailDlg& dlg, int row) {
    QStringList texts;
    for (int column = 0; column < FileListModel::kColumnCount; ++column) {
        texts << WindowControls(dlg).m_fileModel->Text(row, column);
    }
    return texts;
}

// Reads column 0 from the top row down, so comparing the result checks the number of rows and
// their order along with the names.
QStringList Names(const CDSF_HushtailDlg& dlg) {
    QStringList names;
    for (int row = 0; row < WindowControls(dlg).m_fileModel->rowCount(); ++row) {
        names << WindowControls(dlg).m_fileModel->Text(row, 0);
    }
    return names;
}

}  // namespace

// QtTest runs each private slot as a test, with init() before and cleanup() after it, and once per
// row where a slot of the same name ending in _data supplies rows. Folder, dialogs and window are
// therefore new each time, but QSettings is shared by the whole run, so tests that depend on a
// remembered choice remove its key themselves.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // Writes a file built by BuildDsf under the test's folder and returns its full path. A
    // zeroTail above 0 is what the tests expect to see as "有" in the third column, and id3 adds
    // the trailer behind the fourth.
    fs::path WriteDsf(const fs::path& relative, std::size_t zeroTail = 0,
                      std::uint32_t rate = 2822400, bool id3 = false) {
        dsftest::DsfFixture fixture;
        fixture.sampleRate = rate;
        fixture.sampleData = dsftest::SampleData(9000, zeroTail);
        if (id3) {
            fixture.trailer = dsftest::Id3Trailer();
        }
        return Write(relative, dsftest::BuildDsf(fixture));
    }

    // Creates the parent folders first, so a test can name a nested file directly. The path must
    // be relative: with an absolute one, the / operator would drop the temporary folder and the
    // file would land outside it.
    fs::path Write(const fs::path& relative, const dsftest::Bytes& bytes) {
        const fs::path path = dir->path() / relative;
        fs::create_directories(path.parent_path());
        dsftest::WriteFile(path, bytes);
        return path;
    }

    std::unique_ptr<dsftest::TempDir> dir;
    // Shared with the window, so the test can set the next chosen folder and read back the boxes
    // shown while the window holds the same object.
    std::shared_ptr<FakeDialogs> dialogs;
    std::unique_ptr<CDSF_HushtailDlg> dlg;
    // The window's controls, as the test finds them.
    WindowControls ui() const { return WindowControls(*dlg); }

  private slots:
    // The dialogs must exist before the window, whose constructor takes them. The window is not
    // shown here; tests that need real geometry or a picture show it themselves.
    void init() {
        dir = std::make_unique<dsftest::TempDir>();
        dialogs = std::make_shared<FakeDialogs>();
        dlg = std::make_unique<CDSF_HushtailDlg>(dialogs);
    }

    // The window goes before the folder, so no window is left that lists or reads files while they
    // are being removed. QtTest calls this after a failed test too.
    void cleanup() {
        dlg.reset();
        dir.reset();
    }

    // Rows must keep the order in which they were added, so neither a click on a header nor the
    // view itself may sort them. Selecting whole rows, several at a time, is what the delete test
    // builds on.
    void listHasTheFiveColumnsAndIsNeverSorted() {
        QHeaderView* header = ui().m_listFiles->header();
        const QStringList headers = {Utf8("ファイル名"), Utf8("サンプリングレート"),
                                     Utf8("ゼロフィル"), Utf8("ID3タグ"), Utf8("ファイルパス")};
        const QList<int> widths = {200, 100, 70, 70, 100};
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(
                ui().m_fileModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                headers[column]);
            QCOMPARE(header->sectionSize(column), widths[column]);
        }
        QVERIFY(!header->sectionsClickable());
        QVERIFY(!ui().m_listFiles->isSortingEnabled());
        QCOMPARE(ui().m_listFiles->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(ui().m_listFiles->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    // Only the last extension is cut from the shown name, so a.b.dsf becomes "a.b", and the
    // upper-case .DSF is accepted as well. The two files differ in rate, zero tail and tag, so
    // each column is seen with two values.
    void droppedFilesBecomeRowsOfFiveTexts() {
        const fs::path a = WriteDsf("Album/a.b.dsf", 20, 2822400, true);
        const fs::path b = WriteDsf("Album/b.DSF", 0, 5644800, false);

        QVERIFY(Drop(dlg.get(), {a, b}));

        QCOMPARE(ui().m_fileModel->rowCount(), 2);
        QCOMPARE(Row(*dlg, 0), (QStringList{"a.b", "2822400", Utf8("有"), Utf8("有"),
                                            QString::fromStdString(a.string())}));
        QCOMPARE(Row(*dlg, 1), (QStringList{"b", "5644800", Utf8("無し"), Utf8("無し"),
                                            QString::fromStdString(b.string())}));
        QVERIFY(dialogs->informs.empty());
    }

    void duplicateIsSkippedSilently() {
        const fs::path a = WriteDsf("Album/a.dsf", 20);

        QVERIFY(Drop(dlg.get(), {a}));
        // This drop meets the listed file twice, once by its own path and once through its folder.
        // Both are passed over without a new row or a box.
        QVERIFY(Drop(dlg.get(), {a, dir->path() / "Album"}));

        QCOMPARE(ui().m_fileModel->rowCount(), 1);
        QVERIFY(dialogs->informs.empty());
    }

    // The refusals of one drop share one box; a lone refusal keeps its own text.
    void refusalsOfOneDropShareOneBox() {
        const fs::path text = Write("notes.txt", {'h', 'i'});
        // The content is built like that of a.dsf, so it is the name that gets this file refused.
        const fs::path bak = WriteDsf("Album/x.dsf.bak", 20);
        WriteDsf("Album/a.dsf", 20);
        // Never reported: a file found inside a dropped folder is refused aloud only when its path
        // mentions .dsf, as x.dsf.bak does. A file dropped by itself, like notes.txt, is always
        // answered.
        Write("Album/cover.jpg", {1, 2, 3});

        // Two drops give two boxes. The first counts notes.txt and x.dsf.bak as 2 and lists them
        // in the order met, the dropped item before the folder's content; the second has one
        // refusal and uses the short text.
        QVERIFY(Drop(dlg.get(), {text, dir->path() / "Album"}));
        QVERIFY(Drop(dlg.get(), {text}));

        QCOMPARE(Names(*dlg), QStringList{"a"});
        QCOMPARE(dialogs->InformTexts(),
                 (QStringList{Utf8("次の2件のファイルはDSFファイルではありません。\n\n") +
                                  PathText(text) + "\n" + PathText(bak),
                              Refusal(text)}));
        for (const Shown& shown : dialogs->informs) {
            QCOMPARE(shown.caption, Utf8("DSFファイル読み込み失敗"));
        }
    }

    // The .dsf in the folder's name counts for everything below it, so sub/readme.txt is tried and
    // refused aloud, unlike cover.jpg in the test before.
    void folderWhosePathMentionsDsfMakesEveryFileACandidate() {
        WriteDsf("old.dsf files/a.dsf", 20);
        const fs::path readme = Write("old.dsf files/sub/readme.txt", {'x'});

        QVERIFY(Drop(dlg.get(), {dir->path() / "old.dsf files"}));

        QCOMPARE(Names(*dlg), QStringList{"a"});
        QCOMPARE(dialogs->informs.size(), std::size_t{1});
        QCOMPARE(dialogs->informs[0].text, Refusal(readme));
    }

    // A folder lists as a file manager shows it (natural name order, subfolders where they
    // fall), while the dropped items themselves keep the order they came in.
    void droppedAlbumListsInNaturalNameOrder() {
        struct Track {
            const char* relative;
            std::size_t zeroTail;
            std::uint32_t rate;
            bool id3;
        };
        // Written in an order unlike the expected one; each row's texts differ from its
        // neighbours', so a row that took another file's values would show.
        const std::vector<Track> written = {
            {"Album/zz.dsf", 0, 2822400, false},
            {"Album/Disc 10/track10.dsf", 20, 5644800, true},
            {"Album/10 Outro.dsf", 20, 2822400, true},
            {"Album/disc 3.dsf", 0, 3072000, false},
            {"Album/B track.dsf", 0, 11289600, true},
            {"Album/Disc 2/track1.dsf", 20, 6144000, false},
            {"Album/2 Intro.dsf", 0, 5644800, false},
            {"Album/a track.dsf", 20, 22579200, false},
            {"Album/01 Overture.dsf", 20, 3072000, true},
            {"0 bonus.dsf", 0, 6144000, true},
        };
        for (const Track& track : written) {
            WriteDsf(track.relative, track.zeroTail, track.rate, track.id3);
        }
        // Puts together the five texts of an expected row in column order; the full path is
        // derived from the relative one, so only the name and rate are written out twice.
        const auto row = [&](const char* name, const char* relative, const char* rate,
                             bool zeroFill, bool id3) {
            return QStringList{name, rate, zeroFill ? Utf8("有") : Utf8("無し"),
                               id3 ? Utf8("有") : Utf8("無し"), PathText(dir->path() / relative)};
        };
        // Digits compare as numbers, so 01, 2 and 10 come in that order, and letter case is
        // ignored, so "a track" precedes "B track". Folders are not grouped: the folder "Disc 2",
        // the file "disc 3" and the folder "Disc 10" follow one another by number. "0 bonus" would
        // sort first by name but stays last, because it was dropped after the album.
        const std::vector<QStringList> expected = {
            row("01 Overture", "Album/01 Overture.dsf", "3072000", true, true),
            row("2 Intro", "Album/2 Intro.dsf", "5644800", false, false),
            row("10 Outro", "Album/10 Outro.dsf", "2822400", true, true),
            row("a track", "Album/a track.dsf", "22579200", true, false),
            row("B track", "Album/B track.dsf", "11289600", false, true),
            row("track1", "Album/Disc 2/track1.dsf", "6144000", true, false),
            row("disc 3", "Album/disc 3.dsf", "3072000", false, false),
            row("track10", "Album/Disc 10/track10.dsf", "5644800", true, true),
            row("zz", "Album/zz.dsf", "2822400", false, false),
            row("0 bonus", "0 bonus.dsf", "6144000", false, true),
        };

        QVERIFY(Drop(dlg.get(), {dir->path() / "Album", dir->path() / "0 bonus.dsf"}));

        QCOMPARE(ui().m_fileModel->rowCount(), static_cast<int>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(Row(*dlg, static_cast<int>(i)), expected[i]);
        }
        QVERIFY(dialogs->informs.empty());
    }

    void dropOfASymlinkCycleEnds() {
        WriteDsf("m/sub/a.dsf", 20);
        // The target is resolved from the link's own folder, m/sub, so up leads back to m. A walk
        // that followed it without a check would go on through m/sub/up/sub/up and so on; the test
        // wants the walk to end with a.dsf listed once.
        fs::create_directory_symlink("..", dir->path() / "m/sub/up");

        QVERIFY(Drop(dlg.get(), {dir->path() / "m"}));

        QCOMPARE(Names(*dlg), QStringList{"a"});
    }

    void awkwardNamesKeepTheirBytes_data() {
        QTest::addColumn<QByteArray>("relative");
        QTest::addColumn<QString>("shownName");
        // A lone 0xE9 byte is not valid UTF-8, so the name is shown with the replacement character
        // U+FFFD while the path must still hold the original byte.
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9.dsf") << QString::fromUtf8("caf\uFFFD");
        QTest::newRow("newline") << QByteArray("two\nlines.dsf") << QString("two\nlines");
        QTest::newRow("quotes") << QByteArray("say \"it's\".dsf") << QString("say \"it's\"");
        QTest::newRow("leading dash") << QByteArray("-rf.dsf") << QString("-rf");
        // Three folder names of 200 bytes, their slashes and the 8 bytes of long.dsf make 611
        // bytes, before the temporary folder is added. Each single name stays below the 255 bytes
        // that common Linux file systems allow.
        const QByteArray deep = QByteArray("d").repeated(200) + "/" +
                                QByteArray("e").repeated(200) + "/" +
                                QByteArray("f").repeated(200) + "/long.dsf";
        QTest::newRow("path over 600 bytes") << deep << QString("long");
    }

    // The shown text may lose information, so the stored path is compared separately: PathOf must
    // give back exactly the file that was written, or it could not be opened later.
    void awkwardNamesKeepTheirBytes() {
        QFETCH(QByteArray, relative);
        QFETCH(QString, shownName);
        const fs::path file = WriteDsf(relative.toStdString(), 20);

        QVERIFY(Drop(dlg.get(), {file}));

        QCOMPARE(ui().m_fileModel->rowCount(), 1);
        QCOMPARE(ui().m_fileModel->PathOf(0), file);
        QCOMPARE(ui().m_fileModel->Text(0, 0), shownName);
        QVERIFY(dialogs->informs.empty());
    }

    void deleteRemovesExactlyTheSelectedRows() {
        std::vector<fs::path> files;
        for (const char* name : {"r0", "r1", "r2", "r3", "r4"}) {
            files.push_back(WriteDsf(fs::path("m") / (std::string(name) + ".dsf"), 1));
        }
        QVERIFY(Drop(dlg.get(), files));
        QCOMPARE(ui().m_fileModel->rowCount(), 5);

        // Select without Clear adds to the selection, so after the loop rows 1, 3 and 4 are
        // selected together. The gap and the adjacent pair matter: removing row 1 first would move
        // the others up by one, and stale numbers would then take the wrong rows.
        for (const int row : {1, 3, 4}) {
            ui().m_listFiles->selectionModel()->select(
                ui().m_fileModel->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QTest::mouseClick(ui().m_btnDelete, Qt::LeftButton);

        QCOMPARE(Names(*dlg), (QStringList{"r0", "r2"}));
        // A deleted file can be added again.
        QVERIFY(Drop(dlg.get(), {files[3]}));
        // The file comes back at the end, not in its old place between r2 and r4's former row. Its
        // path must have been forgotten along with the row, or it would be skipped as a duplicate.
        QCOMPARE(Names(*dlg), (QStringList{"r0", "r2", "r3"}));
    }

    // Numbers that name no row are passed over; the rows next to them still go.
    void removeRowsKeepsGoingPastNumbersThatNameNoRow() {
        // Works on a model of its own, without a window, because a selection in the view could not
        // supply row numbers that do not exist.
        FileListModel model;
        for (const char* name : {"r0", "r1", "r2"}) {
            hushtail::ListedFile info;
            info.path = std::string("/m/") + name + ".dsf";
            info.fileName = name;
            model.List().AppendRow(info);
        }
        // With three rows, 3, -1 and 7 name nothing, while 2 and 1 are removed and r0 stays. The
        // unusable 3 comes first, so stopping at it would leave all three rows.
        model.RemoveRows({3, 2, 1, -1, 7});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.Text(0, 0), QString("r0"));
        // The lookup by path must follow the rows: the removed path is gone from it and the
        // remaining one is still found.
        QVERIFY(!model.List().ContainsPath("/m/r1.dsf"));
        QVERIFY(model.List().ContainsPath("/m/r0.dsf"));
    }

    // No row is selected by the test, so the button has to work without a selection.
    void deleteAllEmptiesTheList() {
        QVERIFY(Drop(dlg.get(), {WriteDsf("m/a.dsf", 1), WriteDsf("m/b.dsf", 1)}));
        QTest::mouseClick(ui().m_btnDeleteAll, Qt::LeftButton);
        QCOMPARE(ui().m_fileModel->rowCount(), 0);
    }

    // With the Japanese font the set-up installs, at the window's 9 points, every header
    // text fits its column. The one exception is サンプリングレート: nine full-width
    // characters are wider than the 100 pixels the layout gives its column at any legible
    // size.
    void headerTextsFitTheirColumns() {
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        // The widths checked below hold for this size only, so a different font size should fail
        // here first, with a clear cause.
        QCOMPARE(dlg->font().pointSize(), 9);
        const QHeaderView* header = ui().m_listFiles->header();
        const QFontMetrics metrics(header->font());
        // The style's header margin is kept on both sides of the text, hence twice.
        const int margins =
            2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (const int column : {0, 2, 3, 4}) {
            const QString text =
                ui().m_fileModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            QVERIFY2(metrics.horizontalAdvance(text) + margins <= header->sectionSize(column),
                     qPrintable(text));
        }
    }

    void layoutFollowsTheClientSize() {
        // A visible widget gets its resize event at once, while a hidden one gets it only before
        // it is shown. Without this the geometry read straight after resize() could be the old
        // one.
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        dlg->resize(500, 300);
        QCOMPARE(ui().m_listFiles->geometry(), QRect(0, 0, 500, 240));
        // The buttons are placed from the right edge with gaps of 5: 500 - 5 - 80 = 415, then 85
        // less for each next one, giving 330, 245 and 160. Vertically all hangs on the bottom
        // edge: the list ends at 300 - 60 = 240, the buttons start at 300 - 55 = 245 and the
        // output row at 300 - 25 = 275.
        QCOMPARE(ui().m_btnDelete->geometry(), QRect(415, 245, 80, 20));
        QCOMPARE(ui().m_btnRun->geometry(), QRect(330, 245, 80, 20));
        QCOMPARE(ui().m_btnDeleteAll->geometry(), QRect(245, 245, 80, 20));
        QCOMPARE(ui().m_btnRunAll->geometry(), QRect(160, 245, 80, 20));
        QCOMPARE(ui().m_staticOutput->geometry(), QRect(150, 279, 80, 20));
        QCOMPARE(ui().m_editOutput->geometry(), QRect(190, 275, 240, 20));
        QCOMPARE(ui().m_btnBrowse->geometry(), QRect(435, 275, 60, 20));
    }

    void browseSetsTheFolderAndCancelKeepsIt() {
        dialogs->chosenFolder = "/music/out";
        QTest::mouseClick(ui().m_btnBrowse, Qt::LeftButton);
        QCOMPARE(dlg->OutputFolder(), QString("/music/out"));
        QCOMPARE(ui().m_editOutput->text(), QString("/music/out"));
        QVERIFY(ui().m_editOutput->isReadOnly());

        // An empty folder stands for a cancelled dialog. The earlier choice must survive in both
        // the window's value and the text field, and the two titles below show that the dialog was
        // really asked for each time.
        dialogs->chosenFolder.clear();
        QTest::mouseClick(ui().m_btnBrowse, Qt::LeftButton);
        QCOMPARE(dlg->OutputFolder(), QString("/music/out"));
        QCOMPARE(ui().m_editOutput->text(), QString("/music/out"));
        QCOMPARE(dialogs->folderTitles,
                 (QStringList{Utf8("フォルダの選択"), Utf8("フォルダの選択")}));
    }

    void aboutItemFollowsASeparatorAndAsksForTheAboutBox() {
        QVERIFY(ui().aboutAction != nullptr);
        QCOMPARE(ui().aboutAction->text(), Utf8("バージョン情報 DSF_Hushtail(&A)..."));
        // Fixes the menu's order: the three conversion choices, the tail plot, the separator, then
        // the about item. An added entry changes the count and fails here before any index is
        // used.
        const QList<QAction*> actions = ui().m_systemMenu->actions();
        QCOMPARE(actions.size(), 6);
        QCOMPARE(actions[0], ui().paddingOnlyAction);
        QCOMPARE(actions[1], ui().inPlaceAction);
        QCOMPARE(actions[2], ui().gaplessAction);
        QCOMPARE(actions[3], ui().m_systemMenu->findChild<QAction*>("tailPlotAction"));
        QVERIFY(actions[4]->isSeparator());
        QCOMPARE(actions[5], ui().aboutAction);

        // The spy records only what is emitted after it is made, so it must come before the
        // trigger. The window just sends the signal; opening the box is left to whoever is
        // connected.
        QSignalSpy spy(dlg.get(), &CDSF_HushtailDlg::aboutRequested);
        ui().aboutAction->trigger();
        QCOMPARE(spy.count(), 1);
    }

    // Off at first; the choice survives the window and the program (QSettings).
    void paddingOnlyChoiceIsOffAtFirstAndRemembered() {
        // An earlier test may have left a value in the shared settings, and the default shows only
        // when the key is absent.
        QSettings().remove("convert/paddingOnly");
        {
            CDSF_HushtailDlg first(dialogs);
            QVERIFY(WindowControls(first).paddingOnlyAction->isCheckable());
            QVERIFY(!WindowControls(first).paddingOnlyAction->isChecked());
            QCOMPARE(WindowControls(first).paddingOnlyAction->text(),
                     Utf8("各チャンネルのパディングのみ変換(&P)"));
            WindowControls(first).paddingOnlyAction->trigger();
            QVERIFY(WindowControls(first).paddingOnlyAction->isChecked());
        }
        QSettings().sync();
        {
            CDSF_HushtailDlg second(dialogs);
            QVERIFY(WindowControls(second).paddingOnlyAction->isChecked());
            // Switches the choice off again, so the third window proves that off is remembered
            // just like on, and later tests do not inherit an active choice.
            WindowControls(second).paddingOnlyAction->trigger();
        }
        CDSF_HushtailDlg third(dialogs);
        QVERIFY(!WindowControls(third).paddingOnlyAction->isChecked());
    }

    // The repair in place and the join are each off at first and can be chosen only while the
    // padding-only choice is on. The join is remembered on its own; the repair in place is off
    // again in the next window, as nothing in the window shows it but the menu.
    void choiceNeedsPaddingOnly_data() {
        // "item" is the action under test and "other" the one that must stay unchecked throughout;
        // "remembered" tells whether the item's state is expected in the settings and in the next
        // window.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("repair in place")
            << "inPlaceAction"
            << "gaplessAction"
            << "convert/inPlace" << Utf8("元のファイルを直接修復(&R)") << false;
        QTest::newRow("gapless") << "gaplessAction"
                                 << "inPlaceAction"
                                 << "convert/gapless" << Utf8("曲間をつなぐ（ギャップレス）(&G)")
                                 << true;
    }

    void choiceNeedsPaddingOnly() {
        QFETCH(QString, item);
        QFETCH(QString, other);
        QFETCH(QString, setting);
        QFETCH(QString, text);
        QFETCH(bool, remembered);
        for (const char* key : {"convert/paddingOnly", "convert/inPlace", "convert/gapless"}) {
            QSettings().remove(key);
        }
        // Finds an action by its object name in the given window's menu, so the same steps serve
        // both data rows.
        const auto action = [](const CDSF_HushtailDlg& window, const QString& name) {
            return WindowControls::Find<QAction>(*WindowControls(window).m_systemMenu,
                                                 name.toLatin1().constData());
        };
        {
            CDSF_HushtailDlg first(dialogs);
            QCOMPARE(action(first, item)->text(), text);
            QVERIFY(action(first, item)->isCheckable());
            QVERIFY(!action(first, item)->isChecked());
            QVERIFY(!action(first, item)->isEnabled());
            WindowControls(first).paddingOnlyAction->trigger();
            QVERIFY(action(first, item)->isEnabled());
            action(first, item)->trigger();
            QVERIFY(action(first, item)->isChecked());
            QVERIFY(!action(first, other)->isChecked());
        }
        QSettings().sync();
        {
            // Padding-only was left on by the first window, so the item can be chosen from the
            // start; whether it is also checked depends on the data row.
            CDSF_HushtailDlg second(dialogs);
            QCOMPARE(action(second, item)->isChecked(), remembered);
            QVERIFY(action(second, item)->isEnabled());
            QVERIFY(!action(second, other)->isChecked());
            // Brings both data rows to the same state, as the repair in place has just started
            // unchecked. Turning padding-only off then disables the item but keeps its check mark.
            action(second, item)->setChecked(true);
            WindowControls(second).paddingOnlyAction->trigger();
            QVERIFY(!action(second, item)->isEnabled());
            QVERIFY(action(second, item)->isChecked());
        }
        CDSF_HushtailDlg third(dialogs);
        QVERIFY(!action(third, item)->isEnabled());
        // The item was on when the second window closed, in both rows. The join is therefore
        // stored as true, although padding-only is off, while the repair in place must not leave
        // even a key behind.
        QCOMPARE(QSettings().contains(setting), remembered);
        QCOMPARE(QSettings().value(setting).toBool(), remembered);
        QSettings().remove(setting);
    }

    // A repair in place that an earlier version remembered is off when the window starts, and
    // what it stored is gone; the other choices stay as they were.
    void anEarlierRememberedRepairInPlaceIsOffAtTheStart() {
        // Writes the settings directly, since the window itself does not store the repair in
        // place. Padding-only is on as well, so the item is enabled and its missing check mark
        // cannot be put down to a disabled item.
        QSettings().setValue("convert/paddingOnly", true);
        QSettings().setValue("convert/inPlace", true);
        QSettings().setValue("convert/gapless", true);
        QSettings().sync();
        {
            CDSF_HushtailDlg window(dialogs);
            QVERIFY(WindowControls(window).paddingOnlyAction->isChecked());
            QVERIFY(WindowControls(window).inPlaceAction->isEnabled());
            QVERIFY(!WindowControls(window).inPlaceAction->isChecked());
            QVERIFY(WindowControls(window).gaplessAction->isChecked());
        }
        QVERIFY(!QSettings().contains("convert/inPlace"));
        QCOMPARE(QSettings().value("convert/paddingOnly").toBool(), true);
        QCOMPARE(QSettings().value("convert/gapless").toBool(), true);
        // Both keys were left on, and later tests share these settings.
        for (const char* key : {"convert/paddingOnly", "convert/gapless"}) {
            QSettings().remove(key);
        }
    }

    void enterOnTheListAndEscapeCloseTheWindow() {
        // Each key closes its window, so each needs a new one. The key goes to the list while it
        // has the focus, which shows that the list does not keep Return or Escape for itself.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            CDSF_HushtailDlg window(dialogs);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            WindowControls(window).m_listFiles->setFocus();
            QTest::keyClick(WindowControls(window).m_listFiles, key);
            QVERIFY(!window.isVisible());
        }
    }

    void relativePathsAreAddedAsFullPaths() {
        WriteDsf("Album/a.dsf", 1);
        dsftest::CurrentDir here(dir->path() / "Album");

        // Both spellings name the same file, so they must become one full path before the
        // duplicate check, leaving a single row. The items are taken in after the call returns,
        // hence the wait before the rows are read.
        dlg->AddDroppedItems({"a.dsf", "./a.dsf"});
        QVERIFY(WaitForIntake(dlg.get()));

        QCOMPARE(ui().m_fileModel->rowCount(), 1);
        // Built from the current folder rather than from dir, because the system reports that
        // folder with symbolic links resolved and dir's own path may contain some.
        QCOMPARE(ui().m_fileModel->Text(0, 4),
                 QString::fromStdString((fs::current_path() / "a.dsf").string()));
    }

    // The window with a few rows, as a picture: main-window.png in HUSHTAIL_SCREENSHOT_DIR.
    void rendersWithRows() {
        QVERIFY(Drop(dlg.get(),
                     {WriteDsf("Live/t1.dsf", 300, 2822400, true),
                      WriteDsf("Live/t2.dsf", 0, 5644800), WriteDsf("Live/t3.dsf", 8, 11289600)}));
        dialogs->chosenFolder = "/home/user/Music/Hushtail";
        QTest::mouseClick(ui().m_btnBrowse, Qt::LeftButton);
        ui().m_listFiles->selectionModel()->select(
            ui().m_fileModel->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));

        const QImage image = dlg->grab().toImage();
        // grab() delivers device pixels, so the expected 480 by 350 is scaled: at a ratio of 2 the
        // picture measures 960 by 700.
        QCOMPARE(image.size(), QSize(480, 350) * image.devicePixelRatio());
        const QString folder = qEnvironmentVariable("HUSHTAIL_SCREENSHOT_DIR");
        // With the variable unset the text is empty and no file is written; the size check above
        // runs either way.
        if (!folder.isEmpty()) {
            QVERIFY(image.save(folder + "/main-window.png"));
        }
    }
};

// The class is known only in this source file, so main() creates it through this function. The
// caller owns the object, and main() holds it in a unique_ptr.
QObject* NewMainWindowTest() {
    return new MainWindowTest;
}

#include "main_window_test.moc"
