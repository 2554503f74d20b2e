// Helpers of the Windows window's tests: boxes that answer and record, drops made as the
// shell makes them and waited for, the list's rows as the list view gives them, a message
// pump with a time limit, and a thread that answers the system's own boxes.
#pragma once

#include "windows_api.h"

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "user_dialogs.h"

namespace wintest {

struct Shown {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    hushtail::AskStyle style = hushtail::AskStyle::kPlain;  // a question's
};

// Stands in for the boxes: answers with what the test set and records what was shown.
class FakeDialogs : public hushtail::win32::UserDialogs {
  public:
    void Inform(HWND owner, const std::wstring& text, const std::wstring& caption) override {
        informs.push_back({owner, text, caption});
    }
    bool Ask(HWND owner, const std::wstring& text, const std::wstring& caption,
             hushtail::AskStyle style) override {
        questions.push_back({owner, text, caption, style});
        return onAsk ? onAsk(questions.size()) : answer;
    }
    std::optional<std::wstring> ChooseFolder(HWND owner, const std::wstring& title) override {
        folderRequests.push_back({owner, L"", title});
        return chosenFolder;
    }

    std::vector<std::wstring> InformTexts() const {
        std::vector<std::wstring> texts;
        for (const Shown& shown : informs) {
            texts.push_back(shown.text);
        }
        return texts;
    }

    bool answer = false;
    // When set, answers the n-th question (from 1) instead of answer, on the UI thread while
    // the box would be up.
    std::function<bool(std::size_t)> onAsk;
    std::optional<std::wstring> chosenFolder;
    std::vector<Shown> informs;
    std::vector<Shown> questions;
    std::vector<Shown> folderRequests;
};

std::wstring Wide(std::string_view utf8);

// A drop as the shell delivers it: WM_DROPFILES with a DROPFILES block of wide names. The
// window frees it with DragFinish. It may still be taking the drop in when this returns.
void DropOnly(HWND window, const std::vector<std::filesystem::path>& paths);
// Dispatches the thread's messages, which bring the window's ticks, while the intake window
// of window shows; false when that lasted past the time limit.
bool WaitForIntake(HWND window, std::chrono::milliseconds timeout = std::chrono::seconds(60));
// A drop taken in to its end, as a person who waits for the intake window to go sees it.
void Drop(HWND window, const std::vector<std::filesystem::path>& paths);
// The window's intake window (読み込み中), shown or not; nullptr when there is none.
HWND IntakeWindowOf(HWND window);

// Dispatches the thread's messages, one at a time, until done() or the time is up; false
// when it was.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));
// Dispatches what is waiting now.
void PumpPending();

// The five texts of every row, as the list view gives them.
std::vector<std::vector<std::wstring>> Rows(HWND list);
// Selects exactly the given rows.
void SelectRows(HWND list, const std::vector<int>& rows);

// A control's text.
std::wstring TextOf(HWND window);
// The window's position in its parent's client area (or on the screen for a top-level one).
RECT PlaceOf(HWND window);
// A visible or hidden dialog window ("#32770") owned by owner with the given caption.
HWND FindOwnedDialog(HWND owner, const std::wstring& caption);
// The ids of a window's children in their order (the tab order of a dialog).
std::vector<int> ChildIds(HWND window);

// Answers the system's boxes owned by owner from a thread of its own, the way a person
// would: waits for each to show, reads it, presses the next button in answers, and waits
// until it is gone. Windows in ignore (the progress and intake windows) are not boxes.
class BoxAnswerer {
  public:
    struct Box {
        std::wstring caption;
        std::wstring text;  // a message box's message
        std::vector<std::wstring> statics;
        RECT place{};
        bool hasIcon = false;
        HICON icon = nullptr;   // the one shown, if any
        int defaultButton = 0;  // the id of the default push button, Enter's; 0 for none
    };

    BoxAnswerer(HWND owner, std::vector<int> answers, std::vector<HWND> ignore = {});
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    // True once every answer was given.
    bool Done() const { return done_; }
    // The boxes answered so far; read once Done.
    std::vector<Box> Boxes() const;

  private:
    void Work();
    HWND FindBox() const;
    Box Read(HWND box) const;

    const HWND owner_;
    const std::vector<int> answers_;
    const std::vector<HWND> ignore_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> done_ = false;
    mutable std::mutex mutex_;
    std::vector<Box> boxes_;
    std::thread thread_;
};

// Keeps the user's remembered choices (the system menu's, in the registry) through tests that
// change them: each value comes back as it was, or goes again when there was none.
class SavedChoices {
  public:
    SavedChoices();
    ~SavedChoices();
    SavedChoices(const SavedChoices&) = delete;
    SavedChoices& operator=(const SavedChoices&) = delete;

  private:
    std::vector<std::pair<const wchar_t*, std::optional<DWORD>>> values_;
};

// Records, in order, which of a few windows were switched on or off and shown or hidden
// (WM_ENABLE and WM_SHOWWINDOW reach a window as the change happens).
class StateLog {
  public:
    // Each window is logged under its name.
    explicit StateLog(std::vector<std::pair<HWND, std::wstring>> windows);
    ~StateLog();
    StateLog(const StateLog&) = delete;
    StateLog& operator=(const StateLog&) = delete;

    // Entries such as L"中止 window shown" and L"1007 off".
    const std::vector<std::wstring>& Entries() const { return entries_; }

  private:
    static LRESULT CALLBACK Watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR id, DWORD_PTR self);

    std::vector<std::pair<HWND, std::wstring>> windows_;
    std::vector<std::wstring> entries_;
};

}  // namespace wintest
