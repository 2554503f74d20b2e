// Resource ids shared by the resource script and the window code.
#pragma once

// Templates, strings and the icon.
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_DSF_HUSHTAIL_DIALOG 102
#define IDR_MAINFRAME 128
#define IDD_PROGRESS 129
#define IDD_INTAKE 130
#define IDD_TAIL_PLOT 131

// The main window's controls.
#define IDC_LIST_FILES 1001
#define IDC_RUN_ALL 1007
#define IDC_DELETE_ALL 1008
#define IDC_RUN 1009
#define IDC_DELETE 1010
#define IDC_BROWSE 1011
#define IDC_OUTPUT_FOLDER 1012
#define IDC_OUTPUT_LABEL 1013

// The progress window's controls; its counter shares the output label's number, which is
// only unique within one window. The intake window has the same four under the same ids: its
// candidate in IDC_PROCESSING, its count in IDC_PROGRESS_COUNTER.
#define IDC_PROGRESS_COUNTER 1013
#define IDC_PROGRESS_BAR 1014
#define IDC_ABORT 1015
#define IDC_PROCESSING 1016

// The controls of the window with the picture of a track's end; its 閉じる is IDCANCEL, which
// Escape and the close box send as well.
#define IDC_TAIL_PICTURE 1017
#define IDC_TAIL_WORDS 1018

// System menu commands: the low four bits of a system command belong to the system, and
// the system's own commands start at 0xF000.
#define IDM_ABOUTBOX 0x0010
#define IDM_PADDING_ONLY 0x0020
#define IDM_IN_PLACE 0x0030
#define IDM_GAPLESS 0x0040
#define IDM_TAIL_PLOT 0x0050

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
