// The reading order of the pages and dialogs of a right-to-left resource library (Arabic, Hebrew): their
// texts are right-to-left paragraphs, while the edits, which hold paths, PINs, numbers and names, read from
// left to right. Without the right-to-left flag nothing here changes a window.
#pragma once
#include <windows.h>

// Called once from a page's or dialog's WM_INITDIALOG.
void ApplyReadingOrder(HWND dialog);
// Called for a tooltip once it is made.
void ApplyTooltipReadingOrder(HWND tooltip);
// MessageBoxW with MB_RTLREADING | MB_RIGHT added for right-to-left texts, its text read from right to left.
int ShowMessageBox(HWND owner, const WCHAR* text, const WCHAR* caption, UINT style);
// DrawTextW of an owner-drawn item's text: with the right-to-left flag it reads from right to left unless its
// first letter with a direction is a left-to-right one (the Latin name of a font, say).
int DrawNameOrLabel(HDC dc, const WCHAR* text, RECT* rect, UINT flags);
