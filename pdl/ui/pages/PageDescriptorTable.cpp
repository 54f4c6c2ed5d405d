#include "PageDescriptorTable.h"

#include "BasicPage.h"
#include "LayoutPage.h"
#include "PaperPage.h"
#include "DeviceSettingsPage.h"
#include "SecurePrintPage.h"
#include "WatermarkPage.h"

const PageDescriptor PageDescriptorTable[kDocumentPageCount] = {
    {111, 106, BasicPageProc},         // Basic
    {693, 216, PaperPageProc},         // Paper
    {626, 126, LayoutPageProc},        // Layout
    {645, 142, WatermarkPageProc},     // Watermark
    {1069, 178, SecurePrintPageProc},  // Secure print
};

const PageDescriptor DevicePageDescriptor = {651, 274, DeviceSettingsPageProc};  // Device settings
