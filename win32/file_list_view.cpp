// The file list as a virtual report-style list view whose cells are asked for when drawn.
#include "file_list_view.h"

#include <commctrl.h>

#include <algorithm>

#include "wide_text.h"
#include "window_texts.h"

namespace hushtail::win32 {

FileListView::FileListView(HWND list, const FileList& rows) : list_(list), rows_(rows) {}

void FileListView::InitListColumns() {
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
    for (int column = 0; column < texts::kColumnCount; ++column) {
        std::wstring header = Wide(texts::kColumnHeaders[static_cast<std::size_t>(column)]);
        LVCOLUMNW layout{};
        layout.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        layout.fmt = LVCFMT_LEFT;
        layout.cx = texts::kColumnWidths[static_cast<std::size_t>(column)];
        layout.pszText = header.data();
        layout.iSubItem = column;
        ::SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                       reinterpret_cast<LPARAM>(&layout));
    }
}

std::vector<int> FileListView::SelectedRows() const {
    std::vector<int> rows;
    int item = -1;
    while ((item = ListView_GetNextItem(list_, item, LVNI_SELECTED)) != -1) {
        rows.push_back(item);
    }
    return rows;
}

// The list view copies the text before the next request, so it is written into its buffer.
void FileListView::OnGetDispInfo(NMLVDISPINFOW& info) const {
    if ((info.item.mask & LVIF_TEXT) == 0 || info.item.pszText == nullptr ||
        info.item.cchTextMax <= 0) {
        return;
    }
    const std::wstring text = Wide(rows_.Text(info.item.iItem, info.item.iSubItem));
    const std::size_t room = static_cast<std::size_t>(info.item.cchTextMax) - 1;
    const std::size_t length = text.size() < room ? text.size() : room;
    text.copy(info.item.pszText, length);
    info.item.pszText[length] = L'\0';
}

void FileListView::DeferCounts(bool defer) {
    deferCounts_ = defer;
    if (!defer) {
        ShowCount();
    }
}

void FileListView::ShowCountIfDue() {
    if (std::chrono::steady_clock::now() >= nextCountAt_) {
        ShowCount();
    }
}

// Rows come only at the end: the rows above stay where they are, and so does the view. A
// count that is slow to set waits longer before the next, so that setting it never takes
// more than a share of the window's time.
void FileListView::ShowCount() {
    const auto start = std::chrono::steady_clock::now();
    if (ListView_GetItemCount(list_) != rows_.Count()) {
        ListView_SetItemCountEx(list_, rows_.Count(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    }
    const auto end = std::chrono::steady_clock::now();
    nextCountAt_ = end + std::max<std::chrono::steady_clock::duration>(
                             kCountInterval, kCountCostFactor * (end - start));
}

void FileListView::EndInsertRows() {
    if (!deferCounts_) {
        ShowCount();
    }
}

// From the last to the first, so that each number still names its item; each deletion moves
// the selection of the rows below. The list view draws again once, at the end. Rows not
// shown yet are shown first, so that the view's items are the list's rows.
void FileListView::BeginRemoveRows(int first, int last) {
    ShowCount();
    ::SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    for (int row = last; row >= first; --row) {
        ListView_DeleteItem(list_, row);
    }
}

void FileListView::EndRemoveRows() {
    ::SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list_, nullptr, TRUE);
}

void FileListView::BeginReset() {
    ListView_DeleteAllItems(list_);
}

// Typing in the list finds a row by its file name, from the row after the current one on,
// without regard to case, as a list view with texts of its own does.
int FileListView::OnFindItem(const NMLVFINDITEMW& find) const {
    const LVFINDINFOW& info = find.lvfi;
    const int count = rows_.Count();
    if ((info.flags & (LVFI_STRING | LVFI_PARTIAL)) == 0 || info.psz == nullptr || count == 0) {
        return -1;
    }
    const std::wstring typed = info.psz;
    const bool prefix = (info.flags & LVFI_PARTIAL) != 0;
    const int start = find.iStart >= 0 && find.iStart < count ? find.iStart : 0;
    const int tries = (info.flags & LVFI_WRAP) != 0 ? count : count - start;
    for (int i = 0; i < tries; ++i) {
        const int row = (start + i) % count;
        std::wstring name = Wide(rows_.Text(row, 0));
        if (prefix && name.size() > typed.size()) {
            name.resize(typed.size());
        }
        if (::CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), typed.c_str(),
                                   static_cast<int>(typed.size()), TRUE) == CSTR_EQUAL) {
            return row;
        }
    }
    return -1;
}

}  // namespace hushtail::win32
