// Resource ids of the status monitor: those it shares with the pop-up (StatusRes.h) and its own. Everything
// lives in the language library; the program itself carries no resources.
#pragma once
#include "StatusRes.h"

// Device-information text when the device did not answer (after IDS_DEVICE_VERSION).
#define IDS_DEVICE_NOT_AVAILABLE 1140

// The tray icon's callback message.
#define WM_TRAY_NOTIFY 32778
