// Runs from the main window: the copies they write, the rows they leave, the questions and
// messages, 中止, closing during a run, the padding-only choice and the repair in place, and the
// window's state while a run goes.
#include <algorithm>

#include "dsf_inspect.h"
#include "intake.h"
#include "settings_store.h"
#include "tail_silencer.h"
#include "window_fixture.h"
#include "window_texts.h"

namespace wintest {
namespace {

std::wstring Done(int converted) {
    return std::to_wstring(converted) + L"件の処理を実行しました";
}

const std::wstring kDoneCaption = L"処理完了";

// A file whose converted copy already stands in folder, with other content.
void WriteEarlierCopy(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    dsftest::WriteFile(folder / (name + "_Hushtail.dsf"), {'e', 'a', 'r', 'l', 'i', 'e', 'r'});
}

class RunTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        output = dir.path() / "out";
        dialogs.chosenFolder = output.wstring();
        Click(IDC_BROWSE);
    }
    dsftest::Bytes Output(const std::string& name) const {
        const fs::path path = output / (name + "_Hushtail.dsf");
        return fs::exists(path) ? dsftest::ReadFile(path) : dsftest::Bytes{};
    }
    std::vector<std::wstring> Informs() const { return dialogs.InformTexts(); }

    fs::path output;
};

TEST_F(RunTest, RunAllWritesExactCopiesRemovesTheirRowsAndKeepsFailedOnes) {
    const fs::path a = WriteDsf("Album/a.dsf", 20);
    const fs::path gone = WriteDsf("Album/gone.dsf", 20);
    const fs::path c = WriteDsf("Album/c.dsf", 0);
    Drop(Main(), {a, gone, c});
    fs::remove(gone);  // cannot be read when its turn comes

    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(Output("a"), Converted(a));
    EXPECT_NE(Output("a"), dsftest::ReadFile(a));  // there was something to change
    EXPECT_EQ(Output("c"), Converted(c));
    EXPECT_FALSE(fs::exists(output / "gone_Hushtail.dsf"));
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"gone"});
    ASSERT_EQ(dialogs.informs.size(), 2u);
    EXPECT_EQ(dialogs.informs[0].text.rfind(
                  Wide(hushtail::texts::ReadFailedText(dsf::PathText(gone))), 0),
              0u);
    EXPECT_EQ(dialogs.informs[0].caption, Wide(hushtail::texts::kReadFailedCaption));
    EXPECT_EQ(dialogs.informs[1].text, Done(2));
    EXPECT_EQ(dialogs.informs[1].caption, kDoneCaption);
    EXPECT_EQ(dialogs.informs[1].owner, Main());
}

TEST_F(RunTest, RunSelectedConvertsOnlyTheSelectedRows) {
    const fs::path a = WriteDsf("a.dsf");
    const fs::path b = WriteDsf("b.dsf");
    const fs::path c = WriteDsf("c.dsf");
    const fs::path d = WriteDsf("d.dsf");
    Drop(Main(), {a, b, c, d});
    SelectRows(List(), {3, 0});

    Click(IDC_RUN);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(Output("a"), Converted(a));
    EXPECT_EQ(Output("d"), Converted(d));
    EXPECT_TRUE(Output("b").empty());
    EXPECT_TRUE(Output("c").empty());
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"b", L"c"}));
    EXPECT_EQ(Informs(), std::vector<std::wstring>{Done(2)});
}

TEST_F(RunTest, RunWithNothingToRunDoesNothing) {
    Click(IDC_RUN_ALL);
    Drop(Main(), {WriteDsf("a.dsf")});
    SelectRows(List(), {});
    Click(IDC_RUN);
    EXPECT_FALSE(window->IsRunning());
    PumpPending();
    EXPECT_TRUE(dialogs.informs.empty());
    EXPECT_FALSE(::IsWindowVisible(Progress()));
}

// The overwrite question: yes replaces the earlier copy, no keeps it and the row.
TEST_F(RunTest, OverwriteQuestionIsAskedAndItsAnswerFollowed) {
    for (const bool yes : {true, false}) {
        Click(IDC_DELETE_ALL);
        dialogs.questions.clear();
        dialogs.informs.clear();
        const fs::path track = WriteDsf("t.dsf");
        WriteEarlierCopy(output, "t");
        Drop(Main(), {track});
        dialogs.answer = yes;

        Click(IDC_RUN_ALL);
        ASSERT_TRUE(RunToEnd());

        const fs::path copy = output / "t_Hushtail.dsf";
        ASSERT_EQ(dialogs.questions.size(), 1u);
        EXPECT_EQ(dialogs.questions[0].text,
                  copy.wstring() + L"は既に存在します。上書きしますか？");
        EXPECT_EQ(dialogs.questions[0].caption, Wide(hushtail::texts::kOverwriteCaption));
        EXPECT_EQ(dialogs.questions[0].owner, Main());
        const dsftest::Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
        EXPECT_EQ(Output("t"), yes ? Converted(track) : earlier);
        EXPECT_EQ(Names(), yes ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"t"});
        EXPECT_EQ(Informs(), std::vector<std::wstring>{Done(yes ? 1 : 0)});
    }
}

// 中止 while the first file's question is up: that file is finished, the rest is left.
TEST_F(RunTest, AbortStopsTheRunAfterTheFileInHand) {
    const fs::path a = WriteDsf("a.dsf");
    const fs::path b = WriteDsf("b.dsf");
    WriteEarlierCopy(output, "a");
    Drop(Main(), {a, b});
    dialogs.onAsk = [this](std::size_t) {
        ::SendMessageW(::GetDlgItem(Progress(), IDC_ABORT), BM_CLICK, 0, 0);
        return true;
    };

    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(Output("a"), Converted(a));
    EXPECT_TRUE(Output("b").empty());
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"b"});
    EXPECT_EQ(Informs(), std::vector<std::wstring>{Done(1)});

    // The next run goes on to the end.
    dialogs.onAsk = nullptr;
    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Output("b"), Converted(b));
    EXPECT_TRUE(Names().empty());
}

// Enter, Escape and the close box of the progress window do not stop a run.
TEST_F(RunTest, ProgressWindowIgnoresEverythingButAbort) {
    const fs::path a = WriteDsf("a.dsf");
    const fs::path b = WriteDsf("b.dsf");
    WriteEarlierCopy(output, "a");
    Drop(Main(), {a, b});
    dialogs.answer = true;
    dialogs.onAsk = [this](std::size_t) {
        const HWND progress = Progress();
        ::SendMessageW(progress, WM_COMMAND, IDOK, 0);
        ::SendMessageW(progress, WM_COMMAND, IDCANCEL, 0);
        ::SendMessageW(progress, WM_CLOSE, 0, 0);
        ::SendMessageW(progress, WM_SYSCOMMAND, SC_CLOSE, 0);
        return ::IsWindowVisible(progress) != FALSE;
    };

    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(Output("a"), Converted(a));
    EXPECT_EQ(Output("b"), Converted(b));
    EXPECT_EQ(Informs(), std::vector<std::wstring>{Done(2)});
}

// Closing during a run stops it after the file in hand, and the window closes then, without
// the report.
TEST_F(RunTest, ClosingDuringARunClosesAfterTheFileInHand) {
    const fs::path a = WriteDsf("a.dsf");
    const fs::path b = WriteDsf("b.dsf");
    WriteEarlierCopy(output, "a");
    Drop(Main(), {a, b});
    bool openWhileAsked = false;
    dialogs.onAsk = [&](std::size_t) {
        ::SendMessageW(Main(), WM_CLOSE, 0, 0);
        openWhileAsked = ::IsWindow(Main()) != FALSE;
        return true;
    };
    const HWND main = Main();

    Click(IDC_RUN_ALL);
    ASSERT_TRUE(PumpUntil([main] { return !::IsWindow(main); }));

    EXPECT_TRUE(openWhileAsked);
    EXPECT_FALSE(window->IsRunning());
    EXPECT_EQ(Output("a"), Converted(a));
    EXPECT_TRUE(Output("b").empty());
    EXPECT_TRUE(dialogs.informs.empty());
}

// The progress window shows the file in hand and the count.
TEST_F(RunTest, ProgressWindowShowsTheFileInHandAndTheCount) {
    const fs::path a = WriteDsf("a.dsf");
    const fs::path b = WriteDsf("b.dsf");
    WriteEarlierCopy(output, "b");
    Drop(Main(), {a, b});
    std::wstring processing, counter;
    int position = -1, top = -1;
    dialogs.onAsk = [&](std::size_t) {
        const HWND progress = Progress();
        processing = TextOf(::GetDlgItem(progress, IDC_PROCESSING));
        counter = TextOf(::GetDlgItem(progress, IDC_PROGRESS_COUNTER));
        const HWND bar = ::GetDlgItem(progress, IDC_PROGRESS_BAR);
        position = static_cast<int>(::SendMessageW(bar, PBM_GETPOS, 0, 0));
        top = static_cast<int>(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
        return true;
    };

    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(processing, b.wstring() + L"を処理中");
    EXPECT_EQ(counter, L"2/2件を処理中");
    EXPECT_EQ(position, 2);
    EXPECT_EQ(top, 2);
}

// The window while a run goes: the progress window up, the five buttons and drops off, in
// that order; and all of it back afterwards, with the focus where it was.
TEST_F(RunTest, ButtonsAndDropsAreOffDuringARunAndBackAfterIt) {
    const fs::path a = WriteDsf("a.dsf");
    const fs::path late = WriteDsf("late.dsf");
    WriteEarlierCopy(output, "a");
    Drop(Main(), {a});
    StateLog log({{Progress(), L"progress"},
                  {Control(IDC_RUN_ALL), L"1007"},
                  {Control(IDC_DELETE_ALL), L"1008"},
                  {Control(IDC_RUN), L"1009"},
                  {Control(IDC_DELETE), L"1010"},
                  {Control(IDC_BROWSE), L"1011"}});
    bool acceptedDrops = true;
    std::vector<std::wstring> duringRun;
    dialogs.onAsk = [&](std::size_t) {
        acceptedDrops = (::GetWindowLongW(Main(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
        Drop(Main(), {late});  // delivered all the same: passed over
        duringRun = log.Entries();
        return true;
    };
    ::SendMessageW(Main(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(IDC_RUN)), TRUE);
    SelectRows(List(), {0});

    Click(IDC_RUN);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(duringRun,
              (std::vector<std::wstring>{L"progress on", L"progress shown", L"1007 off",
                                         L"1008 off", L"1009 off", L"1010 off", L"1011 off"}));
    EXPECT_FALSE(acceptedDrops);
    const std::vector<std::wstring> after(log.Entries().begin() + 7, log.Entries().end());
    EXPECT_EQ(after, (std::vector<std::wstring>{L"progress off", L"progress hidden", L"1007 on",
                                                L"1008 on", L"1009 on", L"1010 on", L"1011 on"}));
    EXPECT_NE(::GetWindowLongW(Main(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    EXPECT_TRUE(Names().empty());  // the late drop was not taken
    EXPECT_EQ(::GetFocus(), Control(IDC_RUN));
}

// The choice in the system menu is remembered in the registry, for the next window too.
TEST_F(RunTest, PaddingOnlyChoiceIsRememberedAndUsed) {
    const hushtail::win32::SettingsStore settings;
    const bool saved = settings.PaddingOnly();
    settings.SetPaddingOnly(false);
    const auto checked = [](HWND window) {
        return (::GetMenuState(::GetSystemMenu(window, FALSE), IDM_PADDING_ONLY, MF_BYCOMMAND) &
                MF_CHECKED) != 0;
    };
    FakeDialogs first;
    Open(first);
    EXPECT_FALSE(checked(Main()));
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_PADDING_ONLY, 0);
    EXPECT_TRUE(checked(Main()));
    DWORD stored = 0;
    DWORD size = sizeof(stored);
    EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, L"Software\\DSF Hushtail", L"PaddingOnly",
                             RRF_RT_REG_DWORD, nullptr, &stored, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(stored, 1u);

    // A stereo file whose audio ends 3000 bytes into each channel's last block and holds
    // zeros of its own there: the modes differ.
    constexpr std::uint64_t kAudio = 4096 + 3000;
    dsftest::DsfFixture fixture;
    fixture.sampleData = dsftest::BlockedSampleData(2, 4096, kAudio, 2);
    fixture.sampleCount = kAudio * 8;
    const fs::path track = Write("p.dsf", dsftest::BuildDsf(fixture));
    dsftest::Bytes paddingOnly = dsftest::ReadFile(track);
    for (std::size_t channel = 0; channel < 2; ++channel) {
        const std::size_t block = dsftest::kSampleDataOffset + (2 + channel) * 4096;
        for (std::size_t i = block + 3000; i < block + 4096; ++i) {
            paddingOnly[i] = paddingOnly[i] == 0 ? 0x69 : paddingOnly[i];
        }
    }
    ASSERT_NE(paddingOnly, dsftest::Silenced(dsftest::ReadFile(track), fixture.sampleData.size()));

    FakeDialogs second;
    Open(second);
    EXPECT_TRUE(checked(Main()));
    second.chosenFolder = output.wstring();
    Click(IDC_BROWSE);
    Drop(Main(), {track});
    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Output("p"), paddingOnly);

    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_PADDING_ONLY, 0);
    EXPECT_FALSE(checked(Main()));
    EXPECT_FALSE(settings.PaddingOnly());
    settings.SetPaddingOnly(saved);
}

// With both choices on, a run asks once for the whole run whether to change the files
// themselves. No leaves everything as it was; Yes repairs the files where they stand (only
// the 0x00 padding after each channel's audio in its last block), writes nothing else, and
// their rows leave. With padding-only off again the kept choice is passed over.
// A padding-only run that leaves a file alone says why in its message, in Japanese as the
// window speaks; the file keeps its row and is not written.
TEST_F(RunTest, PaddingOnlyRunNamesTheReasonItLeftAFileAlone) {
    dsftest::DsfFixture fixture;
    fixture.channels = 7;
    fixture.sampleData = dsftest::BlockedSampleData(7, 4096, 100, 1);
    fixture.sampleCount = 100 * 8;
    const dsftest::Bytes original = dsftest::BuildDsf(fixture);
    const fs::path seven = Write("Album/seven.dsf", original);
    Drop(Main(), {seven});
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_PADDING_ONLY, 0);

    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());

    const std::wstring refused =
        seven.wstring() + L"を読み込めませんでした\nチャンネル数が1～6ではありません。";
    EXPECT_EQ(Informs(), (std::vector<std::wstring>{refused, Done(0)}));
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"seven"});
    EXPECT_EQ(dsftest::ReadFile(seven), original);
    EXPECT_FALSE(fs::exists(output / "seven_Hushtail.dsf"));
}

TEST_F(RunTest, InPlaceRunAsksOnceAndRepairsTheFilesThemselves) {
    // Stereo, 5000 bytes of audio per channel: 904 of them in each channel's last block.
    dsftest::DsfFixture fixture;
    fixture.sampleData = dsftest::BlockedSampleData(2, 4096, 5000, 2);
    fixture.sampleCount = 5000 * 8;
    const dsftest::Bytes original = dsftest::BuildDsf(fixture);
    dsftest::Bytes repaired = original;
    for (std::size_t channel = 0; channel < 2; ++channel) {
        const std::size_t block = dsftest::kSampleDataOffset + (2 + channel) * 4096;
        for (std::size_t i = block + 904; i < block + 4096; ++i) {
            repaired[i] = repaired[i] == 0 ? 0x69 : repaired[i];
        }
    }
    // The audio holds zeros of its own, which the tail mode would change too.
    ASSERT_NE(repaired, original);
    ASSERT_NE(repaired, dsftest::Silenced(original, fixture.sampleData.size()));
    const fs::path a = Write("Album/a.dsf", original);
    const fs::path b = Write("Album/b.dsf", original);
    Drop(Main(), {a, b});
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_PADDING_ONLY, 0);
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_IN_PLACE, 0);
    const std::wstring question =
        L"2件のファイルそのものを書き換えて修復します。コピーは作成しません。よろしいですか？";
    ASSERT_EQ(question, Wide(hushtail::texts::InPlaceQuestion(2, false)));

    dialogs.answer = false;
    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].text, question);
    EXPECT_EQ(dialogs.questions[0].caption, L"修復確認");
    EXPECT_EQ(dialogs.questions[0].caption, Wide(hushtail::texts::kInPlaceCaption));
    EXPECT_EQ(dialogs.questions[0].owner, Main());
    EXPECT_EQ(dialogs.questions[0].style, hushtail::AskStyle::kCautious);
    EXPECT_EQ(dsftest::ReadFile(a), original);
    EXPECT_EQ(dsftest::ReadFile(b), original);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_TRUE(dialogs.informs.empty());
    EXPECT_FALSE(::IsWindowVisible(Progress()));

    dialogs.answer = true;
    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(dialogs.questions.size(), 2u);
    EXPECT_EQ(dialogs.questions[1].text, question);
    EXPECT_EQ(dialogs.questions[1].caption, Wide(hushtail::texts::kInPlaceCaption));
    for (const fs::path& track : {a, b}) {
        const dsftest::Bytes now = dsftest::ReadFile(track);
        EXPECT_EQ(now.size(), original.size()) << track;
        EXPECT_NE(now, original) << track;
        EXPECT_EQ(now, repaired) << track;
    }
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(Informs(), std::vector<std::wstring>{Done(2)});
    // No copy, no output folder, nothing left beside the files.
    EXPECT_FALSE(fs::exists(output));
    std::vector<fs::path> written;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        written.push_back(entry.path());
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<fs::path>{dir.path() / "Album", a, b}));

    // Padding-only off: the repair in place stays chosen but greyed, and runs make copies
    // without asking.
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_PADDING_ONLY, 0);
    const fs::path c = WriteDsf("c.dsf");
    Drop(Main(), {c});
    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(dialogs.questions.size(), 2u);
    EXPECT_EQ(Output("c"), Converted(c));
    EXPECT_EQ(dsftest::ReadFile(a), repaired);
    EXPECT_TRUE(Names().empty());
}

struct GaplessCase {
    const char* folder;
    std::vector<int> selected;                // empty: 全て実行
    std::vector<std::uint64_t> sampleCounts;  // of the copies of 01 and 02, 0 for none
    std::vector<std::wstring> remaining;
    int converted;
    std::wstring notJoinedBecause;  // empty: the album was joined
};

// With the join chosen, a run takes the listed tracks of a folder as an album: all of them are
// joined at their blocks (01's copy ends on its last whole block and hands its last 1000 bytes
// per channel on to 02's); one of them alone is not, it gets its padding-only copy, and the
// end of the run names the album and why.
TEST_F(RunTest, GaplessRunsJoinAnAlbumOrNameItWithTheReason) {
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_PADDING_ONLY, 0);
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_GAPLESS, 0);
    const GaplessCase cases[] = {
        {"joined", {}, {4096 * 8, (1000 + 3000) * 8}, {}, 2, L""},
        {"alone",
         {1},
         {0, 3000 * 8},
         {L"01"},
         1,
         L"フォルダのDSFファイルの一部しか実行に含まれていません。（01.dsf）"},
    };
    for (const GaplessCase& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path first = Write(fs::path(c.folder) / "01.dsf",
                                     dsftest::BuildDsf(dsftest::TrackOfAlbum(4096 + 1000, 2)));
        const fs::path second =
            Write(fs::path(c.folder) / "02.dsf", dsftest::BuildDsf(dsftest::TrackOfAlbum(3000, 1)));
        const fs::path album = first.parent_path();
        // A folder the chooser gives is one that exists.
        const fs::path copies = output / c.folder;
        fs::create_directories(copies);
        dialogs.chosenFolder = copies.wstring();
        Click(IDC_BROWSE);
        dialogs.informs.clear();
        Click(IDC_DELETE_ALL);
        Drop(Main(), {album});
        SelectRows(List(), c.selected);

        Click(c.selected.empty() ? IDC_RUN_ALL : IDC_RUN);
        ASSERT_TRUE(RunToEnd());

        EXPECT_EQ(Names(), c.remaining);
        std::wstring report = Done(c.converted);
        if (!c.notJoinedBecause.empty()) {
            report += L"\n\n次の1件のフォルダは曲間をつなぎませんでした。\n\n" +
                      Wide(dsf::PathText(album)) + L"\n" + c.notJoinedBecause;
        }
        EXPECT_EQ(Informs(), std::vector<std::wstring>{report});
        const fs::path sources[] = {first, second};
        for (std::size_t i = 0; i < std::size(sources); ++i) {
            const fs::path copy = copies / (sources[i].stem().string() + "_Hushtail.dsf");
            EXPECT_EQ(fs::exists(copy), c.sampleCounts[i] != 0) << copy;
            if (c.sampleCounts[i] != 0) {
                EXPECT_EQ(dsf::InspectDsf(copy).sampleCount, c.sampleCounts[i]) << copy;
            }
        }
        if (c.notJoinedBecause.empty()) {
            std::error_code error;
            EXPECT_EQ(fs::file_size(copies / "01_Hushtail.dsf", error), 92u + 2 * 4096);
        }
    }
}

// With the repair in place chosen too, the run asks once and joins the album in its own
// folder: the tracks themselves become the joined ones, and nothing else is written.
TEST_F(RunTest, GaplessRunInPlaceJoinsTheTracksThemselves) {
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_PADDING_ONLY, 0);
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_IN_PLACE, 0);
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_GAPLESS, 0);
    const fs::path first =
        Write("Album/01.dsf", dsftest::BuildDsf(dsftest::TrackOfAlbum(4096 + 1000, 2)));
    const fs::path second =
        Write("Album/02.dsf", dsftest::BuildDsf(dsftest::TrackOfAlbum(3000, 1)));
    Drop(Main(), {first.parent_path()});
    dialogs.answer = true;

    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());

    ASSERT_EQ(dialogs.questions.size(), 1u);
    // The question says that the join moves audio between the tracks.
    EXPECT_EQ(dialogs.questions[0].text,
              L"2件のファイルそのものを書き換えて修復します。曲間をつなぐため、各アルバムの曲の間で"
              L"音声が移動します。コピーは作成しません。よろしいですか？");
    EXPECT_EQ(dialogs.questions[0].style, hushtail::AskStyle::kCautious);
    EXPECT_EQ(dsf::InspectDsf(first).sampleCount, 4096u * 8);
    EXPECT_EQ(fs::file_size(first), 92u + 2 * 4096);
    EXPECT_EQ(dsf::InspectDsf(second).sampleCount, (1000u + 3000) * 8);
    std::vector<fs::path> inAlbum;
    for (const fs::directory_entry& entry : fs::directory_iterator(first.parent_path())) {
        inAlbum.push_back(entry.path());
    }
    std::sort(inAlbum.begin(), inAlbum.end());
    EXPECT_EQ(inAlbum, (std::vector<fs::path>{first, second}));
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(Informs(), std::vector<std::wstring>{Done(2)});
}

// The system's own message boxes, found and answered as a person would: the overwrite
// question (No, then Yes), and the report at the end; and a refusal.
TEST_F(RunTest, RealMessageBoxesAreAskedAndAnswered) {
    hushtail::win32::SystemDialogs system;
    Open(system);
    // The output folder of the first window does not carry over; the default rule puts the
    // copies under the current folder.
    dsftest::CurrentDir current(dir.path());
    const fs::path a = WriteDsf("src/a.dsf");
    const fs::path b = WriteDsf("src/b.dsf");
    const fs::path defaultOutput = dir.path() / "src";
    for (const char* name : {"a", "b"}) {
        dsftest::WriteFile(defaultOutput / (std::string(name) + "_Hushtail.dsf"), {'x'});
    }
    const fs::path notes = Write("notes.txt", {'x'});
    {
        BoxAnswerer refusal(Main(), {IDOK}, OwnDialogs());
        Drop(Main(), {a, notes, b});
        ASSERT_TRUE(PumpUntil([&] { return refusal.Done(); }, std::chrono::seconds(10)));
        const auto boxes = refusal.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, Wide(hushtail::texts::NotDsfText(dsf::PathText(notes))));
        EXPECT_EQ(boxes[0].caption, Wide(hushtail::texts::kNotDsfCaption));
        EXPECT_FALSE(boxes[0].hasIcon);
    }
    ASSERT_EQ(Names(), (std::vector<std::wstring>{L"a", L"b"}));

    BoxAnswerer answerer(Main(), {IDNO, IDYES, IDOK}, OwnDialogs());
    Click(IDC_RUN_ALL);
    ASSERT_TRUE(RunToEnd());
    ASSERT_TRUE(PumpUntil([&] { return answerer.Done(); }, std::chrono::seconds(10)));

    const auto boxes = answerer.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    const auto question = [](const fs::path& copy) {
        return Wide(hushtail::texts::OverwriteQuestion(dsf::PathText(copy)));
    };
    EXPECT_EQ(boxes[0].text, question(defaultOutput / "a_Hushtail.dsf"));
    EXPECT_EQ(boxes[1].text, question(defaultOutput / "b_Hushtail.dsf"));
    for (int i : {0, 1}) {
        EXPECT_EQ(boxes[static_cast<std::size_t>(i)].caption,
                  Wide(hushtail::texts::kOverwriteCaption));
        // The program's own question keeps its box: Yes the default, no icon.
        EXPECT_EQ(boxes[static_cast<std::size_t>(i)].defaultButton, IDYES);
        EXPECT_FALSE(boxes[static_cast<std::size_t>(i)].hasIcon);
    }
    EXPECT_EQ(boxes[2].text, Done(1));
    EXPECT_EQ(boxes[2].caption, kDoneCaption);
    EXPECT_FALSE(boxes[2].hasIcon);
    EXPECT_EQ(dsftest::ReadFile(defaultOutput / "a_Hushtail.dsf"), dsftest::Bytes{'x'});
    EXPECT_EQ(dsftest::ReadFile(defaultOutput / "b_Hushtail.dsf"), Converted(b));
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"a"});
}

// The system's own box before a run in place shows the warning icon and has No as its
// default button, so that Enter alone leaves the files as they are; answered No, it does.
TEST_F(RunTest, RealInPlaceQuestionDefaultsToNoWithTheWarningIcon) {
    hushtail::win32::SystemDialogs system;
    Open(system);
    const fs::path a = WriteDsf("Album/a.dsf");
    const dsftest::Bytes original = dsftest::ReadFile(a);
    Drop(Main(), {a});
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_PADDING_ONLY, 0);
    ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_IN_PLACE, 0);

    BoxAnswerer answerer(Main(), {IDNO}, OwnDialogs());
    Click(IDC_RUN_ALL);
    ASSERT_TRUE(PumpUntil([&] { return answerer.Done(); }, std::chrono::seconds(10)));

    const auto boxes = answerer.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Wide(hushtail::texts::InPlaceQuestion(1, false)));
    EXPECT_EQ(boxes[0].caption, Wide(hushtail::texts::kInPlaceCaption));
    EXPECT_EQ(boxes[0].defaultButton, IDNO);
    EXPECT_TRUE(boxes[0].hasIcon);
    EXPECT_EQ(boxes[0].icon, ::LoadIconW(nullptr, IDI_WARNING));
    EXPECT_FALSE(window->IsRunning());
    EXPECT_EQ(dsftest::ReadFile(a), original);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"a"});
}

}  // namespace
}  // namespace wintest
