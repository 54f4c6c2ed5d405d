// The bitmap watermark dialog: a name, a .bmp file picked with the open-file dialog and the lightened
// rendering, with a live preview. OK checks name and path, stores the record and makes it the sheet's
// current watermark. Also the checks of bitmap files that the page uses.
#pragma once
#include "DlgControls.h"
#include "DriverUiContext.h"
#include "PageObjects.h"
#include "TextWatermarkDialog.h"
#include "WatermarkPage.h"

#include <vector>

class ImageWatermarkDialog : public WatermarkDialogState {
public:
    static constexpr int kPageSlot = kImageWatermarkDialogSlot;

    void CheckNameTyping();
    // 1 good; -1 the reserved "<New>" label or a built-in record's name; -2 empty; -3 another stored record's.
    int CheckName(const std::vector<WatermarkRecord>& stored) const;
    // 1 good; -5 not an absolute drive path ending in .bmp where it names one; -6 not a bitmap file.
    int CheckPath() const;
    void Browse();
    bool Save(INT_PTR* result);

    WCHAR lastGoodName[260] = {};
    TextEdit path;
    TextEdit name;
};

// Whether a chosen file can be taken: 0 usable; 1 empty or without the "BM" signature; 2 larger than 30 MiB;
// 3 it cannot be opened.
int CheckBitmapFile(const WCHAR* path);
// True when the file opens for reading, is not empty and starts with "BM".
bool IsBitmapFile(const WCHAR* path);
// The path check of the dialog on a path as typed: 1, -5 or -6 as CheckPath.
int CheckBitmapPath(const WCHAR* path);
constexpr DWORD kMaxBitmapFileBytes = 31457280;

INT_PTR CALLBACK ImageWatermarkDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
