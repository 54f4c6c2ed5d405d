/*
 * Helpers for dialog combo boxes: finding an item by its data, reading the selected text into a
 * bounded buffer, filling a list from string-table rows, giving owner-drawn items a height and
 * widening the drop-down list to its widest item. Each works only through combo box messages and
 * the window's device context, and keeps no state between calls.
 */
#include "ComboBoxes.h"

#include "PageStrings.h"

// Linear scan returning the first item whose data matches, or -1 when none does.
int FindComboItemByData(HWND combo, LPARAM value)
{
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (SendMessageW(combo, CB_GETITEMDATA, i, 0) == value)
            return i;
    return -1;
}

int GetComboSelectedText(HWND combo, WCHAR* buffer, int cch)
{
    // Emptied first, so every failure leaves an empty string.
    buffer[0] = 0;
    const int selected = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (selected < 0)
        return -1;
    const int length = static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, selected, 0));
    // Text must fit with its terminator: for cch 10 a ten-character item gives -1 and leaves the
    // buffer empty.
    if (length < 0 || length >= cch)
        return -1;
    return static_cast<int>(SendMessageW(combo, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(buffer)));
}

void FillComboFromTable(HWND page, const DriverUiContext* ctx, int controlId, int count, const ComboRow* rows,
                        int selection)
{
    HWND combo = GetDlgItem(page, controlId);
    if (!combo)
        return;
    // The list is emptied and rebuilt in row order, item i from row i; a selection of -1 leaves
    // nothing selected.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        WCHAR text[256];
        LoadPageString(ctx, rows[i].stringId, text, 256);
        SendMessageW(combo, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(text));
        SendMessageW(combo, CB_SETITEMDATA, i, rows[i].data);
    }
    SendMessageW(combo, CB_SETCURSEL, selection, 0);
}

void MeasureComboItem(HWND page, MEASUREITEMSTRUCT* item)
{
    HWND control = GetDlgItem(page, item->CtlID);
    HDC dc = GetDC(control);
    // Twelve points at the screen's vertical DPI: 96 DPI gives 16 pixels, 120 DPI gives 20;
    // without a DC, 16.
    int height = dc ? GetDeviceCaps(dc, LOGPIXELSY) * 12 / 72 : 16;
    if (dc)
        ReleaseDC(control, dc);
    // Never below 16 pixels, so a low DPI still gets a usable row.
    item->itemHeight = height < 16 ? 16 : height;
}

void FitDroppedWidth(HWND combo, int minimum)
{
    if (!combo)
        return;
    HDC dc = GetDC(combo);
    if (!dc)
        return;
    // The combo's own font is selected so widths match the drawn text, and it is put back before
    // the DC is released.
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
    int widest = 0;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR text[kPageStringChars];
        const int length = static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0));
        // Items too long for the buffer are skipped and do not count toward the width.
        if (length < 0 || length >= kPageStringChars)
            continue;
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        SIZE size = {};
        if (GetTextExtentPoint32W(dc, text, length, &size) && size.cx > widest)
            widest = size.cx;
    }
    SelectObject(dc, oldFont);
    ReleaseDC(combo, dc);
    // Room for the list's scroll bar and edges; the width never falls below minimum.
    const int margin = GetSystemMetrics(SM_CXVSCROLL) + 4 * GetSystemMetrics(SM_CXEDGE);
    SendMessageW(combo, CB_SETDROPPEDWIDTH, widest + margin > minimum ? widest + margin : minimum, 0);
}
