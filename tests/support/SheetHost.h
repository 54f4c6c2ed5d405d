// The printing preferences' host of the tests: collects the pages a driver UI library adds through the
// common property-sheet callback and the result it sets, and shows them in a modeless property sheet of
// this thread.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <vector>

struct SheetHost {
    std::vector<HPROPSHEETPAGE> pages;
    LPARAM result = -1;
    static LONG_PTR CALLBACK ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2);
    HWND Show(const WCHAR* caption);
};
