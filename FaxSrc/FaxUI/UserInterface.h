// The user interface of one context: its property sheet and the apply of the whole sheet.
#pragma once
#include <windows.h>
#include "QoPrinterUi.h"

class CUIApp;
class CPropSheet;

class CUserInterface {
public:
    explicit CUserInterface(CUIApp* owner) : m_owner(owner) {}
    ~CUserInterface();

    LONG CreateDocSheet(PROPSHEETUI_INFO* info, DOCUMENTPROPERTYHEADER* header);
    LONG CreateDevSheet(PROPSHEETUI_INFO* info, DEVICEPROPERTYHEADER* header);
    // Applies every page into the fax DEVMODE and the caller's output DEVMODE; FALSE when refused.
    BOOL ApplyResult();
    CPropSheet* Sheet() const { return m_sheet; }

private:
    CUIApp* m_owner;
    CPropSheet* m_sheet = nullptr;
};
