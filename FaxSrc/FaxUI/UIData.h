// Contexts of the fax UI library: CUIApp (one per call, or one per property sheet kept in the process-wide
// list) and CUIData, the per-printer data of a context.
#pragma once
#include <windows.h>
#include <string>
#include "QoPrinterUi.h"

class CDevmode;
class CPrinterFeatures;
class CUserInterface;
class CUIData;

class CUIApp {
public:
    CUIApp() = default;
    ~CUIApp();
    CUIApp(const CUIApp&) = delete;
    CUIApp& operator=(const CUIApp&) = delete;

    // A per-call context gets a heap cell that holds its own address; FALSE when it could not be made.
    BOOL MakeHandleCell();
    CUIApp** HandleCell() const { return m_handleCell; }

    CUserInterface* GetUserInterface();
    // Creates the UI data when missing and attaches the printer (none: the data already attached).
    CUIData* GetUIData(HANDLE printer = nullptr);

private:
    CUIApp** m_handleCell = nullptr;
    CUserInterface* m_userInterface = nullptr;
    CUIData* m_uiData = nullptr;
};

// The process-wide list of the property sheets' contexts.
CUIApp* NewListedContext();
void FreeListedContext(CUIApp* context);
void FreeAllListedContexts();

class CUIData {
public:
    explicit CUIData(CUIApp* owner) : m_owner(owner) {}
    ~CUIData() { Destroy(); }

    void AttachPrinter(HANDLE printer);
    BOOL IsPrinterChanged(HANDLE printer);
    std::u16string GetDriverName();
    BOOL UpdatePrinterFeatures();
    void Destroy();

    // The language resource library of the attached printer, else this library's own module.
    HMODULE ResourceModule();
    // The resource library only (NULL when it could not be loaded).
    HMODULE ResourceLibrary();

    HANDLE Printer() const { return m_printer; }
    const std::u16string& PrinterName() const { return m_printerName; }
    CUIApp* Owner() const { return m_owner; }
    CDevmode* Devmode() const { return m_devmode; }
    CPrinterFeatures* Features() const { return m_features; }

    HANDLE m_hComPropSheet = nullptr;
    PFNCOMPROPSHEET m_pfnComPropSheet = nullptr;
    DOCUMENTPROPERTYHEADER* m_docHeader = nullptr;
    DEVICEPROPERTYHEADER* m_devHeader = nullptr;

private:
    HANDLE m_printer = nullptr;
    std::u16string m_printerName;
    CUIApp* m_owner;
    HMODULE* m_resCell = nullptr;
    CDevmode* m_devmode = nullptr;
    CPrinterFeatures* m_features = nullptr;
};
