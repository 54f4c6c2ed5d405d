#include "PageMessages.h"

#include "PageStrings.h"
#include "PaperTables.h"
#include "Pcl6UiRes.h"
#include "QoWide.h"

namespace {

constexpr UINT kCaptionWarning = IDS_WARNING;
constexpr UINT kCaptionError = IDS_ERROR;
constexpr UINT kCaptionNotice = IDS_NOTICE;

}  // namespace

int ShowMessageById(HWND window, const DriverUiContext* ctx, UINT textId, UINT captionId, UINT style)
{
    if (!ctx || !ctx->resourceLibrary)
        return 0;
    WCHAR text[kPageStringChars], caption[kPageStringChars];
    LoadPageString(ctx, textId, text, kPageStringChars);
    LoadPageString(ctx, captionId, caption, kPageStringChars);
    return ShowMessageBox(window, text, caption, style);
}

void WarnById(HWND window, const DriverUiContext* ctx, UINT id)
{
    ShowMessageById(window, ctx, id, kCaptionWarning, MB_ICONWARNING);
}

void ErrorById(HWND window, const DriverUiContext* ctx, UINT id)
{
    ShowMessageById(window, ctx, id, kCaptionError, MB_ICONERROR);
}

int AskYesNoById(HWND window, const DriverUiContext* ctx, UINT id)
{
    return ShowMessageById(window, ctx, id, kCaptionWarning, MB_ICONWARNING | MB_YESNO) == IDYES ? IDYES : IDNO;
}

void ShowMediaConflictMessage(HWND window, const DriverUiContext* ctx, int mediaCode)
{
    if (!ctx || !ctx->resourceLibrary)
        return;
    WCHAR parts[4][kPageStringChars] = {};
    for (const MediaTypeRow& row : MediaTypeTable)
        if (row.code == mediaCode)
            LoadPageString(ctx, row.nameId, parts[0], kPageStringChars);
    LoadPageString(ctx, IDS_NOT_TWO_SIDED_PART, parts[1], kPageStringChars);
    LoadPageString(ctx, IDS_CHOOSE_ONE_SIDED_PART, parts[2], kPageStringChars);
    LoadPageString(ctx, IDS_ON_THIS_TYPE_PART, parts[3], kPageStringChars);
    WCHAR text[260], caption[kPageStringChars];
    qo::FormatW(text, 260, L"%s%s%s%s", parts[0], parts[1], parts[2], parts[3]);
    LoadPageString(ctx, kCaptionNotice, caption, kPageStringChars);
    ShowMessageBox(window, text, caption, MB_ICONWARNING);
}

void ShowPaperDuplexMessage(HWND window, const DriverUiContext* ctx, DuplexConflictOutcome outcome)
{
    ShowMessageById(window, ctx,
                    outcome == DuplexConflictOutcome::PaperKept ? IDS_PAPER_KEPT_TWO_SIDED : IDS_PAPER_ONE_SIDED_KEPT,
                    kCaptionNotice, MB_ICONWARNING);
}

void ShowMessage5032(HWND window, const DriverUiContext* ctx)
{
    ShowMessageById(window, ctx, IDS_DUPLEX_NOT_22UP, kCaptionNotice, MB_ICONWARNING);
}

void ShowMessage2067or2068(HWND window, const DriverUiContext* ctx, int kind)
{
    ShowMessageById(window, ctx, kind == 1 ? IDS_22UP_NOT_WATERMARK : IDS_WATERMARK_NOT_22UP, kCaptionNotice, MB_ICONWARNING);
}
