// A batch run: converting rows of the file list one after another on a worker thread.
#pragma once

class CDSF_HushtailDlg;

// The worker's procedure. The window is already busy when it starts; it converts the rows
// that the window's m_runMode names ("All": every row; else the selected ones), puts the
// window back to idle, and tells the user how many files were converted. Returns 1.
unsigned BatchThreadProc(CDSF_HushtailDlg* dialog);
