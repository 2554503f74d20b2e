// The main window while a drop is taken in: the intake window with its count and 中止, drops
// that wait their turn, run buttons that wait for the end, one box for a drop's refusals,
// and closing meanwhile.
#include <algorithm>
#include <functional>
#include <string>

#include "window_fixture.h"

namespace wintest {
namespace {

class IntakeTest : public WindowTest {
  protected:
    // count small tracks in dir/name, t1.dsf to t<count>.dsf.
    fs::path WriteAlbum(const std::string& name, int count) {
        const fs::path folder = (dir.path() / name).make_preferred();
        fs::create_directories(folder);
        const dsftest::Bytes track = dsftest::BuildDsf(dsftest::SampleData(64, 8));
        for (int i = 1; i <= count; ++i) {
            dsftest::WriteFile(folder / Track(i), track);
        }
        return folder;
    }
    static std::string Track(int i) {
        std::string name = "t";
        name += std::to_string(i);
        return name + ".dsf";
    }
    int RowCount() const {
        return static_cast<int>(::SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0));
    }
    // Pumps until the first rows of an intake are in.
    bool FirstRowsIn() const {
        return PumpUntil([this] { return RowCount() > 0; });
    }
    std::wstring Reading() const { return TextOf(::GetDlgItem(Intake(), IDC_PROCESSING)); }
    std::wstring Found() const { return TextOf(::GetDlgItem(Intake(), IDC_PROGRESS_COUNTER)); }
    bool Enabled(int id) const { return ::IsWindowEnabled(Control(id)) != FALSE; }
};

// Whether window comes before other in the z-order, nearer the top.
bool Above(HWND window, HWND other) {
    for (HWND next = ::GetWindow(window, GW_HWNDNEXT); next != nullptr;
         next = ::GetWindow(next, GW_HWNDNEXT)) {
        if (next == other) {
            return true;
        }
    }
    return false;
}

std::wstring FoundText(int found) {
    return std::to_wstring(found) + L"件のファイルが見つかりました";
}

// A tick takes in a few hundred rows at most, so a drop of 3000 tracks is still being taken
// in after its first rows: meanwhile the intake window shows the candidate taken in last and
// the count, and at the end it has counted every candidate, the refused one too.
TEST_F(IntakeTest, IntakeWindowCountsTheCandidatesWhileShownAndHidesAtTheEnd) {
    const fs::path album = WriteAlbum("Album", 3000);
    const fs::path notes = Write("notes.txt", {'n', 'o'});

    DropOnly(Main(), {album, notes});
    const HWND intake = Intake();
    ASSERT_NE(intake, nullptr);
    EXPECT_TRUE(::IsWindowVisible(intake));
    EXPECT_TRUE(::IsWindowEnabled(intake));
    EXPECT_EQ(TextOf(intake), L"読み込み中");
    EXPECT_NE(::GetWindowLongW(::GetDlgItem(intake, IDC_PROGRESS_BAR), GWL_STYLE) & PBS_MARQUEE, 0);
    EXPECT_TRUE(window->IsTakingIn());
    // Wine may restack the owned window a moment after showing it, on the X server's word.
    EXPECT_TRUE(PumpUntil([&] { return Above(intake, Main()); }, std::chrono::seconds(5)));
    EXPECT_EQ(::GetActiveWindow(), Main());

    // The count shown is of files already taken in, beside the file taken in last; the
    // list's rows follow them.
    ASSERT_TRUE(PumpUntil([this] { return !Found().empty(); }));
    ASSERT_TRUE(window->IsTakingIn());
    const int shown = std::stoi(Found());
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 3000);
    EXPECT_EQ(Found(), FoundText(shown));
    EXPECT_EQ(Reading(), (album / Track(shown)).wstring() + L"を読み込み中");
    ASSERT_TRUE(FirstRowsIn());
    EXPECT_TRUE(::IsWindowVisible(intake));

    ASSERT_TRUE(WaitForIntake(Main()));
    EXPECT_FALSE(window->IsTakingIn());
    EXPECT_FALSE(::IsWindowVisible(intake));
    EXPECT_FALSE(::IsWindowEnabled(intake));
    EXPECT_EQ(RowCount(), 3000);
    EXPECT_EQ(Found(), FoundText(3001));
    EXPECT_EQ(Reading(), notes.wstring() + L"を読み込み中");
    EXPECT_EQ(dialogs.InformTexts(),
              std::vector<std::wstring>{notes.wstring() + L"はDSFファイルではありません"});

    // The next intake starts with texts of its own.
    DropOnly(Main(), {WriteAlbum("Next", 600)});
    EXPECT_TRUE(::IsWindowVisible(intake));
    EXPECT_EQ(Found(), L"");
    ASSERT_TRUE(WaitForIntake(Main()));
    EXPECT_EQ(Found(), FoundText(600));
}

// Enter, Escape and the close box of the intake window do nothing; 中止 ends the intake at
// once: no more rows come, the drop waiting after it is dropped too, and the window is as
// before.
TEST_F(IntakeTest, AbortEndsTheIntakeAndTheDropWaiting) {
    const fs::path album = WriteAlbum("Album", 3000);
    const fs::path late = WriteDsf("late.dsf");
    DropOnly(Main(), {album});
    DropOnly(Main(), {late});
    ASSERT_TRUE(FirstRowsIn());
    ASSERT_TRUE(window->IsTakingIn());
    ::SendMessageW(Intake(), WM_COMMAND, IDOK, 0);
    ::SendMessageW(Intake(), WM_COMMAND, IDCANCEL, 0);
    ::SendMessageW(Intake(), WM_CLOSE, 0, 0);
    ::SendMessageW(Intake(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(window->IsTakingIn());
    EXPECT_TRUE(::IsWindowVisible(Intake()));

    ::SendMessageW(::GetDlgItem(Intake(), IDC_ABORT), BM_CLICK, 0, 0);

    EXPECT_FALSE(window->IsTakingIn());
    EXPECT_FALSE(::IsWindowVisible(Intake()));
    EXPECT_TRUE(Enabled(IDC_RUN_ALL) && Enabled(IDC_RUN));
    const int listed = RowCount();
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(RowCount(), listed);
    EXPECT_LT(listed, 3000);
    const std::vector<std::wstring> names = Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), L"late"), 0);
    EXPECT_TRUE(dialogs.informs.empty());
}

// A drop made while another is being taken in waits for it, and lands after its rows.
TEST_F(IntakeTest, ASecondDropLandsAfterTheRowsOfTheFirst) {
    const fs::path album = WriteAlbum("Album", 1200);
    const fs::path late = WriteDsf("late.dsf");
    DropOnly(Main(), {album});
    ASSERT_TRUE(window->IsTakingIn());
    DropOnly(Main(), {late});
    ASSERT_TRUE(WaitForIntake(Main()));

    const std::vector<std::wstring> names = Names();
    ASSERT_EQ(names.size(), 1201u);
    EXPECT_EQ(names[0], L"t1");
    EXPECT_EQ(names[1199], L"t1200");
    EXPECT_EQ(names[1200], L"late");
}

// During an intake the run buttons are off, and a click that reaches the window all the same
// starts nothing; the rows can still be deleted, the folder chosen, and more dropped. The
// window keeps the keyboard, and a run button that had the focus hands it to the list.
TEST_F(IntakeTest, RunButtonsWaitForTheEndOfAnIntakeWhileTheRestStaysUsable) {
    Drop(Main(), {WriteDsf("first.dsf")});
    const fs::path album = WriteAlbum("Album", 1500);
    SelectRows(List(), {0});
    ::SendMessageW(Main(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(IDC_RUN_ALL)), TRUE);
    ASSERT_EQ(::GetFocus(), Control(IDC_RUN_ALL));

    DropOnly(Main(), {album});
    ASSERT_TRUE(window->IsTakingIn());
    EXPECT_FALSE(Enabled(IDC_RUN_ALL));
    EXPECT_FALSE(Enabled(IDC_RUN));
    EXPECT_TRUE(Enabled(IDC_DELETE_ALL) && Enabled(IDC_DELETE) && Enabled(IDC_BROWSE));
    EXPECT_NE(::GetWindowLongW(Main(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    EXPECT_EQ(::GetFocus(), List());

    for (const int id : {IDC_RUN_ALL, IDC_RUN}) {
        ::SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(Control(id)));
    }
    EXPECT_FALSE(window->IsRunning());
    EXPECT_FALSE(::IsWindowVisible(Progress()));
    Click(IDC_DELETE);
    EXPECT_EQ(RowCount(), 0);
    ASSERT_TRUE(window->IsTakingIn());

    ASSERT_TRUE(WaitForIntake(Main()));
    EXPECT_TRUE(Enabled(IDC_RUN_ALL) && Enabled(IDC_RUN));
    EXPECT_EQ(RowCount(), 1500);
    EXPECT_EQ(Names().front(), L"t1");
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_TRUE(dialogs.informs.empty());
}

// The refusals of one drop are one box at its end, owned by the window: it names the first
// five and counts the rest. (A lone refusal keeps its own text: see main_window_test.)
TEST_F(IntakeTest, RefusalsOfADropAreOneBoxNamingTheFirstFive) {
    const fs::path track = WriteDsf("a.dsf");
    struct Case {
        int refused;
        std::wstring more;
    };
    for (const Case& c : {Case{5, L""}, Case{7, L"\nほか2件"}}) {
        dialogs.informs.clear();
        Click(IDC_DELETE_ALL);
        std::vector<fs::path> items;
        std::wstring expected =
            L"次の" + std::to_wstring(c.refused) + L"件のファイルはDSFファイルではありません。\n";
        for (int i = 1; i <= c.refused; ++i) {
            items.push_back(Write(std::string("notes") + std::to_string(i) + ".txt", {'n'}));
            if (i <= 5) {
                expected += L"\n" + items.back().wstring();
            }
        }
        items.push_back(track);

        Drop(Main(), items);

        ASSERT_EQ(dialogs.informs.size(), 1u) << c.refused;
        EXPECT_EQ(dialogs.informs[0].text, expected + c.more);
        EXPECT_EQ(dialogs.informs[0].caption, L"DSFファイル読み込み失敗");
        EXPECT_EQ(dialogs.informs[0].owner, Main());
        EXPECT_EQ(Names(), std::vector<std::wstring>{L"a"});
    }
}

// Every way of closing the window during an intake closes it at once, without a box for the
// refusals met so far; so does the window's object going away.
TEST_F(IntakeTest, ClosingDuringAnIntakeClosesAtOnceWithoutItsMessage) {
    const fs::path notes = Write("notes.txt", {'n', 'o'});
    const fs::path album = WriteAlbum("Album", 3000);
    struct Way {
        const char* name;
        std::function<void(HWND)> close;
    };
    const std::vector<Way> ways = {
        {"close box", [](HWND w) { ::SendMessageW(w, WM_CLOSE, 0, 0); }},
        {"IDCANCEL", [](HWND w) { ::SendMessageW(w, WM_COMMAND, IDCANCEL, 0); }},
        {"IDOK", [](HWND w) { ::SendMessageW(w, WM_COMMAND, IDOK, 0); }},
        {"object gone", [this](HWND) { window.reset(); }},
    };
    for (const Way& way : ways) {
        FakeDialogs boxes;
        Open(boxes);
        DropOnly(Main(), {notes, album});
        ASSERT_TRUE(FirstRowsIn()) << way.name;
        ASSERT_TRUE(window->IsTakingIn()) << way.name;
        const HWND main = Main();

        way.close(main);

        EXPECT_FALSE(::IsWindow(main)) << way.name;
        EXPECT_TRUE(window == nullptr || !window->IsTakingIn()) << way.name;
        PumpPending();
        EXPECT_TRUE(boxes.informs.empty()) << way.name;
        window.reset();
    }
}

}  // namespace
}  // namespace wintest
