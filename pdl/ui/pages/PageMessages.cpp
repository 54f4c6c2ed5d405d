/*
 * Shows the message boxes of the pages. Each helper picks a text id and one of three caption ids,
 * loads both strings from the context's resource library and hands them to ShowMessageBox with an
 * icon style. ShowMediaConflictMessage builds its own text: it puts the media type's name where
 * the sentence's %s stands, so the sentence is never used as a format string.
 */
#include "PageMessages.h"

#include "PageStrings.h"
#include "PaperTables.h"
#include "Pcl6UiRes.h"
#include "QoWide.h"

#include <string>

namespace {

constexpr UINT kCaptionWarning = IDS_WARNING;
constexpr UINT kCaptionError = IDS_ERROR;
constexpr UINT kCaptionNotice = IDS_NOTICE;

}  // namespace

int ShowMessageById(HWND window, const DriverUiContext* ctx, UINT textId, UINT captionId, UINT style)
{
    // Without a library no string can load, so nothing is shown and 0 is returned.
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
    // Any result but IDYES, including 0 when nothing was shown, counts as IDNO.
    return ShowMessageById(window, ctx, id, kCaptionWarning, MB_ICONWARNING | MB_YESNO) == IDYES ? IDYES : IDNO;
}

void ShowMediaConflictMessage(HWND window, const DriverUiContext* ctx, int mediaCode)
{
    if (!ctx || !ctx->resourceLibrary)
        return;
    WCHAR name[kPageStringChars] = {}, sentence[kPageStringChars] = {}, caption[kPageStringChars];
    // The name stays empty when no row has this code; when several rows match, the last one wins.
    for (const MediaTypeRow& row : MediaTypeTable)
        if (row.code == mediaCode)
            LoadPageString(ctx, row.nameId, name, kPageStringChars);
    // The sentence is whole in each language, with the type's name where its %s stands, so that the words
    // around the name can agree with it. The name is put in as text: the sentence is never a format.
    LoadPageString(ctx, IDS_TYPE_NOT_TWO_SIDED, sentence, kPageStringChars);
    std::u16string text = qo::U16(sentence);
    // Only the first %s is replaced. A sentence without one is shown as loaded, and no other %
    // sequence is read.
    const size_t at = text.find(u"%s");
    if (at != std::u16string::npos)
        text.replace(at, 2, qo::U16(name));
    LoadPageString(ctx, kCaptionNotice, caption, kPageStringChars);
    ShowMessageBox(window, qo::W(text), caption, MB_ICONWARNING);
}

void ShowPaperDuplexMessage(HWND window, const DriverUiContext* ctx, DuplexConflictOutcome outcome)
{
    // PaperKept selects the paper-kept text; the other outcome, OneSidedKept, selects the
    // one-sided text.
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
    // Any kind other than 1 selects the watermark text.
    ShowMessageById(window, ctx, kind == 1 ? IDS_22UP_NOT_WATERMARK : IDS_WATERMARK_NOT_22UP, kCaptionNotice, MB_ICONWARNING);
}
