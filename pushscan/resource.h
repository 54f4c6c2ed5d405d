// String ids of netscanbind.
#pragma once
#define IDS_SCAN_APPLICATION 129
#define IDS_UNINSTALL 130
#define IDS_PUSH_SCAN_MANAGER 131
