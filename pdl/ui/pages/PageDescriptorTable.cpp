#include "PageDescriptorTable.h"

#include "BasicPage.h"
#include "LayoutPage.h"
#include "PaperPage.h"
#include "DeviceSettingsPage.h"
#include "Pcl6UiRes.h"
#include "SecurePrintPage.h"
#include "WatermarkPage.h"

constexpr PageDescriptor PageDescriptorTable[kDocumentPageCount] = {
    {IDD_BASIC, IDS_BASIC_TITLE, BasicPageProc},
    {IDD_PAPER, IDS_PAPER_TITLE, PaperPageProc},
    {IDD_LAYOUT, IDS_LAYOUT_TITLE, LayoutPageProc},
    {IDD_WATERMARK, IDS_WATERMARK_TITLE, WatermarkPageProc},
    {IDD_SECURE_PRINT, IDS_SECURE_PRINT, SecurePrintPageProc},
};

constexpr PageDescriptor DevicePageDescriptorTable[kDevicePageCount] = {
    {IDD_DEVICE_SETTINGS, IDS_DEVICE_SETTINGS_TITLE, DeviceSettingsPageProc},
};

namespace {

// A row left out would be a page without a template.
template <int N>
constexpr bool EveryPageHasARow(const PageDescriptor (&table)[N])
{
    for (const PageDescriptor& row : table)
        if (row.templateId == 0)   // (a procedure's address is no constant in the sanitizer build)
            return false;
    return true;
}
static_assert(EveryPageHasARow(PageDescriptorTable) && EveryPageHasARow(DevicePageDescriptorTable),
              "one row per page of SheetPages.h");

}  // namespace
