/*
 * Resource IDs of the controls test dialog, bound by DDX_Control in ButtonListLinkTest.
 */
#pragma once
#define IDD_CONTROLS 100
#define IDC_PICTURE 1001
#define IDC_BUTTON 1002
#define IDC_LINK 1003
#define IDC_LIST 1004
#define IDC_OTHER 1005
