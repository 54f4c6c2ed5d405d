#include "PageDescriptorTable.h"

#include "BasicPage.h"
#include "LayoutPage.h"
#include "PaperPage.h"
#include "DeviceSettingsPage.h"
#include "Pcl6UiRes.h"
#include "SecurePrintPage.h"
#include "WatermarkPage.h"

const PageDescriptor PageDescriptorTable[kDocumentPageCount] = {
    {IDD_BASIC, IDS_BASIC_TITLE, BasicPageProc},
    {IDD_PAPER, IDS_PAPER_TITLE, PaperPageProc},
    {IDD_LAYOUT, IDS_LAYOUT_TITLE, LayoutPageProc},
    {IDD_WATERMARK, IDS_WATERMARK_TITLE, WatermarkPageProc},
    {IDD_SECURE_PRINT, IDS_SECURE_PRINT, SecurePrintPageProc},
};

const PageDescriptor DevicePageDescriptor = {IDD_DEVICE_SETTINGS, IDS_DEVICE_SETTINGS_TITLE, DeviceSettingsPageProc};
