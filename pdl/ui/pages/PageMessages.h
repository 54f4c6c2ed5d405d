// Message boxes of the pages and their dialogs: text and caption are strings of the context's resource library
// (nothing is shown without one); right-to-left texts are read from right to left (ShowMessageBox).
#pragma once
#include "DriverUiContext.h"
#include "ReadingOrder.h"

void WarnById(HWND window, const DriverUiContext* ctx, UINT id);
void ErrorById(HWND window, const DriverUiContext* ctx, UINT id);
int AskYesNoById(HWND window, const DriverUiContext* ctx, UINT id);    // IDYES or IDNO
void ShowMediaConflictMessage(HWND window, const DriverUiContext* ctx, int mediaCode);
// A paper that cannot be printed with the chosen two-sided mode: the message says which of the two gave way,
// two-sided printing (one-sided is kept) or the paper (the one chosen before is kept).
enum class DuplexConflictOutcome { OneSidedKept, PaperKept };
void ShowPaperDuplexMessage(HWND window, const DriverUiContext* ctx,
                            DuplexConflictOutcome outcome = DuplexConflictOutcome::OneSidedKept);
void ShowMessage5032(HWND window, const DriverUiContext* ctx);
// kind 1: watermarks with 22 pages per sheet (IDS_22UP_NOT_WATERMARK); kind 2: the opposite case
// (IDS_WATERMARK_NOT_22UP).
void ShowMessage2067or2068(HWND window, const DriverUiContext* ctx, int kind);
// Text and caption by id, with the style given (MB_ICONWARNING, ...); the result of MessageBoxW, 0 when
// nothing was shown.
int ShowMessageById(HWND window, const DriverUiContext* ctx, UINT textId, UINT captionId, UINT style);
