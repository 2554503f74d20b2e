// The window with the picture of a track's end, opened from the main window's system menu:
// when its item may be used, the picture drawn with GDI where the layout puts it and laid out
// again on a resize, modal over the main window, and the reason in place of a refused file's
// picture. The window is modal, so a thread of the test's own looks at it and closes it while
// the menu's command waits.
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "tail_window.h"
#include "window_fixture.h"
#include "window_texts.h"

namespace wintest {
namespace {

namespace plot = hushtail::plot;

constexpr std::uint32_t kBlock = 4096;
constexpr std::uint64_t kAudioBytes = 10000;

// Each channel: a tone for 10000 bytes, then 0x00 to the end of its third block.
dsftest::Bytes PaddedTone() {
    return dsftest::PaddedTone(kAudioBytes, 3);
}

bool Greyed(HWND window) {
    return (::GetMenuState(::GetSystemMenu(window, FALSE), IDM_TAIL_PLOT, MF_BYCOMMAND) &
            MF_GRAYED) != 0;
}

// A window's client area as WM_PRINTCLIENT draws it, pixel by pixel as 0xRRGGBB.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)] &
               0xFFFFFF;
    }
};

Capture CaptureClient(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    Capture capture{client.right, client.bottom, {}};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = capture.width;
    info.bmiHeader.biHeight = -capture.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        ::DeleteDC(dc);
        return {};
    }
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    capture.pixels.assign(first, first + capture.width * capture.height);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return capture;
}

// What the test's thread saw of the window.
struct Seen {
    bool shown = false;
    bool mainEnabled = true;
    bool pictureShown = false;
    bool wordsShown = false;
    std::wstring words;
    std::wstring close;
    int closeId = 0;
    Capture first;
    Capture resized;
};

// Waits on a thread of its own for the picture's window over owner, waits for its reading,
// looks at it, makes it smaller, looks again, and closes it with 閉じる (IDCANCEL).
class TailWindowWatcher {
  public:
    explicit TailWindowWatcher(HWND owner)
        : owner_(owner), thread_([this] {
              Work();
              finished_ = true;
          }) {}
    ~TailWindowWatcher() { Finish(); }
    TailWindowWatcher(const TailWindowWatcher&) = delete;
    TailWindowWatcher& operator=(const TailWindowWatcher&) = delete;

    // Read once the command that opened the window has returned: the window has gone by
    // then, or never came.
    Seen Result() {
        Finish();
        return seen_;
    }

  private:
    // The thread may be reading a window of this thread, which answers only while it pumps.
    void Finish() {
        stop_ = true;
        PumpUntil([this] { return finished_.load(); });
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    HWND Find() const {
        const HWND found = FindOwnedDialog(owner_, Wide(hushtail::texts::kTailPlotCaption));
        return found != nullptr && ::IsWindowVisible(found) ? found : nullptr;
    }

    // False when the time ran out or the watcher was told to stop.
    bool Until(const std::function<bool()>& done, std::chrono::seconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void Work() {
        HWND window = nullptr;
        if (!Until([&] { return (window = Find()) != nullptr; }, std::chrono::seconds(10))) {
            return;
        }
        seen_.shown = true;
        seen_.mainEnabled = ::IsWindowEnabled(owner_) != FALSE;
        const HWND picture = ::GetDlgItem(window, IDC_TAIL_PICTURE);
        const HWND words = ::GetDlgItem(window, IDC_TAIL_WORDS);
        const std::wstring reading = Wide(hushtail::texts::kTailPlotReading);
        Until([&] { return TextOf(words) != reading; }, std::chrono::seconds(20));
        seen_.pictureShown = ::IsWindowVisible(picture) != FALSE;
        seen_.wordsShown = ::IsWindowVisible(words) != FALSE;
        seen_.words = TextOf(words);
        const HWND close = ::GetDlgItem(window, IDCANCEL);
        seen_.close = TextOf(close);
        seen_.closeId = ::GetDlgCtrlID(close);
        if (seen_.pictureShown) {
            seen_.first = CaptureClient(picture);
            ::SetWindowPos(window, nullptr, 0, 0, 540, 330, SWP_NOMOVE | SWP_NOZORDER);
            seen_.resized = CaptureClient(picture);
        }
        ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(close));
        Until([&] { return !::IsWindow(window); }, std::chrono::seconds(10));
    }

    const HWND owner_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> finished_ = false;
    Seen seen_;
    std::thread thread_;
};

// The columns from the sample count to the end of the view, a few pixels clear of both.
std::pair<int, int> PaddingColumns(const plot::TailPlot& picture) {
    double count = 0;
    for (const plot::Mark& mark : picture.marks) {
        if (mark.kind == plot::MarkKind::kSampleCount) {
            count = mark.x;
        }
    }
    return {static_cast<int>(count) + 4, static_cast<int>(picture.rowsArea.Right()) - 4};
}

bool Near(const Capture& capture, int x, double y, std::uint32_t colour) {
    for (int dy = -1; dy <= 1; ++dy) {
        const int row = static_cast<int>(std::lround(y)) + dy;
        if (row >= 0 && row < capture.height && capture.At(x, row) == colour) {
            return true;
        }
    }
    return false;
}

// In every row, across the padding: the before trace at full negative scale and the after
// trace at silence, where the desktop layout puts them for the capture's size.
void ExpectTracesApartInThePadding(const Capture& capture, const fs::path& file) {
    ASSERT_GT(capture.width, 100);
    const dsf::TailWaveformOutcome read =
        dsf::ReadTailWaveform(file, hushtail::TailWindowController::kBefore);
    ASSERT_TRUE(read.waveform);
    const plot::TailPlot picture =
        plot::LayOutTailPlot(*read.waveform, {"", "", ""}, capture.width, capture.height);
    const auto [first, last] = PaddingColumns(picture);
    ASSERT_GT(last - first, 20);
    for (const plot::ChannelRow& row : picture.rows) {
        int beforeLow = 0;
        int afterSilent = 0;
        int beforeSilent = 0;
        int afterLow = 0;
        for (int x = first; x <= last; ++x) {
            beforeLow += Near(capture, x, row.negativeY, plot::kBeforeColour) ? 1 : 0;
            afterSilent += Near(capture, x, row.zeroY, plot::kAfterColour) ? 1 : 0;
            beforeSilent += Near(capture, x, row.zeroY, plot::kBeforeColour) ? 1 : 0;
            afterLow += Near(capture, x, row.negativeY, plot::kAfterColour) ? 1 : 0;
        }
        EXPECT_EQ(beforeLow, last - first + 1) << row.label;
        EXPECT_EQ(afterSilent, last - first + 1) << row.label;
        EXPECT_EQ(beforeSilent, 0) << row.label;
        EXPECT_EQ(afterLow, 0) << row.label;
    }
}

class TailPlotTest : public WindowTest {
  protected:
    // Lists file alone, selects it, and opens its picture's window from the system menu;
    // returns once the watcher has closed it.
    Seen OpenFor(const fs::path& file) {
        Drop(Main(), {file});
        SelectRows(List(), {static_cast<int>(Names().size()) - 1});
        TailWindowWatcher watcher(Main());
        ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_TAIL_PLOT, 0);
        return watcher.Result();
    }
};

// One row, and no run: with none, two, or a run going, the item is greyed and its command
// opens nothing.
TEST_F(TailPlotTest, ItemNeedsExactlyOneSelectedRowAndNoRun) {
    Drop(Main(), {Write("a.dsf", PaddedTone()), Write("b.dsf", PaddedTone())});
    EXPECT_TRUE(Greyed(Main()));
    const std::pair<std::vector<int>, bool> selections[] = {
        {{0}, true}, {{0, 1}, false}, {{1}, true}, {{}, false}, {{0}, true},
    };
    for (const auto& [rows, usable] : selections) {
        SelectRows(List(), rows);
        EXPECT_EQ(Greyed(Main()), !usable) << rows.size();
    }
    // Gone with its row.
    Click(IDC_DELETE);
    EXPECT_TRUE(Greyed(Main()));
    SelectRows(List(), {0});
    EXPECT_FALSE(Greyed(Main()));

    // During a run (its overwrite question holds it), with one row selected all along.
    const fs::path output = dir.path() / "out";
    fs::create_directories(output);
    dsftest::WriteFile(output / "b_Hushtail.dsf", {'e', 'a', 'r', 'l', 'i', 'e', 'r'});
    dialogs.chosenFolder = output.wstring();
    Click(IDC_BROWSE);
    bool greyedDuringRun = false;
    bool openedDuringRun = true;
    dialogs.onAsk = [&](std::size_t) {
        greyedDuringRun = Greyed(Main());
        TailWindowWatcher watcher(Main());
        ::SendMessageW(Main(), WM_SYSCOMMAND, IDM_TAIL_PLOT, 0);
        openedDuringRun = watcher.Result().shown;
        return true;
    };
    Click(IDC_RUN);
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(greyedDuringRun);
    EXPECT_FALSE(openedDuringRun);
}

TEST_F(TailPlotTest, PictureIsDrawnWithBothTracesAndFollowsTheWindowsSize) {
    const fs::path file = Write("a.dsf", PaddedTone());
    const Seen seen = OpenFor(file);
    ASSERT_TRUE(seen.shown);
    EXPECT_FALSE(seen.mainEnabled);  // modal
    EXPECT_EQ(seen.close, Wide(hushtail::texts::kClose));
    EXPECT_EQ(seen.closeId, IDCANCEL);
    ASSERT_TRUE(seen.pictureShown);
    EXPECT_FALSE(seen.wordsShown);
    ExpectTracesApartInThePadding(seen.first, file);
    // Smaller and of another shape: the rows, their levels and the count have moved.
    EXPECT_LT(seen.resized.width, seen.first.width);
    EXPECT_LT(seen.resized.height, seen.first.height);
    ExpectTracesApartInThePadding(seen.resized, file);
    // Closed, and the main window usable again.
    EXPECT_FALSE(FindOwnedDialog(Main(), Wide(hushtail::texts::kTailPlotCaption)));
    EXPECT_TRUE(::IsWindowEnabled(Main()));
}

// A file listed that the padding-only mode refuses: its reason, as a padding-only run gives
// it, and no picture.
TEST_F(TailPlotTest, RefusedFileShowsItsReasonInsteadOfAPicture) {
    dsftest::DsfFixture fixture;
    fixture.sampleData = dsftest::BlockedSampleData(2, kBlock, 5000, 2);
    fixture.sampleCount = 5000 * 8;
    fixture.blockSize = 2048;
    const fs::path file = Write("b.dsf", dsftest::BuildDsf(fixture));
    const Seen seen = OpenFor(file);
    ASSERT_TRUE(seen.shown);
    EXPECT_FALSE(seen.pictureShown);
    EXPECT_TRUE(seen.wordsShown);
    EXPECT_EQ(seen.words,
              file.wstring() + L"を読み込めませんでした\nブロックサイズが4096ではありません。");
}

}  // namespace
}  // namespace wintest
