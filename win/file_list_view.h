// The list view of the main window: it shows the rows of a FileList, which it follows
// through FileListObserver. Its items hold no text; the list view asks for each cell when it
// draws it, so the rows' texts exist once, in the FileList.
#pragma once

// <windows.h> before the common controls' header, which needs it.
#include "windows_api.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "file_list.h"
#include "user_dialogs.h"

namespace hushtail::win {

class FileListView : public FileListObserver {
  public:
    // list is the list view control, in the dialog owner, which shows refusals.
    FileListView(HWND list, HWND owner, const FileList& rows, UserDialogs& dialogs);

    // Five left-aligned columns of the core's headers and widths; whole rows selected.
    void InitListColumns();
    // The selected rows, in list order.
    std::vector<int> SelectedRows() const;
    // LVN_GETDISPINFOW: fills in the text of the cell the list view asks for.
    void OnGetDispInfo(NMLVDISPINFOW& info) const;

    // FileListObserver.
    void BeginInsertRows(int first, int last) override;
    void EndInsertRows() override;
    void BeginRemoveRows(int first, int last) override;
    void BeginReset() override;
    void Refused(const std::string& text, const std::string& caption) override;

  private:
    HWND list_;
    HWND owner_;
    const FileList& rows_;
    UserDialogs& dialogs_;
    int insertFirst_ = 0;
    int insertLast_ = -1;
};

}  // namespace hushtail::win
