// Resource ids of the class-library tests.
#pragma once
// The dialog ids take 100 to 102, the menu 200 and the string 300, so each kind of resource keeps
// its own hundred.
#define IDD_CONTROLS 100
#define IDD_CLASSED 101
#define IDD_MODAL 102
#define IDR_MENU 200
#define IDS_WHERE 300

// Control ids inside the dialogs run from 1001 up; the menu item's id stands apart at 2001.
#define IDC_PUSH 1001
#define IDC_DRAWN 1002
#define IDC_CHECK 1003
#define IDC_RADIO1 1004
#define IDC_RADIO2 1005
#define IDC_RADIO3 1006
#define IDC_NAME 1007
#define IDC_COPIES 1008
#define IDC_LOGO 1009
#define IDC_COMBO 1010
#define IDC_LIST 1011
#define IDC_LISTVIEW 1012
#define IDC_PROGRESS 1013
#define IDC_SPIN 1014
#define IDC_DATE 1015
#define IDC_MENUITEM 2001
