// How the Windows window answers while it takes in a large drop: drops FOLDER on the real
// main window and, until the intake has ended, asks the file list for its context menu every
// 10 ms from another thread (WM_CONTEXTMENU, as a right click on it makes), timing each
// question from its sending to its answer. Prints the intake's time and rows, the answer
// times, and the process's working set with the rows and at its peak. With --idle it asks
// for two seconds with no intake, to show what the system itself adds:
//   win_intake_latency FOLDER | --idle
#include "windows_api.h"

#include <commctrl.h>
#include <objbase.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dsf_hushtail_dlg.h"
#include "resource.h"
#include "win_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Asks list every 10 ms, one question at a time, until told to end; the answer times.
std::vector<double> AskUntil(HWND list, const std::atomic<bool>& ended) {
    RECT place{};
    ::GetWindowRect(list, &place);
    const LPARAM point = MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    std::vector<double> answers;
    Clock::time_point next = Clock::now();
    while (!ended) {
        const Clock::time_point asked = Clock::now();
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), point,
                              SMTO_NORMAL, 60000, &result);
        answers.push_back(Milliseconds(Clock::now() - asked).count());
        next = std::max(next + std::chrono::milliseconds(10), Clock::now());
        std::this_thread::sleep_until(next);
    }
    return answers;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

PROCESS_MEMORY_COUNTERS MemoryCounters() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters;
}

double MiB(std::size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring what = argc == 2 ? argv[1] : L"";
    if (what.empty()) {
        std::fputs("usage: win_intake_latency FOLDER | --idle\n", stderr);
        return 2;
    }
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);

    // Boxes that never wait for anyone: refusals are counted, not shown.
    wintest::FakeDialogs dialogs;
    hushtail::win32::CDSF_HushtailDlg window(dialogs);
    if (!window.Create()) {
        std::fputs("win_intake_latency: the window could not be made\n", stderr);
        return 1;
    }
    const HWND list = ::GetDlgItem(window.Handle(), IDC_LIST_FILES);
    wintest::PumpUntil([] { return false; }, std::chrono::milliseconds(500));

    const bool idle = what == L"--idle";
    const Clock::time_point start = Clock::now();
    if (!idle) {
        wintest::DropOnly(window.Handle(), {std::filesystem::path(what)});
    }
    std::atomic<bool> ended = false;
    std::atomic<bool> asked = false;
    std::vector<double> answers;
    std::thread asker([&] {
        answers = AskUntil(list, ended);
        asked = true;
    });
    if (idle) {
        wintest::PumpUntil([] { return false; }, std::chrono::seconds(2));
    } else {
        wintest::PumpUntil([&] { return !window.IsTakingIn(); }, std::chrono::hours(1));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ended = true;
    // The last question is answered here.
    wintest::PumpUntil([&] { return asked.load(); });
    asker.join();

    const int rows = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::printf("%s: %d rows in %.2f s, %zu refusal messages\n", idle ? "idle" : "intake", rows,
                seconds, dialogs.informs.size());
    std::printf("answers: %zu, median %.1f ms, 99th percentile %.1f ms, worst %.1f ms\n",
                answers.size(), Percentile(answers, 0.5), Percentile(answers, 0.99),
                Percentile(answers, 1.0));
    const PROCESS_MEMORY_COUNTERS memory = MemoryCounters();
    std::printf("working set: %.1f MiB with the rows, peak %.1f MiB\n", MiB(memory.WorkingSetSize),
                MiB(memory.PeakWorkingSetSize));
    ::CoUninitialize();
    return 0;
}
