// The main window through what a user does to it: drops, clicks, the system menu, resizing
// and closing; and what its templates and resources hold.
#include <algorithm>

#include "intake.h"
#include "main_layout.h"
#include "settings_store.h"
#include "window_fixture.h"
#include "window_menu.h"
#include "window_texts.h"

namespace wintest {
namespace {

using hushtail::texts::kColumnHeaders;
using hushtail::texts::kColumnWidths;

std::wstring Refusal(const fs::path& path) {
    return Wide(hushtail::texts::NotDsfText(dsf::PathText(path)));
}

std::vector<std::wstring> RowOf(const std::wstring& name, const std::wstring& rate, bool zeroFill,
                                const fs::path& path) {
    return {name, rate,
            Wide(zeroFill ? hushtail::texts::kVerdictPresent : hushtail::texts::kVerdictNone),
            Wide(hushtail::texts::kVerdictNone), path.wstring()};
}

TEST_F(WindowTest, ControlsComeFromTheTemplateInTabOrderWithTheCoresTexts) {
    EXPECT_EQ(ChildIds(Main()),
              (std::vector<int>{IDC_LIST_FILES, IDC_RUN_ALL, IDC_DELETE_ALL, IDC_RUN, IDC_DELETE,
                                IDC_BROWSE, IDC_OUTPUT_FOLDER, IDC_OUTPUT_LABEL}));
    const std::vector<std::pair<int, std::string_view>> texts = {
        {IDC_RUN_ALL, hushtail::texts::kRunAll},
        {IDC_DELETE_ALL, hushtail::texts::kDeleteAll},
        {IDC_RUN, hushtail::texts::kRun},
        {IDC_DELETE, hushtail::texts::kDelete},
        {IDC_BROWSE, hushtail::texts::kBrowse},
        {IDC_OUTPUT_LABEL, hushtail::texts::kOutputLabel},
        {IDC_OUTPUT_FOLDER, ""},
    };
    for (const auto& [id, text] : texts) {
        EXPECT_EQ(TextOf(Control(id)), Wide(text)) << id;
    }
    EXPECT_EQ(TextOf(Control(IDC_RUN_ALL)), L"全て実行");
    EXPECT_EQ(TextOf(Main()), Wide(hushtail::texts::kMainCaption));

    // No default button: Enter is the window's own (it closes it).
    for (const int id : {IDC_RUN_ALL, IDC_DELETE_ALL, IDC_RUN, IDC_DELETE, IDC_BROWSE}) {
        EXPECT_EQ(::GetWindowLongW(Control(id), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON) << id;
    }
    const LONG edit = ::GetWindowLongW(Control(IDC_OUTPUT_FOLDER), GWL_STYLE);
    EXPECT_TRUE((edit & ES_READONLY) != 0 && (edit & WS_TABSTOP) != 0);

    const LONG style = ::GetWindowLongW(Main(), GWL_STYLE);
    EXPECT_TRUE((style & WS_THICKFRAME) != 0 && (style & WS_SYSMENU) != 0);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    const LONG exStyle = ::GetWindowLongW(Main(), GWL_EXSTYLE);
    EXPECT_TRUE((exStyle & WS_EX_APPWINDOW) != 0 && (exStyle & WS_EX_ACCEPTFILES) != 0);
    EXPECT_TRUE(::IsWindowVisible(Main()));
    EXPECT_NE(::SendMessageW(Main(), WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(::SendMessageW(Main(), WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(WindowTest, ListIsAReportOfFiveLeftAlignedColumnsWithWholeRowsSelected) {
    const LONG style = ::GetWindowLongW(List(), GWL_STYLE);
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_NE(style & LVS_SHOWSELALWAYS, 0);
    EXPECT_NE(style & LVS_NOSORTHEADER, 0);
    EXPECT_EQ(style & LVS_SINGLESEL, 0);
    EXPECT_EQ(::SendMessageW(List(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);
    const HWND header = reinterpret_cast<HWND>(::SendMessageW(List(), LVM_GETHEADER, 0, 0));
    ASSERT_EQ(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 5);
    for (int column = 0; column < 5; ++column) {
        wchar_t text[64] = {};
        LVCOLUMNW layout{};
        layout.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        layout.pszText = text;
        layout.cchTextMax = 64;
        ASSERT_TRUE(::SendMessageW(List(), LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                                   reinterpret_cast<LPARAM>(&layout)));
        EXPECT_EQ(std::wstring(text), Wide(kColumnHeaders[static_cast<std::size_t>(column)]));
        EXPECT_EQ(layout.cx, kColumnWidths[static_cast<std::size_t>(column)]);
        EXPECT_EQ(layout.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
    }
}

// The progress and intake windows, owned by the main window and found by their captions.
TEST_F(WindowTest, ProgressAndIntakeWindowsAreMadeHiddenFromTheirTemplates) {
    for (const wchar_t* caption : {L"実行中", L"読み込み中"}) {
        const HWND shown = FindOwnedDialog(Main(), caption);
        ASSERT_NE(shown, nullptr) << caption;
        EXPECT_FALSE(::IsWindowVisible(shown)) << caption;
        EXPECT_FALSE(::IsWindowEnabled(shown)) << caption;
        EXPECT_EQ(ChildIds(shown), (std::vector<int>{IDC_ABORT, IDC_PROGRESS_BAR, IDC_PROCESSING,
                                                     IDC_PROGRESS_COUNTER}))
            << caption;
        EXPECT_EQ(TextOf(::GetDlgItem(shown, IDC_ABORT)), Wide(hushtail::texts::kAbort)) << caption;
    }
}

TEST_F(WindowTest, DroppedAlbumListsInNaturalNameOrderAfterTheItemsBeforeIt) {
    // Written in an order unlike the expected one, with sampling rates that tell rows apart.
    const fs::path single = WriteDsf("single.dsf", 0, 5644800);
    const fs::path t10 = WriteDsf("Album/Disc 10/track10.dsf", 20, 11289600);
    const fs::path t9 = WriteDsf("Album/Disc 10/track9.dsf", 0, 3072000);
    const fs::path d2 = WriteDsf("Album/Disc 2/track1.dsf", 20, 6144000);
    const fs::path top = WriteDsf("Album/10 Outro.dsf", 20, 2822400);
    const fs::path first = WriteDsf("Album/2 Intro.dsf", 0, 22579200);

    Drop(Main(), {single, dir.path() / "Album"});

    EXPECT_EQ(Rows(List()), (std::vector<std::vector<std::wstring>>{
                                RowOf(L"single", L"5644800", false, single),
                                RowOf(L"2 Intro", L"22579200", false, first),
                                RowOf(L"10 Outro", L"2822400", true, top),
                                RowOf(L"track1", L"6144000", true, d2),
                                RowOf(L"track9", L"3072000", false, t9),
                                RowOf(L"track10", L"11289600", true, t10),
                            }));
    EXPECT_TRUE(dialogs.informs.empty());
}

TEST_F(WindowTest, RefusedFileShowsItsMessageOwnedByTheWindow) {
    const fs::path notes = Write("notes.txt", {'h', 'i'});
    const fs::path track = WriteDsf("a.dsf");

    Drop(Main(), {notes, track});

    EXPECT_EQ(Names(), std::vector<std::wstring>{L"a"});
    ASSERT_EQ(dialogs.informs.size(), 1u);
    EXPECT_EQ(dialogs.informs[0].text, Refusal(notes));
    EXPECT_EQ(dialogs.informs[0].text, notes.wstring() + L"はDSFファイルではありません");
    EXPECT_EQ(dialogs.informs[0].caption, Wide(hushtail::texts::kNotDsfCaption));
    EXPECT_EQ(dialogs.informs[0].owner, Main());
}

// Windows names a file the same whatever the case of its letters.
TEST_F(WindowTest, FileAlreadyListedIsSkippedAlsoUnderAnotherCase) {
    const fs::path track = WriteDsf("Album/Track.dsf");
    const std::vector<fs::path> again = {
        track,
        dir.path() / "ALBUM" / "TRACK.dsf",
        dir.path() / "album" / "track.dsf",
        dir.path() / "Album",
    };
    Drop(Main(), {track});
    for (const fs::path& path : again) {
        Drop(Main(), {path});
        EXPECT_EQ(Names(), std::vector<std::wstring>{L"Track"}) << path;
    }
    EXPECT_TRUE(dialogs.informs.empty());
}

TEST_F(WindowTest, DeleteRemovesExactlyTheSelectedRowsAndDeleteAllTheRest) {
    std::vector<fs::path> tracks;
    for (const char* name : {"t0", "t1", "t2", "t3", "t4"}) {
        tracks.push_back(WriteDsf(std::string(name) + ".dsf"));
    }
    Drop(Main(), tracks);
    ASSERT_EQ(Names().size(), 5u);

    SelectRows(List(), {1, 3, 4});
    Click(IDC_DELETE);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"t0", L"t2"}));

    // The rows left behind still follow their files: deleting one of them leaves the other.
    SelectRows(List(), {0});
    Click(IDC_DELETE);
    EXPECT_EQ(Rows(List()),
              (std::vector<std::vector<std::wstring>>{RowOf(L"t2", L"2822400", true, tracks[2])}));

    Click(IDC_DELETE_ALL);
    EXPECT_TRUE(Rows(List()).empty());
    // Gone from the list means listed anew when dropped again.
    Drop(Main(), {tracks[1]});
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"t1"});
}

// Typing the first letters of a file name in the list selects its row, whatever their case.
TEST_F(WindowTest, TypingInTheListSelectsTheRowWhoseNameStartsSo) {
    Drop(Main(), {WriteDsf("alpha.dsf"), WriteDsf("Beta.dsf"), WriteDsf("bravo.dsf")});
    ::SendMessageW(Main(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(List()), TRUE);
    for (const wchar_t typed : {L'B', L'R'}) {
        ::SendMessageW(List(), WM_CHAR, typed, 1);  // a repeat count of 1, as typed
    }
    EXPECT_EQ(ListView_GetNextItem(List(), -1, LVNI_SELECTED), 2);
    EXPECT_EQ(ListView_GetNextItem(List(), 2, LVNI_SELECTED), -1);
}

TEST_F(WindowTest, NothingSelectedDeletesNothing) {
    Drop(Main(), {WriteDsf("a.dsf"), WriteDsf("b.dsf")});
    SelectRows(List(), {});
    Click(IDC_DELETE);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST_F(WindowTest, JapaneseNamesAreListedAndConverted) {
    const fs::path track = WriteDsf(fs::path(L"アルバム") / L"トラック01.dsf");
    const fs::path output = dir.path() / L"出力";
    dialogs.chosenFolder = output.wstring();
    Click(IDC_BROWSE);

    Drop(Main(), {dir.path() / L"アルバム"});
    ASSERT_EQ(
        Rows(List()),
        (std::vector<std::vector<std::wstring>>{RowOf(L"トラック01", L"2822400", true, track)}));
    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(dsftest::ReadFile(output / L"トラック01_Hushtail.dsf"), Converted(track));
    EXPECT_TRUE(Rows(List()).empty());
}

TEST_F(WindowTest, FilesNamedAtStartAreListedOnceTheWindowIsUp) {
    const fs::path a = WriteDsf("named/a.dsf");
    const fs::path b = WriteDsf("named/folder/b.dsf");
    FakeDialogs startDialogs;
    Open(startDialogs, {a, dir.path() / "named" / "folder"});
    EXPECT_TRUE(Rows(List()).empty());  // not before the window's first messages

    ASSERT_TRUE(PumpUntil([this] { return Rows(List()).size() == 2; }));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST_F(WindowTest, BrowseTakesTheChosenFolderAndCancelKeepsIt) {
    const std::wstring chosen = (dir.path() / L"出力先").wstring();
    dialogs.chosenFolder = chosen;
    Click(IDC_BROWSE);
    EXPECT_EQ(TextOf(Control(IDC_OUTPUT_FOLDER)), chosen);
    ASSERT_EQ(dialogs.folderRequests.size(), 1u);
    EXPECT_EQ(dialogs.folderRequests[0].caption, L"フォルダの選択");
    EXPECT_EQ(dialogs.folderRequests[0].owner, Main());

    dialogs.chosenFolder.reset();
    Click(IDC_BROWSE);
    EXPECT_EQ(TextOf(Control(IDC_OUTPUT_FOLDER)), chosen);

    // And the run writes there.
    const fs::path track = WriteDsf("a.dsf");
    Drop(Main(), {track});
    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(dsftest::ReadFile(fs::path(chosen) / "a_Hushtail.dsf"), Converted(track));
}

// Before any size change: the window opens with its controls where the layout table puts
// them for its first client size, not where the dialog template has them.
TEST_F(WindowTest, LayoutHoldsFromTheStart) {
    RECT client{};
    ::GetClientRect(Main(), &client);
    const RECT list = PlaceOf(Control(IDC_LIST_FILES));
    EXPECT_EQ(list.left, 0);
    EXPECT_EQ(list.top, 0);
    EXPECT_EQ(list.right, client.right);
    EXPECT_EQ(list.bottom, client.bottom - 60);
    const RECT browse = PlaceOf(Control(IDC_BROWSE));
    EXPECT_EQ(browse.left, client.right - 65);
    EXPECT_EQ(browse.top, client.bottom - 25);
}

TEST_F(WindowTest, LayoutFollowsTheClientSize) {
    RECT frame{0, 0, 500, 300};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongW(Main(), GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongW(Main(), GWL_EXSTYLE)));
    ::SetWindowPos(Main(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    ::GetClientRect(Main(), &client);
    ASSERT_EQ(client.right, 500);
    ASSERT_EQ(client.bottom, 300);

    const auto place = [this](int id) {
        const RECT rect = PlaceOf(Control(id));
        return hushtail::ControlRect{rect.left, rect.top, rect.right - rect.left,
                                     rect.bottom - rect.top};
    };
    EXPECT_EQ(place(IDC_LIST_FILES), (hushtail::ControlRect{0, 0, 500, 240}));
    EXPECT_EQ(place(IDC_RUN_ALL), (hushtail::ControlRect{160, 245, 80, 20}));
    EXPECT_EQ(place(IDC_BROWSE), (hushtail::ControlRect{435, 275, 60, 20}));
    const std::vector<std::pair<hushtail::MainControl, int>> ids = {
        {hushtail::MainControl::kList, IDC_LIST_FILES},
        {hushtail::MainControl::kDelete, IDC_DELETE},
        {hushtail::MainControl::kRun, IDC_RUN},
        {hushtail::MainControl::kDeleteAll, IDC_DELETE_ALL},
        {hushtail::MainControl::kRunAll, IDC_RUN_ALL},
        {hushtail::MainControl::kOutputLabel, IDC_OUTPUT_LABEL},
        {hushtail::MainControl::kOutputFolder, IDC_OUTPUT_FOLDER},
        {hushtail::MainControl::kBrowse, IDC_BROWSE},
    };
    for (const hushtail::PlacedControl& placed : hushtail::LayOutMainWindow(500, 300)) {
        const auto id = std::find_if(ids.begin(), ids.end(), [&](const auto& entry) {
            return entry.first == placed.control;
        });
        ASSERT_NE(id, ids.end());
        EXPECT_EQ(place(id->second), placed.rect) << id->second;
    }
}

// Enter and Escape as typed, and the window's close commands, when no run goes.
TEST_F(WindowTest, IdleWindowClosesOnEveryWayOfClosingIt) {
    struct Way {
        const char* name;
        std::function<void(HWND)> close;
    };
    const std::vector<Way> ways = {
        {"close box", [](HWND w) { ::SendMessageW(w, WM_CLOSE, 0, 0); }},
        {"system menu", [](HWND w) { ::SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"IDCANCEL", [](HWND w) { ::SendMessageW(w, WM_COMMAND, IDCANCEL, 0); }},
        {"IDOK", [](HWND w) { ::SendMessageW(w, WM_COMMAND, IDOK, 0); }},
        {"Escape typed",
         [](HWND w) {
             ::PostMessageW(::GetDlgItem(w, IDC_OUTPUT_FOLDER), WM_KEYDOWN, VK_ESCAPE, 0);
         }},
        {"Enter typed",
         [](HWND w) {
             ::PostMessageW(::GetDlgItem(w, IDC_OUTPUT_FOLDER), WM_KEYDOWN, VK_RETURN, 0);
         }},
    };
    for (const Way& way : ways) {
        FakeDialogs boxes;
        Open(boxes);
        const HWND main = Main();
        way.close(main);
        EXPECT_TRUE(PumpUntil([main] { return !::IsWindow(main); }, std::chrono::seconds(5)))
            << way.name;
    }
}

// The state bits of a system menu item: MF_CHECKED, MF_GRAYED and the like.
UINT MenuState(HWND window, UINT id) {
    return ::GetMenuState(::GetSystemMenu(window, FALSE), id, MF_BYCOMMAND);
}
bool Checked(HWND window, UINT id) {
    return (MenuState(window, id) & MF_CHECKED) != 0;
}
bool Greyed(HWND window, UINT id) {
    return (MenuState(window, id) & MF_GRAYED) != 0;
}

// The system menu's own items: a separator, the About item, the padding-only choice, the
// repair in place, the join and the picture's item; the choices off at first (as the fixture
// leaves them), the repair in place and the join greyed, and with no row selected the
// picture's item too.
TEST_F(WindowTest, SystemMenuEndsWithTheAboutItemTheThreeChoicesAndThePicture) {
    const HMENU menu = ::GetSystemMenu(Main(), FALSE);
    const int count = ::GetMenuItemCount(menu);
    ASSERT_GE(count, 6);
    EXPECT_EQ(::GetMenuState(menu, static_cast<UINT>(count - 6), MF_BYPOSITION) & MF_SEPARATOR,
              static_cast<UINT>(MF_SEPARATOR));
    const auto item = [menu](UINT id) {
        wchar_t text[128] = {};
        ::GetMenuStringW(menu, id, text, 128, MF_BYCOMMAND);
        return std::wstring(text);
    };
    EXPECT_EQ(::GetMenuItemID(menu, count - 5), static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(item(IDM_ABOUTBOX), Wide(hushtail::texts::kAboutItem));
    EXPECT_EQ(item(IDM_ABOUTBOX), L"バージョン情報 DSF_Hushtail(&A)...");
    EXPECT_EQ(::GetMenuItemID(menu, count - 4), static_cast<UINT>(IDM_PADDING_ONLY));
    EXPECT_EQ(item(IDM_PADDING_ONLY), Wide(hushtail::texts::kPaddingOnlyItem));
    EXPECT_EQ(::GetMenuItemID(menu, count - 3), static_cast<UINT>(IDM_IN_PLACE));
    EXPECT_EQ(item(IDM_IN_PLACE), Wide(hushtail::texts::kInPlaceItem));
    EXPECT_EQ(item(IDM_IN_PLACE), L"元のファイルを直接修復(&R)");
    EXPECT_EQ(::GetMenuItemID(menu, count - 2), static_cast<UINT>(IDM_GAPLESS));
    EXPECT_EQ(item(IDM_GAPLESS), Wide(hushtail::texts::kGaplessItem));
    EXPECT_EQ(item(IDM_GAPLESS), L"曲間をつなぐ（ギャップレス）(&G)");
    EXPECT_EQ(::GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_TAIL_PLOT));
    EXPECT_EQ(item(IDM_TAIL_PLOT), Wide(hushtail::texts::kTailPlotItem));
    EXPECT_EQ(item(IDM_TAIL_PLOT), L"末尾の波形を表示(&W)");

    // A system command's low four bits are the system's, and its own commands start at
    // 0xF000: an id of ours must stay clear of both.
    for (const UINT id :
         {IDM_ABOUTBOX, IDM_PADDING_ONLY, IDM_IN_PLACE, IDM_GAPLESS, IDM_TAIL_PLOT}) {
        EXPECT_EQ(id & 0xF, 0u) << id;
        EXPECT_LT(id, 0xF000u) << id;
    }
    EXPECT_TRUE(Greyed(Main(), IDM_TAIL_PLOT));
    EXPECT_FALSE(Checked(Main(), IDM_PADDING_ONLY));
    EXPECT_FALSE(Greyed(Main(), IDM_PADDING_ONLY));
    for (const UINT id : {IDM_IN_PLACE, IDM_GAPLESS}) {
        EXPECT_FALSE(Checked(Main(), id)) << id;
        EXPECT_TRUE(Greyed(Main(), id)) << id;
    }
}

// A choice that needs the padding-only mode: the repair in place, or the join.
struct DependentChoice {
    const char* label;
    UINT id;
    const wchar_t* value;  // its value in the registry, or where an earlier version kept it
    UINT other;            // the other such choice, which keeps its state
    bool remembered;       // the join is; the repair in place is off at every start
};

// The choice's value in the registry, 0xFFFF when there is none.
DWORD StoredChoice(const wchar_t* value) {
    DWORD stored = 0xFFFF;
    DWORD size = sizeof(stored);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\DSF Hushtail", value,
                                          RRF_RT_REG_DWORD, nullptr, &stored, &size);
    return status == ERROR_SUCCESS ? stored : 0xFFFFu;
}

class DependentChoiceTest : public WindowTest,
                            public ::testing::WithParamInterface<DependentChoice> {};

// The choice can be made only while the padding-only choice is on; its command does nothing
// while it is greyed. The join is remembered in the registry for the next window; the repair
// in place is off in every new window and never stored. (The fixture keeps the user's own
// values.)
TEST_P(DependentChoiceTest, NeedsPaddingOnlyAndIsRememberedOrNot) {
    const UINT id = GetParam().id;
    const bool remembered = GetParam().remembered;
    // What the registry holds for the choice after a window set it: 1 for on, 0 for off.
    const auto stored = [value = GetParam().value] { return StoredChoice(value); };
    const auto storedAs = [remembered](DWORD on) { return remembered ? on : 0xFFFFu; };

    ::SendMessageW(Main(), WM_SYSCOMMAND, id, 0);
    EXPECT_FALSE(Checked(Main(), id));
    EXPECT_EQ(stored(), storedAs(0));

    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_PADDING_ONLY, 0);
    EXPECT_TRUE(Checked(Main(), IDM_PADDING_ONLY));
    EXPECT_FALSE(Greyed(Main(), id));
    EXPECT_FALSE(Checked(Main(), id));
    ::SendMessageW(Main(), WM_SYSCOMMAND, id, 0);
    EXPECT_TRUE(Checked(Main(), id));
    EXPECT_FALSE(Checked(Main(), GetParam().other));
    EXPECT_EQ(stored(), storedAs(1));

    FakeDialogs second;
    Open(second);
    EXPECT_TRUE(Checked(Main(), IDM_PADDING_ONLY));
    EXPECT_EQ(Checked(Main(), id), remembered);
    EXPECT_FALSE(Checked(Main(), GetParam().other));
    EXPECT_FALSE(Greyed(Main(), id));
    if (!remembered) {
        ::SendMessageW(Main(), WM_SYSCOMMAND, id, 0);
        EXPECT_TRUE(Checked(Main(), id));
    }
    // Padding-only off greys the choice at once; it keeps its check for when it comes back,
    // and its command is passed over meanwhile.
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_PADDING_ONLY, 0);
    EXPECT_TRUE(Greyed(Main(), id));
    EXPECT_TRUE(Checked(Main(), id));
    ::SendMessageW(Main(), WM_SYSCOMMAND, id, 0);
    EXPECT_TRUE(Checked(Main(), id));
    EXPECT_EQ(stored(), storedAs(1));

    FakeDialogs third;
    Open(third);
    EXPECT_FALSE(Checked(Main(), IDM_PADDING_ONLY));
    EXPECT_TRUE(Greyed(Main(), id));
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_PADDING_ONLY, 0);
    EXPECT_FALSE(Greyed(Main(), id));
    EXPECT_EQ(Checked(Main(), id), remembered);
    if (remembered) {
        ::SendMessageW(Main(), WM_SYSCOMMAND, id, 0);
    }
    EXPECT_FALSE(Checked(Main(), id));
    EXPECT_EQ(stored(), storedAs(0));

    FakeDialogs fourth;
    Open(fourth);
    EXPECT_TRUE(Checked(Main(), IDM_PADDING_ONLY));
    EXPECT_FALSE(Checked(Main(), id));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, DependentChoiceTest,
    ::testing::Values(DependentChoice{"InPlace", IDM_IN_PLACE, L"InPlace", IDM_GAPLESS, false},
                      DependentChoice{"Gapless", IDM_GAPLESS, L"Gapless", IDM_IN_PLACE, true}),
    [](const ::testing::TestParamInfo<DependentChoice>& info) { return info.param.label; });

// A repair in place that an earlier version remembered in the registry is off when the window
// starts, and the value is gone; the other choices stay as they were.
TEST_F(WindowTest, AnEarlierRememberedRepairInPlaceIsOffAtTheStart) {
    const hushtail::win32::SettingsStore settings;
    settings.SetPaddingOnly(true);
    settings.SetGapless(true);
    const DWORD on = 1;
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, hushtail::win32::SettingsStore::kKey, L"InPlace",
                                REG_DWORD, &on, sizeof(on)),
              ERROR_SUCCESS);
    ASSERT_EQ(StoredChoice(L"InPlace"), 1u);

    FakeDialogs second;
    Open(second);

    EXPECT_TRUE(Checked(Main(), IDM_PADDING_ONLY));
    EXPECT_FALSE(Greyed(Main(), IDM_IN_PLACE));
    EXPECT_FALSE(Checked(Main(), IDM_IN_PLACE));
    EXPECT_TRUE(Checked(Main(), IDM_GAPLESS));
    EXPECT_EQ(StoredChoice(L"InPlace"), 0xFFFFu);
    EXPECT_EQ(StoredChoice(L"PaddingOnly"), 1u);
    EXPECT_EQ(StoredChoice(L"Gapless"), 1u);
}

// The menu on a window of its own, without an About item: runs repair in place, or join
// albums, only while the padding-only choice is checked with theirs.
TEST_F(WindowTest, WindowMenuRepairsInPlaceOrJoinsOnlyWithPaddingOnlyChecked) {
    const hushtail::win32::SettingsStore settings;
    settings.SetGapless(true);
    const HWND plain = ::CreateWindowExW(0, L"STATIC", L"plain", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                         100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    const int before = ::GetMenuItemCount(::GetSystemMenu(plain, FALSE));
    hushtail::win32::WindowMenu menu(plain, settings);
    menu.AppendItems(L"");
    const HMENU system = ::GetSystemMenu(plain, FALSE);
    ASSERT_EQ(::GetMenuItemCount(system), before + 5);
    EXPECT_EQ(::GetMenuState(system, static_cast<UINT>(before), MF_BYPOSITION) & MF_SEPARATOR,
              static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(::GetMenuItemID(system, before + 1), static_cast<UINT>(IDM_PADDING_ONLY));
    EXPECT_EQ(::GetMenuItemID(system, before + 2), static_cast<UINT>(IDM_IN_PLACE));
    EXPECT_EQ(::GetMenuItemID(system, before + 3), static_cast<UINT>(IDM_GAPLESS));
    EXPECT_EQ(::GetMenuItemID(system, before + 4), static_cast<UINT>(IDM_TAIL_PLOT));

    EXPECT_FALSE(menu.PaddingOnly());
    EXPECT_FALSE(Checked(plain, IDM_IN_PLACE));
    EXPECT_TRUE(Checked(plain, IDM_GAPLESS));
    EXPECT_FALSE(menu.InPlace());
    EXPECT_FALSE(menu.Gapless());
    // Greyed, the repair in place's command is passed over.
    menu.ToggleInPlace();
    EXPECT_FALSE(Checked(plain, IDM_IN_PLACE));
    menu.TogglePaddingOnly();
    EXPECT_FALSE(menu.InPlace());
    EXPECT_TRUE(menu.Gapless());
    menu.ToggleInPlace();
    EXPECT_TRUE(menu.InPlace());
    menu.ToggleInPlace();
    EXPECT_TRUE(menu.PaddingOnly());
    EXPECT_FALSE(menu.InPlace());
    EXPECT_TRUE(menu.Gapless());
    menu.ToggleGapless();
    EXPECT_FALSE(menu.Gapless());
    menu.ToggleInPlace();
    menu.ToggleGapless();
    EXPECT_TRUE(menu.InPlace());
    EXPECT_TRUE(menu.Gapless());
    menu.TogglePaddingOnly();
    EXPECT_FALSE(menu.InPlace());
    EXPECT_FALSE(menu.Gapless());
    ::DestroyWindow(plain);
}

// The About box over the main window, answered as a person would.
TEST_F(WindowTest, AboutItemShowsTheAboutBoxCentredOnTheWindow) {
    ::SetWindowPos(Main(), nullptr, 40, 30, 700, 500, SWP_NOZORDER);
    RECT main{};
    ::GetWindowRect(Main(), &main);

    BoxAnswerer answerer(Main(), {IDOK}, OwnDialogs());
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);  // returns when the box is gone

    // The answer is given before the box has gone.
    ASSERT_TRUE(PumpUntil([&] { return answerer.Done(); }, std::chrono::seconds(10)));
    const std::vector<BoxAnswerer::Box> boxes = answerer.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const BoxAnswerer::Box& about = boxes[0];
    EXPECT_EQ(about.caption, Wide(hushtail::texts::kAboutCaption));
    EXPECT_EQ(about.statics, (std::vector<std::wstring>{Wide(hushtail::texts::kAboutVersion),
                                                        Wide(hushtail::texts::kAboutNotice)}));
    EXPECT_TRUE(about.hasIcon);
    const auto centre = [](const RECT& r) {
        return std::pair((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    const auto [x, y] = centre(about.place);
    const auto [mainX, mainY] = centre(main);
    EXPECT_LE(std::abs(x - mainX), 1);
    EXPECT_LE(std::abs(y - mainY), 1);
    EXPECT_TRUE(::IsWindow(Main()));
}

}  // namespace
}  // namespace wintest
