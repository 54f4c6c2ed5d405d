// The Secure print page: a PIN the printer asks for before it prints the job, and the user and job names
// that travel with it. Everything lives in the secure fields of the sheet's DEVMODE.
#pragma once
#include "DlgControls.h"
#include "DriverUiContext.h"
#include "PageObjects.h"

class SecurePrintPage {
public:
    static constexpr int kPageSlot = kSecurePrintPageSlot;

    HWND page = nullptr;
    BYTE pinExisted = 0;   // 1 when secure printing was on at the last activation
    CheckControl secureCheck;
    TextEdit pinEdit;
    RadioGroup jobDataGroup;
    CheckControl jobDataOff;
    CheckControl jobDataOn;
    TextEdit userEdit;
    TextEdit jobEdit;
};

// Cleans a user or job name in place (capacity characters with the terminator): leading blanks (U+0020 and
// U+3000) go, then forbidden characters, a text over limit characters is cut to limit - 1, and while the text
// takes more than limit bytes in the code page its last character goes. True when the text changed.
bool CleanSecureText(WCHAR* text, int capacity, int limit, UINT codePage);

// The PIN is exactly four digits 0-9.
bool IsValidSecurePin(const WCHAR* pin);

// The check at Apply and when the page is left: false (message shown, the PIN edit emptied) when secure
// printing is on with a PIN that is not four digits; else the fields take the edits' texts, and job data
// without both names are switched off (with a message). True then.
bool ValidateSecurePrint(SecurePrintPage* self, HWND page, DriverUiContext* ctx);

INT_PTR CALLBACK SecurePrintPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
