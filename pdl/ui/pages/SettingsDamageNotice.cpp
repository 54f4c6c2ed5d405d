#include "SettingsDamageNotice.h"

#include "PageStrings.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "QoWide.h"
#include "ReadingOrder.h"
#include "UserSettingsFile.h"

#include <string>

namespace {

constexpr UINT kNoticeMessage = WM_APP + 0x2D1;
constexpr int kTextChars = 1024;
constexpr char16_t kLeftToRightMark = 0x200E;

// Whether the character has a left-to-right direction of its own (a letter) or takes it from a letter
// before it (a digit).
bool ReadsLeftToRight(WCHAR c)
{
    WORD type = 0;
    return GetStringTypeW(CT_CTYPE2, &c, 1, &type) && (type == C2_LEFTTORIGHT || type == C2_EUROPENUMBER);
}

// The damaged copy's path in a right-to-left message, on lines of its own that read from left to right.
// Wine orders each line of a message box by itself, after wrapping it (Windows orders the paragraph first),
// and wraps a path before a backslash: the line "\sprucesettings.dat" of a right-to-left paragraph is drawn
// "sprucesettings.dat\". So the path is broken here, before backslashes, into lines that Wine's box does not
// wrap again (Wine wraps a message box's text in a column 176 dialog units wide of the message font; these
// keep within 160). A line ends only after a letter or digit, and one that starts with a backslash starts
// with a left-to-right mark. Wine draws the mark as a blank, at the left end of the line, that its message
// box does not count in the line's width: no more than that blank may be cut off there.
std::u16string PathLines(const WCHAR* path)
{
    NONCLIENTMETRICSW metrics = {sizeof metrics};
    HFONT font = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)
                     ? CreateFontIndirectW(&metrics.lfMessageFont)
                     : nullptr;
    HDC dc = GetDC(nullptr);
    HGDIOBJ before = font ? SelectObject(dc, font) : nullptr;
    auto measure = [dc](const std::u16string& text) {
        SIZE size = {};
        GetTextExtentPoint32W(dc, reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    const int averageWidth = (measure(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    const int width = MulDiv(160, averageWidth, 4);
    std::u16string lines, line;
    auto endLine = [&] {
        if (!lines.empty())
            lines += u'\n';
        if (!ReadsLeftToRight(line[0]))
            lines += kLeftToRightMark;
        lines += line;
        line.clear();
    };
    for (const WCHAR* p = path; *p;) {
        const WCHAR* end = p + 1;
        while (*end && *end != L'\\')
            ++end;
        const std::u16string piece(reinterpret_cast<const char16_t*>(p), end - p);
        if (!line.empty() && ReadsLeftToRight(line.back()) && measure(line + piece) > width)
            endLine();
        line += piece;
        p = end;
    }
    if (!line.empty())
        endLine();
    if (before)
        SelectObject(dc, before);
    ReleaseDC(nullptr, dc);
    if (font)
        DeleteObject(font);
    return lines;
}

}  // namespace

void PostSettingsDamageNotice(HWND page, bool held)
{
    PostMessageW(page, kNoticeMessage, held ? 1 : 0, 0);
}

bool HandleSettingsDamageNotice(HWND page, const DriverUiContext* ctx, UINT message, WPARAM wParam)
{
    if (message != kNoticeMessage)
        return false;
    if (!ctx || !ctx->resourceLibrary)
        return true;  // nothing can be said without the texts: the notice waits for a sheet that can
    SettingsDamageNotice notice;
    if (!TakeSettingsDamageNotice(&notice)) {
        notice = {};
        notice.kind = SettingsNoticeKind::InUse;
        if (!wParam || !GetSettingsFilePath(notice.copy))
            return true;
    }
    // The texts of each kind: a damaged file's counts and its copy; else the one path.
    static const struct {
        UINT caption, text;
    } kTexts[] = {
        {IDS_SETTINGS_DAMAGED_CAPTION, IDS_SETTINGS_DAMAGED_TEXT},
        {IDS_SETTINGS_UNREADABLE_CAPTION, IDS_SETTINGS_UNREADABLE_TEXT},
        {IDS_SETTINGS_IN_USE_CAPTION, IDS_SETTINGS_IN_USE_TEXT},
        {IDS_SETTINGS_NOT_SAVED_CAPTION, IDS_SETTINGS_NOT_SAVED_TEXT},
    };
    const auto& texts = kTexts[static_cast<int>(notice.kind)];
    WCHAR format[kTextChars], caption[kTextChars], text[2 * kTextChars];
    LoadPageString(ctx, texts.text, format, kTextChars);
    LoadPageString(ctx, texts.caption, caption, kTextChars);
    const std::u16string lines = IsRightToLeft() ? PathLines(notice.copy) : std::u16string();
    const WCHAR* path = IsRightToLeft() ? reinterpret_cast<const WCHAR*>(lines.c_str()) : notice.copy;
    const int written = notice.kind == SettingsNoticeKind::Damaged
                            ? qo::FormatW(text, sizeof text / sizeof text[0], format, notice.profiles,
                                          notice.customPapers, notice.watermarks, path)
                            : qo::FormatW(text, sizeof text / sizeof text[0], format, path);
    if (written < 0)
        lstrcpynW(text, path, kTextChars);
    HWND sheet = GetParent(page);
    ShowMessageBox(sheet ? sheet : page, text, caption, MB_OK | MB_ICONWARNING);
    return true;
}
