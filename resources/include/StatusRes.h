// Resource ids of the status monitor (qocedarsm.exe) and the status pop-up (qocedarsd.exe). Both programs
// carry no resources of their own: everything below lives in their language library qocedarsm<suffix>.dll,
// the pictures in qocedarsmgifrc.dll. Included by the programs and by the .rc files of those libraries.
#pragma once

// Dialogs.
#define IDD_STATUSMONITOR 102   // monitor main window (class "StatusMonitor")
#define IDD_SHOWDLG 103         // pop-up (class "ShowDlg")
#define IDD_ABOUTBOX 104        // about box
#define IDD_MSGDLG 159          // device-information box

// Icons and the tray menu.
#define IDR_MAINFRAME 128       // program icon
#define IDR_TRAYMENU 129        // tray context menu (also the tray icon's id)
#define IDI_TRAY_NORMAL 130     // tray icon, every printer well
#define IDI_TRAY_ERROR 155      // tray icon, a printer reports an error

// Bitmaps: backgrounds and picture buttons (normal, pressed, hover).
#define IDB_MONITOR_BACK 131
#define IDB_ABOUT_NORMAL 132
#define IDB_ABOUT_HOVER 133
#define IDB_ABOUT_PRESSED 134
#define IDB_POPUP_CLOSE2_NORMAL 135
#define IDB_POPUP_CLOSE2_HOVER 136
#define IDB_POPUP_CLOSE2_PRESSED 137
#define IDB_BOX_BACK 139
#define IDB_OK_NORMAL 140
#define IDB_OK_HOVER 141
#define IDB_OK_PRESSED 142
#define IDB_POPUP_BACK 143
#define IDB_CLOSE_ACTIVE 144
#define IDB_CLOSE_NORMAL 145
#define IDB_MINIMISE_ACTIVE 146
#define IDB_MINIMISE_NORMAL 147
#define IDB_HIDE_NORMAL 152
#define IDB_HIDE_HOVER 153
#define IDB_HIDE_PRESSED 154
#define IDB_CAPTION_CLOSE_ACTIVE 157
#define IDB_CAPTION_CLOSE_NORMAL 158

// Strings.
#define IDS_ABOUT_TITLE 1003
#define IDS_POPUP_LABEL_TONER 1005
#define IDS_ABOUT_PRODUCT 1006
#define IDS_STATUS_STANDBY 1007       // monitor text of state 7
#define IDS_ABOUT_COPYRIGHT 1008
#define IDS_POPUP_LABEL_PRINTER 1009
#define IDS_POPUP_LABEL_LINK 1010
#define IDS_HELP_LINK 1011            // target of the help command and of the pop-up's link
#define IDS_TONER_UNKNOWN 1012
#define IDS_POPUP_TITLE_SUFFIX 1014   // a pop-up's window title is the printer name followed by this

// Texts of the printer states: the title (also the monitor's text) and the description of each.
#define IDS_OFFLINE_TITLE 1025
#define IDS_OFFLINE_TEXT 1026
#define IDS_ERROR_CALL_TITLE 1027
#define IDS_ERROR_CALL_TEXT 1028
#define IDS_STATUS_PROCESSING 1029
#define IDS_STATUS_PROCESSING_TEXT 1030
#define IDS_STATUS_PAUSED 1039
#define IDS_STATUS_PAUSED_TEXT 1040
#define IDS_STATUS_READY 1041     // state 1; also the list's text for an empty status
#define IDS_STATUS_READY_TEXT 1042
#define IDS_STATUS_CANCELLING 1043
#define IDS_STATUS_CANCELLING_TEXT 1044
#define IDS_STATUS_WARMING_UP 1045
#define IDS_STATUS_WARMING_UP_TEXT 1046
#define IDS_STATUS_PRINTING 1047
#define IDS_STATUS_PRINTING_TEXT 1048
#define IDS_STATUS_SLEEPING 1049  // state 0
#define IDS_STATUS_SLEEPING_TEXT 1050
#define IDS_FRONT_COVER_OPEN 1051
#define IDS_FRONT_COVER_OPEN_TEXT 1052
#define IDS_REAR_COVER_OPEN 1053
#define IDS_REAR_COVER_OPEN_TEXT 1054
#define IDS_JAM_FEEDER 1055
#define IDS_JAM_FEEDER_TEXT 1056
#define IDS_JAM_INSIDE 1057
#define IDS_JAM_INSIDE_TEXT 1058
#define IDS_JAM_OUTPUT 1059
#define IDS_JAM_OUTPUT_TEXT 1060
#define IDS_TONER_LOW_1_TITLE 1061
#define IDS_TONER_LOW_1_TEXT 1062
#define IDS_NO_TONER 1063
#define IDS_NO_TONER_TEXT 1064
#define IDS_TONER_UNSUPPORTED 1065
#define IDS_OUT_OF_TONER 1067
#define IDS_DRUM_END_OF_LIFE 1069
#define IDS_REPLACE_DRUM 1071
#define IDS_REPLACE_DRUM_TEXT 1072
#define IDS_MEMORY_FULL 1073
#define IDS_MEMORY_FULL_TEXT 1074
#define IDS_MANUAL_FEED 1075
#define IDS_MANUAL_FEED_TEXT 1076
#define IDS_FAX_MEMORY_FULL 1077
#define IDS_PRINT_DATA_ERROR 1079
#define IDS_JAM 1081
#define IDS_JAM_TEXT 1082
#define IDS_OUT_OF_PAPER 1083
#define IDS_OUT_OF_PAPER_TEXT 1084
#define IDS_PAPER_MISMATCH 1085
#define IDS_PAPER_MISMATCH_TEXT 1086
#define IDS_TONER_LOW_2_TITLE 1087
#define IDS_TONER_LOW_2_TEXT 1088
#define IDS_TONER_LOW_3_TITLE 1089
#define IDS_TONER_LOW_3_TEXT 1090
#define IDS_TONER_UNSUPPORTED_TEXT 1091
#define IDS_OUT_OF_TONER_TEXT 1092
#define IDS_DRUM_END_OF_LIFE_TEXT 1093
#define IDS_FAX_MEMORY_FULL_TEXT 1094
#define IDS_PRINT_DATA_ERROR_TEXT 1095

// Monitor window, tray and device information.
#define IDS_MONITOR_NAME 1114         // tray tooltip, monitor caption
#define IDS_COLUMN_PRINTER 1115
#define IDS_COLUMN_STATUS 1116
#define IDS_COLUMN_PORT 1118
#define IDS_MENU_SHOW 1121
#define IDS_MENU_HELP 1122
#define IDS_MENU_EXIT 1123
#define IDS_DEVICE_VERSION 1126       // device-information text before the version numbers

// Controls of the monitor's dialogs.
#define IDC_HIDE 1000
#define IDC_ABOUT 1001
#define IDC_PRINTER_LIST 1002
#define IDC_ABOUT_OK 1004
#define IDC_ABOUT_PRODUCT 1006
#define IDC_ABOUT_VERSION 1007
#define IDC_ABOUT_COPYRIGHT 1008
#define IDC_MONITOR_NAME 1126
#define IDC_MONITOR_CLOSE 1127
#define IDC_ABOUT_CLOSE 1128
#define IDC_MSG_TEXT 1129
#define IDC_MSG_OK 1130
#define IDC_MSG_CLOSE 1131
#define IDC_MSG_TITLE 1133

// Controls of the pop-up.
#define IDC_POPUP_LABEL_TONER 1005
#define IDC_POPUP_LABEL_PRINTER 1009
#define IDC_POPUP_MINIMISE 1015
#define IDC_POPUP_CLOSE 1016
#define IDC_POPUP_NOTHING 1017
#define IDC_POPUP_TITLE 1019
#define IDC_POPUP_DESCRIPTION 1020
#define IDC_POPUP_TONER 1021
#define IDC_POPUP_PRINTER 1022
#define IDC_POPUP_LABEL_LINK 1023
#define IDC_POPUP_LINK 1024
#define IDC_POPUP_CLOSE2 1113
#define IDC_POPUP_PICTURE 1134

// Tray menu commands.
#define ID_TRAY_SHOW 32771
#define ID_TRAY_HELP 32772
#define ID_TRAY_ABOUT 32773
#define ID_TRAY_EXIT 32774
#define ID_TRAY_DEVICEINFO 32775
#define ID_TRAY_POPUP 32776

// Pictures of qocedarsmgifrc.dll (resource type "GIF").
#define IDG_FIRST 1200
#define IDG_LAST 1225
#define IDG_DEFAULT 1207
