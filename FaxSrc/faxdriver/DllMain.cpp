// The driver is all in faxdrv_core; this unit only anchors the DLL target.
#include "FaxDriver.h"
