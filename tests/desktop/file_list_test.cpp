// The file list's rows: what the window is told of each change, the ids runs follow rows by,
// the duplicate test, and texts that are always fit to draw.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_list.h"
#include "main_layout.h"

namespace {

using hushtail::FileList;

// Records the observer calls as text, in order.
class RecordingObserver : public hushtail::FileListObserver {
  public:
    void BeginInsertRows(int first, int last) override { Note("+", first, last); }
    void EndInsertRows() override { calls.push_back("+end"); }
    void BeginRemoveRows(int first, int last) override { Note("-", first, last); }
    void EndRemoveRows() override { calls.push_back("-end"); }
    void BeginReset() override { calls.push_back("reset"); }
    void EndReset() override { calls.push_back("reset-end"); }
    std::vector<std::string> calls;

  private:
    void Note(const char* what, int first, int last) {
        calls.push_back(what + std::to_string(first) + ".." + std::to_string(last));
    }
};

hushtail::ListedFile Info(const std::string& name) {
    return {"/m/" + name + ".dsf", name, "2822400", "有", "無し"};
}

FileList ListOf(int rows, hushtail::FileListObserver* observer = nullptr) {
    FileList list(observer);
    for (int i = 0; i < rows; ++i) {
        list.AppendRow(Info(std::string("r") + std::to_string(i)));
    }
    return list;
}

std::vector<std::string> Names(const FileList& list) {
    std::vector<std::string> names;
    for (int row = 0; row < list.Count(); ++row) {
        names.push_back(list.Text(row, 0));
    }
    return names;
}

// A row: the file's path as inspected, the verdicts as the window words them, and nothing for
// what the inspection did not reach.
TEST(ListedFileTest, AnInspectionsFactsBecomeTheRow) {
    dsf::Inspection accepted;
    accepted.path = dsf::PathFromText("/m/Album/01 曲.dsf");
    accepted.sampleRate = 5644800;
    accepted.zeroFill = true;
    accepted.id3Tag = false;
    const hushtail::ListedFile info = hushtail::ListedFileOf(accepted);
    EXPECT_EQ(info.fileName, "01 曲");
    EXPECT_EQ(info.sampleRate, "5644800");
    EXPECT_EQ(info.zeroFill, "有");
    EXPECT_EQ(info.id3Tag, "無し");
    EXPECT_EQ(info.path, accepted.path);

    dsf::Inspection refused;
    refused.path = dsf::PathFromText("/m/notes.txt");
    refused.rejection = dsf::RejectReason::kExtension;
    const hushtail::ListedFile none = hushtail::ListedFileOf(refused);
    EXPECT_EQ(none.fileName, "notes");
    EXPECT_EQ(none.sampleRate + none.zeroFill + none.id3Tag, "");
}

// A name that is not valid UTF-8 is shown with U+FFFD, and the row keeps the path: on Windows
// a lone surrogate, which has no narrow text at all.
TEST(ListedFileTest, ANameWithoutTextIsShownAndKeepsItsPath) {
    dsf::Inspection accepted;
#if defined(_WIN32)
    accepted.path = std::wstring(L"C:\\m\\caf\xD800.x.dsf");
#else
    accepted.path = "/m/caf\xFF.x.dsf";
#endif
    const hushtail::ListedFile file = hushtail::ListedFileOf(accepted);
    EXPECT_EQ(file.fileName, "caf\xEF\xBF\xBD.x");
    EXPECT_EQ(file.path, accepted.path);
}

TEST(FileListTest, RemovalsComeAsRunsOfAdjacentRowsFromTheBottomUp) {
    RecordingObserver observer;
    FileList list = ListOf(6, &observer);
    observer.calls.clear();
    list.RemoveRows({4, 1, 3, 0, 9, -2, 3});
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"-3..4", "-end", "-0..1", "-end"}));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"r2", "r5"}));
    EXPECT_FALSE(list.ContainsPath("/m/r3.dsf"));
    EXPECT_TRUE(list.ContainsPath("/m/r5.dsf"));
}

// A run names its rows by id: the id finds the row wherever removals move it, and finds
// nothing once the row has gone, even after the list has grown again.
TEST(FileListTest, IdsFollowRowsThroughRemovals) {
    FileList list = ListOf(5);
    const hushtail::RowId third = list.IdOf(2);
    const hushtail::RowId first = list.IdOf(0);
    list.RemoveRows({0, 1});
    EXPECT_EQ(list.RowOf(third), 0);
    EXPECT_EQ(list.RowOf(first), std::nullopt);
    list.AppendRow(Info("r0"));
    EXPECT_EQ(list.RowOf(first), std::nullopt);
    EXPECT_EQ(list.Text(*list.RowOf(list.IdOf(3)), 0), "r0");
    list.RemoveAll();
    EXPECT_EQ(list.RowOf(third), std::nullopt);
    EXPECT_EQ(list.Count(), 0);
}

TEST(FileListTest, CellsOutsideTheListAreEmpty) {
    const FileList list = ListOf(1);
    EXPECT_EQ(list.Text(0, 4), "/m/r0.dsf");
    EXPECT_EQ(list.Text(1, 0), "");
    EXPECT_EQ(list.Text(0, 5), "");
    EXPECT_EQ(list.Text(-1, 0), "");
}

// Windows names one file whatever the case of its path; elsewhere case makes another file.
TEST(FileListTest, DuplicatesAreJudgedAsTheFileSystemComparesNames) {
    FileList list;
    list.AppendRow(Info("Track"));
#if defined(_WIN32)
    const bool sameFile = true;
#else
    const bool sameFile = false;
#endif
    EXPECT_TRUE(list.ContainsPath("/m/Track.dsf"));
    EXPECT_EQ(list.ContainsPath("/M/TRACK.DSF"), sameFile);
    EXPECT_EQ(list.ContainsPath("/m/track.dsf"), sameFile);
    EXPECT_FALSE(list.ContainsPath("/m/Track2.dsf"));
}

TEST(FileListTest, TextsAreValidUtf8WhateverTheNameHolds) {
    struct Case {
        std::string narrow;
        std::string shown;
    };
    const std::string replacement = "\xEF\xBF\xBD";
    for (const Case& c : std::vector<Case>{
             {"plain", "plain"},
             {"有り.dsf", "有り.dsf"},
             {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},  // outside the BMP
             {"a\xFFz", "a" + replacement + "z"},
             {"\xC0\xAF", replacement + replacement},                    // overlong
             {"\xE0\x80\x80", replacement + replacement + replacement},  // overlong
             {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
             {"\xF4\x90\x80\x80",
              replacement + replacement + replacement + replacement},  // past U+10FFFF
             {"end\xE3\x81", "end" + replacement + replacement},       // cut short
             {"\xE3\x81z", replacement + replacement + "z"},           // broken
         }) {
        EXPECT_EQ(hushtail::ValidUtf8(c.narrow), c.shown) << c.narrow;
    }
}

// The path column shows the path as valid UTF-8, made of the path itself; the row keeps the
// path as it came, which is what every use of the row opens: a name that is not valid UTF-8
// (bytes on Linux, a lone surrogate on Windows) is never confused with the name its text
// shows. On Windows every path is UTF-16.
TEST(FileListTest, ThePathColumnIsValidUtf8AndTheRowKeepsThePath) {
    struct Case {
        std::filesystem::path path;
        std::string shown;
    };
#if defined(_WIN32)
    const std::vector<Case> cases = {
        {std::wstring(L"C:\\m\\caf\xD800.dsf"), "C:\\m\\caf\xEF\xBF\xBD.dsf"},
        {std::wstring(L"C:\\m\\caf\uFFFD.dsf"), "C:\\m\\caf\xEF\xBF\xBD.dsf"},
        {std::wstring(L"C:\\m\\caf\u00E9.dsf"), "C:\\m\\caf\xC3\xA9.dsf"},
    };
#else
    const std::vector<Case> cases = {
        {"/m/caf\xE9.dsf", "/m/caf\xEF\xBF\xBD.dsf"},
        {"/m/caf\xEF\xBF\xBD.dsf", "/m/caf\xEF\xBF\xBD.dsf"},
        {"/m/caf\xC3\xA9.dsf", "/m/caf\xC3\xA9.dsf"},
    };
#endif
    FileList list;
    for (const Case& c : cases) {
        hushtail::ListedFile file = Info("x");
        file.path = c.path;
        list.AppendRow(file);
    }
    ASSERT_EQ(list.Count(), static_cast<int>(cases.size()));
    for (int row = 0; row < list.Count(); ++row) {
        const Case& c = cases[static_cast<std::size_t>(row)];
        EXPECT_EQ(list.Text(row, hushtail::texts::kPathColumn), c.shown) << row;
        EXPECT_EQ(list.PathOf(row).native(), c.path.native()) << row;
        EXPECT_EQ(hushtail::ShownPath(c.path), c.shown) << row;
    }
    // The name that is not valid UTF-8 and the one its text shows are two files.
    list.RemoveRows({1});
    EXPECT_TRUE(list.ContainsPath(cases[0].path));
    EXPECT_FALSE(list.ContainsPath(cases[1].path));
}

// A batch of inspected files comes in as one insertion, passing over paths already listed
// and paths repeated within the batch.
TEST(FileListTest, ABatchIsOneInsertionOfTheFilesNotListedYet) {
    RecordingObserver observer;
    FileList list = ListOf(2, &observer);
    observer.calls.clear();
    const int added =
        list.AppendUnlisted({Info("r1"), Info("new1"), Info("new2"), Info("new1"), Info("r0")});
    EXPECT_EQ(added, 2);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"+2..3", "+end"}));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"r0", "r1", "new1", "new2"}));
    EXPECT_EQ(list.AppendUnlisted({Info("r0"), Info("new2")}), 0);
    EXPECT_EQ(observer.calls.size(), 2u);
}

TEST(MainLayoutTest, ControlsStandWhereTheTableSaysForAClientOf500By300) {
    using hushtail::ControlRect;
    using hushtail::MainControl;
    const auto placed = hushtail::LayOutMainWindow(500, 300);
    const std::vector<std::pair<MainControl, ControlRect>> expected = {
        {MainControl::kList, {0, 0, 500, 240}},
        {MainControl::kDelete, {415, 245, 80, 20}},
        {MainControl::kRun, {330, 245, 80, 20}},
        {MainControl::kDeleteAll, {245, 245, 80, 20}},
        {MainControl::kRunAll, {160, 245, 80, 20}},
        {MainControl::kOutputLabel, {150, 279, 80, 20}},
        {MainControl::kOutputFolder, {190, 275, 240, 20}},
        {MainControl::kBrowse, {435, 275, 60, 20}},
    };
    ASSERT_EQ(placed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(placed[i].control, expected[i].first) << i;
        EXPECT_EQ(placed[i].rect, expected[i].second) << i;
    }
}

}  // namespace
