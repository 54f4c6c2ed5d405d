// The class library of the package's programs and user-interface DLLs: application object, windows,
// dialogs, message maps, data exchange and control wrappers on Wine's real windows and controls.
// See platform/afx/README.md.
#pragma once
#include "QoAfxMsg.h"
#include "QoAfxWnd.h"
#include "QoAfxApp.h"
#include "QoAfxDialog.h"
#include "QoAfxCtrl.h"
#include "QoAfxThread.h"
