// The file list as a report-style list view whose cells are asked for when drawn.
#include "file_list_view.h"

#include <commctrl.h>

#include "wide_text.h"
#include "window_texts.h"

namespace hushtail::win {

FileListView::FileListView(HWND list, HWND owner, const FileList& rows, UserDialogs& dialogs)
    : list_(list), owner_(owner), rows_(rows), dialogs_(dialogs) {}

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

void FileListView::BeginInsertRows(int first, int last) {
    insertFirst_ = first;
    insertLast_ = last;
}

// Every cell of a new item is asked for, the item's own text and each column's.
void FileListView::EndInsertRows() {
    for (int row = insertFirst_; row <= insertLast_; ++row) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = LPSTR_TEXTCALLBACKW;
        const int at = static_cast<int>(
            ::SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        for (int column = 1; column < texts::kColumnCount; ++column) {
            LVITEMW cell{};
            cell.iSubItem = column;
            cell.pszText = LPSTR_TEXTCALLBACKW;
            ::SendMessageW(list_, LVM_SETITEMTEXTW, static_cast<WPARAM>(at),
                           reinterpret_cast<LPARAM>(&cell));
        }
    }
    insertLast_ = insertFirst_ - 1;
}

// From the last to the first, so that each number still names its item.
void FileListView::BeginRemoveRows(int first, int last) {
    for (int row = last; row >= first; --row) {
        ListView_DeleteItem(list_, row);
    }
}

void FileListView::BeginReset() {
    ListView_DeleteAllItems(list_);
}

void FileListView::Refused(const std::string& text, const std::string& caption) {
    dialogs_.Inform(owner_, Wide(text), Wide(caption));
}

}  // namespace hushtail::win
