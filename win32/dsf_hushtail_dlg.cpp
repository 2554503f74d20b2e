// The main window: its controls and their layout, the system menu, drops, keys and the output
// folder; the run buttons and the busy state are in dsf_hushtail_dlg_run.cpp.
#include "dsf_hushtail_dlg.h"

#include <commctrl.h>
#include <shellapi.h>

#include <utility>

#include "about_dlg.h"
#include "file_list_view.h"
#include "main_layout.h"
#include "resource.h"
#include "tail_plot_dlg.h"
#include "wide_text.h"
#include "window_menu.h"
#include "window_texts.h"

namespace hushtail::win32 {

namespace {

int ControlId(MainControl control) {
    switch (control) {
        case MainControl::kList:
            return IDC_LIST_FILES;
        case MainControl::kDelete:
            return IDC_DELETE;
        case MainControl::kRun:
            return IDC_RUN;
        case MainControl::kDeleteAll:
            return IDC_DELETE_ALL;
        case MainControl::kRunAll:
            return IDC_RUN_ALL;
        case MainControl::kOutputLabel:
            return IDC_OUTPUT_LABEL;
        case MainControl::kOutputFolder:
            return IDC_OUTPUT_FOLDER;
        case MainControl::kBrowse:
            return IDC_BROWSE;
    }
    return 0;
}

// One name of a drop, whatever its length.
std::wstring DroppedName(HDROP drop, UINT index) {
    const UINT length = ::DragQueryFileW(drop, index, nullptr, 0);
    std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
    const UINT copied = ::DragQueryFileW(drop, index, name.data(), length + 1);
    name.resize(copied);
    return name;
}

}  // namespace

bool CDSF_HushtailDlg::Create() {
    return CreateModeless(IDD_DSF_HUSHTAIL_DIALOG, nullptr) != nullptr;
}

bool CDSF_HushtailDlg::IsRunning() const {
    return m_runs->IsRunning();
}

bool CDSF_HushtailDlg::IsTakingIn() const {
    return m_intake->IsTakingIn();
}

HWND CDSF_HushtailDlg::ControlOf(MainControl control) const {
    return ::GetDlgItem(Handle(), ControlId(control));
}

std::optional<MainControl> CDSF_HushtailDlg::FocusedControl() const {
    const HWND focus = ::GetFocus();
    for (const MainControl control : kMainControls) {
        if (focus != nullptr && ControlOf(control) == focus) {
            return control;
        }
    }
    return std::nullopt;
}

INT_PTR CDSF_HushtailDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            return TRUE;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                OnSize(LOWORD(lParam), HIWORD(lParam));
            }
            return TRUE;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return TRUE;
        case WM_SYSCOMMAND:
            return OnSysCommand(wParam) ? TRUE : FALSE;
        case WM_INITMENU:
            EnableTailPlotItem();
            return TRUE;
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) {
                OnCommand(LOWORD(wParam));
            }
            return TRUE;
        case WM_NOTIFY:
            return OnNotify(*reinterpret_cast<const NMHDR*>(lParam), lParam);
        case WM_TIMER:
            if (wParam == kIntakeTimer) {
                m_intake->OnTick();
                if (m_listView != nullptr) {
                    m_listView->ShowCountIfDue();
                }
            }
            return TRUE;
        case WM_CLOSE:
            CloseOrStop();
            return TRUE;
        case WM_HELP:
            return TRUE;  // there is no help file to open
        case kWakeMessage:
            m_runs->OnWake();
            return TRUE;
        case kListStartupItems:
            m_intake->Add(std::exchange(m_startupItems, {}));
            return TRUE;
        case WM_DESTROY:
            // However the window goes, its intake ends with it, without a message.
            m_intake->Abandon();
            m_fileList.SetObserver(nullptr);
            return TRUE;
        default:
            return FALSE;
    }
}

// The named items wait for a message of their own, so that the window is drawn before the
// intake begins.
void CDSF_HushtailDlg::OnInitDialog() {
    m_listView = std::make_unique<FileListView>(::GetDlgItem(Handle(), IDC_LIST_FILES), m_fileList);
    m_fileList.SetObserver(m_listView.get());
    m_systemMenu = std::make_unique<WindowMenu>(Handle(), m_settings);
    m_systemMenu->AppendItems(ResourceString(IDS_ABOUTBOX));
    SetIcons();
    ::DragAcceptFiles(Handle(), TRUE);
    m_progressDlg.Create(Handle());
    m_intakeDlg.Create(Handle());
    m_listView->InitListColumns();
    // The first WM_SIZE came before the controls existed: they still stand where the
    // template put them.
    RECT client{};
    ::GetClientRect(Handle(), &client);
    OnSize(client.right, client.bottom);
    ConnectRunHost();
    if (!m_startupItems.empty()) {
        ::PostMessageW(Handle(), kListStartupItems, 0, 0);
    }
}

void CDSF_HushtailDlg::SetIcons() {
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    const auto load = [module](int sizeMetric) {
        const int size = ::GetSystemMetrics(sizeMetric);
        return static_cast<HICON>(
            ::LoadImageW(module, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, 0));
    };
    m_hBigIcon = load(SM_CXICON);
    m_hSmallIcon = load(SM_CXSMICON);
    ::SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hBigIcon));
    ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
}

void CDSF_HushtailDlg::OnSize(int width, int height) const {
    for (const PlacedControl& placed : LayOutMainWindow(width, height)) {
        const ControlRect& rect = placed.rect;
        ::MoveWindow(::GetDlgItem(Handle(), ControlId(placed.control)), rect.x, rect.y, rect.width,
                     rect.height, TRUE);
    }
}

// Each dropped item in drop order, taken in after any drop still being taken in. Drops are
// switched off during a run, whoever delivers the message.
void CDSF_HushtailDlg::OnDropFiles(HDROP drop) {
    std::vector<std::filesystem::path> items;
    if (!IsRunning()) {
        const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT index = 0; index < count; ++index) {
            items.emplace_back(DroppedName(drop, index));
        }
    }
    ::DragFinish(drop);
    m_intake->Add(items);
}

bool CDSF_HushtailDlg::OnSysCommand(WPARAM command) {
    switch (command & 0xFFF0) {
        case IDM_ABOUTBOX:
            CAboutDlg().DoModal(Handle());
            return true;
        case IDM_PADDING_ONLY:
            m_systemMenu->TogglePaddingOnly();
            return true;
        case IDM_IN_PLACE:
            m_systemMenu->ToggleInPlace();
            return true;
        case IDM_GAPLESS:
            m_systemMenu->ToggleGapless();
            return true;
        case IDM_TAIL_PLOT:
            OnShowTailPlot();
            return true;
        default:
            return false;
    }
}

// Enter and Escape reach the window as IDOK and IDCANCEL: with no OK or Cancel button,
// both close it.
void CDSF_HushtailDlg::OnCommand(int id) {
    switch (id) {
        case IDC_RUN_ALL:
            OnBnClickedRunAll();
            break;
        case IDC_RUN:
            OnBnClickedRun();
            break;
        case IDC_DELETE:
            OnBnClickedDelete();
            break;
        case IDC_DELETE_ALL:
            OnBnClickedDeleteAll();
            break;
        case IDC_BROWSE:
            OnBnClickedBrowse();
            break;
        case IDOK:
        case IDCANCEL:
            CloseOrStop();
            break;
        default:
            break;
    }
}

// The list's selection changes switch the picture's item, and need nothing but the answer 0.
INT_PTR CDSF_HushtailDlg::OnNotify(const NMHDR& header, LPARAM lParam) {
    if (header.idFrom != IDC_LIST_FILES) {
        return FALSE;
    }
    switch (header.code) {
        case LVN_GETDISPINFOW:
            m_listView->OnGetDispInfo(*reinterpret_cast<NMLVDISPINFOW*>(lParam));
            return TRUE;
        case LVN_ODFINDITEMW:
            SetResult(m_listView->OnFindItem(*reinterpret_cast<const NMLVFINDITEMW*>(lParam)));
            return TRUE;
        case LVN_ITEMCHANGED:
        case LVN_ODSTATECHANGED:
            EnableTailPlotItem();
            SetResult(0);
            return TRUE;
        default:
            return FALSE;
    }
}

// Removes every selected row; no confirmation.
void CDSF_HushtailDlg::OnBnClickedDelete() {
    m_fileList.RemoveRows(m_listView->SelectedRows());
    EnableTailPlotItem();
}

void CDSF_HushtailDlg::OnBnClickedDeleteAll() {
    m_fileList.RemoveAll();
    EnableTailPlotItem();
}

// Asked on every selection change the list view reports, after removals, whose effect on the
// selection it need not report, and when the menu opens.
void CDSF_HushtailDlg::EnableTailPlotItem() const {
    if (m_systemMenu == nullptr) {
        return;
    }
    const auto selected =
        static_cast<int>(ListView_GetSelectedCount(ControlOf(MainControl::kList)));
    m_systemMenu->SetTailPlotUsable(MayShowTail(selected, Activity()));
}

// A greyed item's command can still arrive as a message someone sent.
void CDSF_HushtailDlg::OnShowTailPlot() {
    const std::vector<int> rows = m_listView->SelectedRows();
    if (!MayShowTail(static_cast<int>(rows.size()), Activity())) {
        return;
    }
    TailPlotDlg(m_fileList.PathOf(rows.front())).DoModal(Handle());
}

// The folder can only be chosen, never typed or cleared; cancelling keeps the old one.
void CDSF_HushtailDlg::OnBnClickedBrowse() {
    const std::optional<std::wstring> folder =
        m_dialogs.ChooseFolder(Handle(), Wide(texts::kBrowseTitle));
    if (!folder || folder->empty()) {
        return;
    }
    m_strOutputFolder = *folder;
    ::SetDlgItemTextW(Handle(), IDC_OUTPUT_FOLDER, m_strOutputFolder.c_str());
}

}  // namespace hushtail::win32
