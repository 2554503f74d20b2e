// The system menu's own items.
#include "window_menu.h"

#include "resource.h"
#include "run_controller.h"
#include "wide_text.h"
#include "window_texts.h"

namespace hushtail::win32 {

namespace {

UINT Checked(bool on) {
    return on ? MF_CHECKED : MF_UNCHECKED;
}

// The repair in place and the join are there to choose only where the mode allows them; a
// check mark stays while its item is greyed, as the choice is kept for when the mode comes
// back.
UINT Usable(bool allowed) {
    return allowed ? MF_ENABLED : MF_GRAYED;
}

UINT InPlaceUsable(bool paddingOnly) {
    return Usable(InPlaceAllowed(SilenceModeOf(paddingOnly)));
}

UINT GaplessUsable(bool paddingOnly) {
    return Usable(GaplessAllowed(SilenceModeOf(paddingOnly)));
}

}  // namespace

WindowMenu::WindowMenu(HWND window, const SettingsStore& settings)
    : window_(window), settings_(settings) {}

void WindowMenu::AppendItems(const std::wstring& aboutText) {
    const HMENU menu = ::GetSystemMenu(window_, FALSE);
    if (menu == nullptr) {
        return;
    }
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    if (!aboutText.empty()) {
        ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, aboutText.c_str());
    }
    paddingOnly_ = settings_.PaddingOnly();
    // The repair in place is off at every start, as nothing but this menu shows it.
    settings_.ForgetInPlace();
    inPlace_ = false;
    gapless_ = settings_.Gapless();
    ::AppendMenuW(menu, MF_STRING | Checked(paddingOnly_), IDM_PADDING_ONLY,
                  Wide(texts::kPaddingOnlyItem).c_str());
    ::AppendMenuW(menu, MF_STRING | Checked(inPlace_) | InPlaceUsable(paddingOnly_), IDM_IN_PLACE,
                  Wide(texts::kInPlaceItem).c_str());
    ::AppendMenuW(menu, MF_STRING | Checked(gapless_) | GaplessUsable(paddingOnly_), IDM_GAPLESS,
                  Wide(texts::kGaplessItem).c_str());
    ::AppendMenuW(menu, MF_STRING | MF_GRAYED, IDM_TAIL_PLOT, Wide(texts::kTailPlotItem).c_str());
}

void WindowMenu::TogglePaddingOnly() {
    paddingOnly_ = !paddingOnly_;
    const HMENU menu = ::GetSystemMenu(window_, FALSE);
    ::CheckMenuItem(menu, IDM_PADDING_ONLY, MF_BYCOMMAND | Checked(paddingOnly_));
    ::EnableMenuItem(menu, IDM_IN_PLACE, MF_BYCOMMAND | InPlaceUsable(paddingOnly_));
    ::EnableMenuItem(menu, IDM_GAPLESS, MF_BYCOMMAND | GaplessUsable(paddingOnly_));
    settings_.SetPaddingOnly(paddingOnly_);
}

void WindowMenu::SetTailPlotUsable(bool usable) const {
    ::EnableMenuItem(::GetSystemMenu(window_, FALSE), IDM_TAIL_PLOT,
                     MF_BYCOMMAND | (usable ? MF_ENABLED : MF_GRAYED));
}

// A greyed item's command can still arrive as a message someone sent.
void WindowMenu::ToggleInPlace() {
    if (!InPlaceAllowed(SilenceModeOf(paddingOnly_))) {
        return;
    }
    inPlace_ = !inPlace_;
    ::CheckMenuItem(::GetSystemMenu(window_, FALSE), IDM_IN_PLACE,
                    MF_BYCOMMAND | Checked(inPlace_));
}

void WindowMenu::ToggleGapless() {
    if (!GaplessAllowed(SilenceModeOf(paddingOnly_))) {
        return;
    }
    gapless_ = !gapless_;
    ::CheckMenuItem(::GetSystemMenu(window_, FALSE), IDM_GAPLESS, MF_BYCOMMAND | Checked(gapless_));
    settings_.SetGapless(gapless_);
}

}  // namespace hushtail::win32
