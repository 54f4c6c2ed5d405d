// Combo boxes of the pages and their dialogs: filled from tables of resource strings, searched by item data,
// read, measured and widened.
#pragma once
#include "DriverUiContext.h"

struct ComboRow {
    UINT stringId;
    LPARAM data;
};
int FindComboItemByData(HWND combo, LPARAM value);
int GetComboSelectedText(HWND combo, WCHAR* buffer, int cch);
void FillComboFromTable(HWND page, const DriverUiContext* ctx, int controlId, int count, const ComboRow* rows,
                        int selection);
void MeasureComboItem(HWND page, MEASUREITEMSTRUCT* item);
// Widens a combo box's dropped list to its longest item, measured in the combo box's font (at least minimum
// pixels).
void FitDroppedWidth(HWND combo, int minimum);
