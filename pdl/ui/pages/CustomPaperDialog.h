// The custom paper dialog: up to 16 named paper sizes, entered in millimetres or inches, stored in the user
// settings file. Choosing or saving a paper makes it the document's paper at once; Cancel puts back the paper
// the document had when the dialog opened.
#pragma once
#include "DlgControls.h"
#include "DriverUiContext.h"
#include "PageObjects.h"

class CustomPaperDialog {
public:
    static constexpr int kPageSlot = kCustomPaperDialogSlot;

    DecimalEdit widthEdit;
    DecimalEdit lengthEdit;
    DecimalSpin widthSpin;
    DecimalSpin lengthSpin;
    HWND dialog = nullptr;
    DlgControl nameCombo;    // item data: paper id
    BYTE unit = 1;           // 1 millimetres, 2 inches
    CustomPaperRecord current = {};   // the paper shown and edited
    int16_t savedWidth = 0;  // dmPaperWidth, dmPaperLength and dmPaperSize when the dialog opened
    int16_t savedLength = 0;
    int16_t savedPaper = 0;
    BYTE currentDeleted = 0; // the paper of the document when the dialog opened was deleted
    bool ready = false;      // the settings file could be opened: the dialog is set up
};

inline CustomPaperDialog* GetCustomPaperDialog(DriverUiContext* ctx) { return GetPageObject<CustomPaperDialog>(ctx); }

// The dialog procedure; the parameter of DialogBoxParamW is the sheet's DriverUiContext. The dialog ends with
// TRUE from OK and FALSE from Cancel.
INT_PTR CALLBACK CustomPaperDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
