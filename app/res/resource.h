// Resource identifiers of Solvix.exe and its language modules. Both sides
// use the same numbers: a language module replaces the executable's dialogs
// and strings one for one.
#pragma once

// Dialog templates.
#define IDD_ABOUTBOX 100  // only in the language modules
#define IDD_SOLVIX_DIALOG 102
#define IDD_HTML_DIALOG 103
#define IDD_FIND_DIALOG 104

// Icon, accelerator table and the guide frame's placeholder menu.
#define IDR_MAINFRAME 128

// Controls.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
#define IDC_LIST_RESULT 1000
#define IDC_STATIC_STATUS 1003
#define IDC_STATIC_TIME 1004
#define IDC_BUTTON_START 1007
#define IDC_STATIC_HTML 1008
#define IDC_STATIC_TITLE 1011
#define IDC_EDIT_FIND 1013
#define IDC_GROUP_STATE 1024
#define IDC_STATIC_VERSION 1030
#define IDC_STATIC_COPYRIGHT 1031

// Strings.
#define IDS_COLUMN_ID 1
#define IDS_COLUMN_DESCRIPTION 3
#define IDS_STOP_QUESTION 4
#define IDS_CAPTION_WARNING 5
#define IDS_CAPTION_MESSAGE 6
#define IDS_JOB_ENDED 7
#define IDS_SCANING_TROUBLE 8
#define IDS_SCANING_PRODUCT 9
#define IDS_GATHERING_PROCESSES 10
#define IDS_GATHERING_REPORT 11
#define IDS_INITIALIZE_PRODUCTS 12
#define IDS_INSTALL_PRODUCT 13
#define IDS_RULE_FILE_UNREADABLE 14
#define IDS_NOT_A_REPORT 15
#define IDS_REPORT_UNREADABLE 16
#define IDS_NO_RULE_KEY 17
#define IDS_CAPTION_ERROR 18
#define IDS_REPORT_NO_LABELS 31
#define IDS_NOT_JUDGED 32
#define IDS_REPORT_TRUNCATED 33
#define IDS_NO_TROUBLE_FILES 19
#define IDS_RULE_FILE_MISSING 20
#define IDS_FILE_CANNOT_BE_READ 21
#define IDS_REASON_ACCESS_DENIED 22
#define IDS_REASON_NOT_REGULAR 23
#define IDS_REASON_LINK_LOOP 24
#define IDS_REASON_LINE_TOO_LONG 25
#define IDS_REASON_OUT_OF_MEMORY 26
#define IDS_NO_HTML_VIEW 34
#define IDS_VIEWER_MISSING 35
#define IDS_REPORT_MISSING 36
#define IDS_NO_EXTRACT_FOLDER 37
#define IDS_RULES_REFUSED 38
#define IDS_GUIDE_REFUSED 39
#define IDS_GUIDE_NOT_COPIED 40
#define IDS_ABOUTBOX 101  // only in the language modules

// Commands.
#define IDM_ABOUTBOX 0x0010
#define ID_OPEN_REPORT 32772
#define ID_FIND_TROUBLE 32773
#define ID_VERIFY_RULES 32774
#define ID_DUMMY 32775
