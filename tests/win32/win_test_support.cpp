// The window tests' helpers.
#include "win_test_support.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>

#include "message_loop.h"
#include "settings_store.h"
#include "wide_text.h"
#include "window_texts.h"

namespace wintest {

namespace {

// A window class can be told by its atom as well as by its name. "#32770" is how atom 32770 is
// written as a name, so this test and the one by name in FindBox pick out the same class.
constexpr ULONG_PTR kDialogClassAtom = 32770;
// The message text of a system message box.
constexpr int kMessageBoxTextId = 0xFFFF;

std::wstring ClassOf(HWND window) {
    // Zeroed first, so a failed call gives an empty string; a name longer than 63 characters is
    // cut to fit.
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

}  // namespace

std::wstring Wide(std::string_view utf8) {
    return hushtail::win32::Wide(utf8);
}

void DropOnly(HWND window, const std::vector<std::filesystem::path>& paths) {
    // The names go one after the other, each closed by a null, with one more null to end the list:
    // a.dsf and b.dsf become "a.dsf\0b.dsf\0\0". Without the last one the receiver would read on
    // past the block.
    std::wstring names;
    for (const auto& path : paths) {
        names += path.wstring();
        names += L'\0';
    }
    names += L'\0';
    const std::size_t bytes = names.size() * sizeof(wchar_t);
    // GHND gives movable memory filled with zeros, so the header fields not set below (the drop
    // point and its flag) are zero.
    const HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + bytes);
    auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
    // The names start right behind the header; pFiles is their distance in bytes from the start of
    // the block.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), bytes);
    ::GlobalUnlock(memory);
    ::SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

HWND IntakeWindowOf(HWND window) {
    return FindOwnedDialog(window, Wide(hushtail::texts::kIntakeCaption));
}

// Looks before it pumps: a drop passed over during a run (made from inside the run's own
// questions) must not dispatch the run's messages.
bool WaitForIntake(HWND window, std::chrono::milliseconds timeout) {
    // Looked up once. With no intake window there is nothing to wait for, and the function returns
    // true without dispatching a message; a handle whose window has been destroyed counts as not
    // visible and ends the wait too.
    const HWND intake = IntakeWindowOf(window);
    const auto shown = [intake] { return intake != nullptr && ::IsWindowVisible(intake); };
    return !shown() || PumpUntil([&] { return !shown(); }, timeout);
}

void Drop(HWND window, const std::vector<std::filesystem::path>& paths) {
    DropOnly(window, paths);
    WaitForIntake(window);
}

// Looks after every message: the window's ticks may come one after the other without end
// while an intake goes, so the queue is never seen empty.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MSG message{};
        const bool got = ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE;
        if (got) {
            hushtail::win32::DispatchDialogMessage(message);
        }
        // Asked before the clock, so a condition met by the last message counts even when the time
        // has just run out. Even a zero timeout dispatches one waiting message and asks once.
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Sleeps only when the queue was empty, and for 10 ms at most: done() may depend on
        // another thread, such as a watcher's finished flag, which brings no message to wake this
        // one.
        if (!got) {
            ::MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
    }
}

void PumpPending() {
    MSG message{};
    // Goes on until the queue is empty and has no time limit, so it is not for waiting out an
    // intake; PumpUntil is.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        hushtail::win32::DispatchDialogMessage(message);
    }
}

std::vector<std::vector<std::wstring>> Rows(HWND list) {
    std::vector<std::vector<std::wstring>> rows;
    const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::vector<std::wstring> texts;
        for (int column = 0; column < 5; ++column) {
            // Room for 4095 characters and the closing null. The list view returns the length it
            // copied, and the resize below cuts the text to it, so comparisons see no trailing
            // nulls.
            std::wstring text(4096, L'\0');
            LVITEMW item{};
            item.iSubItem = column;
            item.pszText = text.data();
            item.cchTextMax = static_cast<int>(text.size());
            const auto length = ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                               reinterpret_cast<LPARAM>(&item));
            text.resize(static_cast<std::size_t>(length));
            texts.push_back(text);
        }
        rows.push_back(texts);
    }
    return rows;
}

void SelectRows(HWND list, const std::vector<int>& rows) {
    LVITEMW item{};
    // The mask limits both changes to the selection; other state, such as the focus, stays as it
    // is.
    item.stateMask = LVIS_SELECTED;
    // Row -1 means every item. Clearing them all first is what makes the selection exact, and an
    // empty list of rows leaves nothing selected.
    item.state = 0;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(&item));
    item.state = LVIS_SELECTED;
    for (const int row : rows) {
        ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&item));
    }
}

std::wstring TextOf(HWND window) {
    return hushtail::win32::WindowText(window);
}

RECT PlaceOf(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    const HWND parent = ::GetParent(window);
    // GetParent gives the owner for an owned top-level window, so the style decides: only a true
    // child is converted, and a dialog keeps its screen coordinates. The two points are the
    // rectangle's corners.
    if (parent != nullptr && (::GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0) {
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    }
    return rect;
}

HWND FindOwnedDialog(HWND owner, const std::wstring& caption) {
    // The callback captures nothing, since Windows takes a plain function pointer; what it needs
    // and what it finds travel through this struct.
    struct Search {
        HWND owner;
        const std::wstring* caption;
        HWND found;
    } search{owner, &caption, nullptr};
    ::EnumThreadWindows(
        ::GetWindowThreadProcessId(owner, nullptr),
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            // The text is compared last, so it is read only for dialogs of this owner. The search
            // covers the owner's thread, not the caller's, so it also works from a watcher's
            // thread.
            if (::GetWindow(window, GW_OWNER) == s->owner &&
                ::GetClassLongPtrW(window, GCW_ATOM) == kDialogClassAtom &&
                TextOf(window) == *s->caption) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<int> ChildIds(HWND window) {
    std::vector<int> ids;
    for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        ids.push_back(::GetDlgCtrlID(child));
    }
    return ids;
}

// thread_ is the last member declared, so Work starts only once the answers, flags, mutex and box
// list are built. Keep it last.
BoxAnswerer::BoxAnswerer(HWND owner, std::vector<int> answers, std::vector<HWND> ignore)
    : owner_(owner),
      answers_(std::move(answers)),
      ignore_(std::move(ignore)),
      thread_([this] { Work(); }) {}

BoxAnswerer::~BoxAnswerer() {
    // Set before the join: without it, Work would wait forever for a box that never comes.
    stop_ = true;
    thread_.join();
}

std::vector<BoxAnswerer::Box> BoxAnswerer::Boxes() const {
    const std::lock_guard lock(mutex_);
    return boxes_;
}

// Reading another thread's windows sends it messages, which it answers from the box's own
// message loop.
void BoxAnswerer::Work() {
    for (const int answer : answers_) {
        HWND box = nullptr;
        // Stopping while no box is up leaves box null, and Work returns without setting done_, so
        // Done stays false when an answer was not used.
        while (!stop_ && (box = FindBox()) == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (box == nullptr) {
            return;
        }
        // A box is read once it has its controls and texts.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Read before the lock is taken: reading needs answers from the box's thread, which could
        // itself be waiting for the mutex in Boxes.
        Box read = Read(box);
        {
            const std::lock_guard lock(mutex_);
            boxes_.push_back(std::move(read));
        }
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(box, answer)));
        // Until the box is gone FindBox would find it again, and the next answer would be spent on
        // the same box.
        while (!stop_ && ::IsWindow(box)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    done_ = true;
}

HWND BoxAnswerer::FindBox() const {
    struct Search {
        const BoxAnswerer* self;
        HWND found;
    } search{this, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            const auto& ignore = s->self->ignore_;
            // The program's own dialogs share this class and owner, so only their handles in
            // ignore_ tell them from a box. All top-level windows are searched, whichever thread
            // made them.
            if (::GetWindow(window, GW_OWNER) == s->self->owner_ && ::IsWindowVisible(window) &&
                ClassOf(window) == L"#32770" &&
                std::find(ignore.begin(), ignore.end(), window) == ignore.end()) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BoxAnswerer::Box BoxAnswerer::Read(HWND box) const {
    Box read;
    read.caption = TextOf(box);
    read.text = TextOf(::GetDlgItem(box, kMessageBoxTextId));
    ::GetWindowRect(box, &read.place);
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const LONG style = ::GetWindowLongW(child, GWL_STYLE);
        // The button kind is a number in the low style bits, not a flag, so it is masked out and
        // compared whole. This comes before the test below, which skips everything but visible
        // statics.
        if (ClassOf(child) == L"Button" && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            read.defaultButton = ::GetDlgCtrlID(child);
        }
        if (ClassOf(child) != L"Static" || !::IsWindowVisible(child)) {
            continue;
        }
        if ((style & SS_TYPEMASK) == SS_ICON) {
            const auto icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
            read.hasIcon = read.hasIcon || icon != nullptr;
            // An icon control without an icon does not wipe out one found earlier.
            read.icon = icon != nullptr ? icon : read.icon;
        } else {
            read.statics.push_back(TextOf(child));
        }
    }
    return read;
}

SavedChoices::SavedChoices() {
    using hushtail::win32::SettingsStore;
    for (const wchar_t* name :
         {SettingsStore::kPaddingOnlyValue, SettingsStore::kEarlierInPlaceValue,
          SettingsStore::kGaplessValue}) {
        DWORD value = 0;
        DWORD size = sizeof(value);
        const bool stored =
            ::RegGetValueW(HKEY_CURRENT_USER, SettingsStore::kKey, name, RRF_RT_REG_DWORD, nullptr,
                           &value, &size) == ERROR_SUCCESS;
        // A missing value is kept as nullopt, apart from a stored 0, so that the destructor knows
        // whether to write it back or delete it.
        values_.emplace_back(name, stored ? std::optional<DWORD>(value) : std::nullopt);
    }
}

SavedChoices::~SavedChoices() {
    using hushtail::win32::SettingsStore;
    for (const auto& [name, value] : values_) {
        if (value) {
            ::RegSetKeyValueW(HKEY_CURRENT_USER, SettingsStore::kKey, name, REG_DWORD, &*value,
                              sizeof(*value));
        } else {
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, SettingsStore::kKey, name);
        }
    }
}

StateLog::StateLog(std::vector<std::pair<HWND, std::wstring>> windows)
    : windows_(std::move(windows)) {
    // The index serves as the subclass id, by which Watch finds the window's name, so windows_
    // must not change afterwards. Subclassing works only on the window's own thread, so the log is
    // made and destroyed there.
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        ::SetWindowSubclass(windows_[i].first, &StateLog::Watch, i,
                            reinterpret_cast<DWORD_PTR>(this));
    }
}

StateLog::~StateLog() {
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        // A window may have gone before the log. One still there must lose the subclass, or Watch
        // would run with a pointer to a destroyed log.
        if (::IsWindow(windows_[i].first)) {
            ::RemoveWindowSubclass(windows_[i].first, &StateLog::Watch, i);
        }
    }
}

LRESULT CALLBACK StateLog::Watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR self) {
    auto* log = reinterpret_cast<StateLog*>(self);
    const std::wstring& name = log->windows_[id].second;
    // Logged before the message is passed on, so changes the window's own handler makes in
    // response come later in the list.
    if (message == WM_ENABLE) {
        log->entries_.push_back(name + (wParam != 0 ? L" on" : L" off"));
    } else if (message == WM_SHOWWINDOW && lParam == 0) {
        log->entries_.push_back(name + (wParam != 0 ? L" shown" : L" hidden"));
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace wintest
