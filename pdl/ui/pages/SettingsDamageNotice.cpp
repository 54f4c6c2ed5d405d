#include "SettingsDamageNotice.h"

#include "PageHelpers.h"
#include "Pcl6Support.h"
#include "QoWide.h"
#include "UserSettingsFile.h"

namespace {

constexpr UINT kNoticeMessage = WM_APP + 0x2D1;
constexpr UINT kCaptionId = 2090;
constexpr UINT kTextId = 2091;
constexpr int kTextChars = 1024;

}  // namespace

void PostSettingsDamageNotice(HWND page)
{
    PostMessageW(page, kNoticeMessage, 0, 0);
}

bool HandleSettingsDamageNotice(HWND page, const DriverUiContext* ctx, UINT message)
{
    if (message != kNoticeMessage)
        return false;
    if (!ctx || !ctx->resourceLibrary)
        return true;  // nothing can be said without the texts: the notice waits for a sheet that can
    SettingsDamageNotice notice;
    if (!TakeSettingsDamageNotice(&notice))
        return true;
    WCHAR format[kTextChars], caption[kTextChars], text[kTextChars + MAX_PATH + 40];
    LoadPageString(ctx, kTextId, format, kTextChars);
    LoadPageString(ctx, kCaptionId, caption, kTextChars);
    if (qo::FormatW(text, sizeof text / sizeof text[0], format, notice.profiles, notice.customPapers,
                    notice.watermarks, notice.copy) < 0)
        lstrcpynW(text, notice.copy, kTextChars);
    HWND sheet = GetParent(page);
    ShowMessageBox(sheet ? sheet : page, text, caption, MB_OK | MB_ICONWARNING);
    return true;
}
