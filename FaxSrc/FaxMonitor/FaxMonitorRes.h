// Resource ids of the fax monitor (its own resources and the strings it takes from the fax resource library).
#pragma once

#define IDS_FAX_SENDING 48
#define IDS_FAX_SIZE_LIMIT 49
#define IDS_FAX_MONITOR_TITLE 50

#define IDD_FAXMONITOR_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_MESSAGE 1000

// The window class of dialog 102: a later monitor finds the earlier one for the same printer by this class
// and the printer name as its title.
#define FAXMONITOR_WINDOW_CLASS "QoCedarFaxMonitor"
