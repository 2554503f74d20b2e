#include "batch_run.h"

#include <optional>
#include <string>

#include "dsf_hushtail_dlg.h"
#include "dsf_inspect.h"
#include "file_list_model.h"
#include "native_path.h"
#include "progress_dlg.h"

namespace {

const char kDoneText[] = "件の処理を実行しました";
const char kDoneCaption[] = "処理完了";

struct Tally {
    int handled = 0;    // files the loop took up, converted or not
    int converted = 0;  // s
};

// Shows the file about to be converted: k is the number converted so far plus one.
void DisplayStep(CDSF_HushtailDlg& dlg, const std::string& path, int k, int total) {
    dlg.OnUiThread([&] { dlg.m_progressDlg->ShowStep(DisplayText(path), k, total); });
}

// Converts one file and removes its row when that worked; remove runs on the UI thread.
template <typename RemoveRow>
bool ConvertFile(CDSF_HushtailDlg& dlg, const std::string& path, int total, Tally& tally,
                 RemoveRow removeRow) {
    DisplayStep(dlg, path, tally.converted + 1, total);
    const bool converted = dlg.SilenceTail(dsf::PathFromText(path));
    ++tally.handled;
    if (converted) {
        dlg.OnUiThread(removeRow);
        ++tally.converted;
    }
    return converted;
}

bool AbortRequested(const CDSF_HushtailDlg& dlg) {
    return !dlg.m_progressDlg->m_bContinue;
}

// Row r is the next file: a converted row goes, so the next file moves up into r.
Tally RunAllRows(CDSF_HushtailDlg& dlg) {
    FileListModel& rows = *dlg.m_fileModel;
    const int total = dlg.OnUiThread([&] { return rows.rowCount(); });
    Tally tally;
    int r = 0;
    while (tally.handled < total) {
        const auto path = dlg.OnUiThread([&]() -> std::optional<std::string> {
            return r < rows.rowCount() ? std::optional(rows.FilePath(r)) : std::nullopt;
        });
        if (!path) {
            break;
        }
        if (!ConvertFile(dlg, *path, total, tally, [&] { rows.RemoveRows({r}); })) {
            ++r;
        }
        if (AbortRequested(dlg)) {
            break;
        }
    }
    return tally;
}

// The rows selected at the start, followed wherever earlier removals move them.
Tally RunSelectedRows(CDSF_HushtailDlg& dlg) {
    FileListModel& rows = *dlg.m_fileModel;
    const int total = dlg.OnUiThread([&] { return static_cast<int>(dlg.m_runRows.size()); });
    Tally tally;
    for (int i = 0; i < total; ++i) {
        // Persistent indexes live on the UI thread; the worker only names them by position.
        const auto row = [&] { return dlg.m_runRows[static_cast<std::size_t>(i)]; };
        const auto path = dlg.OnUiThread([&]() -> std::optional<std::string> {
            return row().isValid() ? std::optional(rows.FilePath(row().row())) : std::nullopt;
        });
        if (!path) {
            continue;
        }
        ConvertFile(dlg, *path, total, tally, [&] { rows.RemoveRows({row().row()}); });
        if (AbortRequested(dlg)) {
            break;
        }
    }
    return tally;
}

}  // namespace

unsigned BatchThreadProc(CDSF_HushtailDlg* dialog) {
    CDSF_HushtailDlg& dlg = *dialog;
    const bool allRows = dlg.m_runMode == "All";
    const Tally tally = allRows ? RunAllRows(dlg) : RunSelectedRows(dlg);
    dlg.OnUiThread([&] { dlg.EndBusy(); });
    // An all-rows run reports whenever it took up a file; a selected-rows run only when it
    // converted one. A window closed during the run just closes.
    const bool report = allRows ? tally.handled > 0 : tally.converted > 0;
    if (report && !dlg.OnUiThread([&] { return dlg.IsClosePending(); })) {
        dlg.InformUser(std::to_string(tally.converted) + kDoneText, kDoneCaption);
    }
    return 1;
}
