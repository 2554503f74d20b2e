// The list view of the main window: it shows the rows of a FileList, which it follows
// through FileListObserver. It is a virtual list view (LVS_OWNERDATA): it holds only the
// number of rows and which are selected, and asks for each cell when it draws it, so the
// rows' texts exist once, in the FileList, and a few hundred rows come in as one count.
#pragma once

// <windows.h> before the common controls' header, which needs it.
#include "windows_api.h"

#include <commctrl.h>

#include <chrono>
#include <vector>

#include "file_list.h"

namespace hushtail::win32 {

class FileListView : public FileListObserver {
  public:
    // list is the list view control.
    FileListView(HWND list, const FileList& rows);

    // Five left-aligned columns of the core's headers and widths; whole rows selected.
    void InitListColumns();
    // The selected rows, in list order.
    std::vector<int> SelectedRows() const;
    // LVN_GETDISPINFOW: fills in the text of the cell the list view asks for.
    void OnGetDispInfo(NMLVDISPINFOW& info) const;
    // LVN_ODFINDITEMW, typing in the list: the next row whose file name starts with what
    // was typed, or -1.
    int OnFindItem(const NMLVFINDITEMW& find) const;

    // During an intake the list view's row count follows the rows at most every
    // kCountInterval, or kCountCostFactor times as long as the last change took: each change
    // redraws the scroll bar, which is slow on some systems (Wine among them: see
    // bench/win_intake_latency), and an intake would change it on every tick. Turning it off
    // shows every row at once.
    void DeferCounts(bool defer);
    // On each of the intake's ticks: shows the rows that came in, once the interval is over.
    void ShowCountIfDue();

    // FileListObserver.
    void EndInsertRows() override;
    void BeginRemoveRows(int first, int last) override;
    void EndRemoveRows() override;
    void BeginReset() override;

  private:
    static constexpr std::chrono::milliseconds kCountInterval{100};
    static constexpr int kCountCostFactor = 4;
    void ShowCount();

    HWND list_;
    const FileList& rows_;
    bool deferCounts_ = false;
    std::chrono::steady_clock::time_point nextCountAt_;
};

}  // namespace hushtail::win32
