/*
 * Manages the lifetime of UI contexts and the per-printer data they hold. CUIApp creates its
 * CUserInterface and CUIData on first request and deletes them in its destructor. Property-sheet
 * contexts go into a process-wide list, so FreeListedContext or FreeAllListedContexts can delete
 * them after the call that made them has returned. CUIData::AttachPrinter rebuilds the devmode,
 * the printer features and the resource-library cell only when IsPrinterChanged reports a new
 * printer name. ResourceLibrary loads the library into that cell on first use.
 */
#include "UIData.h"
#include "Devmode.h"
#include "OSInterface.h"
#include "PrinterFeatures.h"
#include "TraceLog.h"
#include "UIModule.h"
#include "UIResource.h"
#include "UserInterface.h"
#include "QoWide.h"
#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::vector<CUIApp*>& ContextList() {
    // A function-local static, built on first use, so the list exists before any context is listed
    // or freed, whatever the order of static construction.
    static std::vector<CUIApp*> list;
    return list;
}
}  // namespace

CUIApp::~CUIApp() {
    delete m_handleCell;
    delete m_userInterface;  // deletes its sheet
    delete m_uiData;
}

BOOL CUIApp::MakeHandleCell() {
    // The cell stores this context's own address, so a handler given only the cell reaches the
    // context through ContextOf; the destructor deletes the cell.
    m_handleCell = new (std::nothrow) CUIApp*(this);
    return m_handleCell != nullptr;
}

CUserInterface* CUIApp::GetUserInterface() {
    if (!m_userInterface)
        m_userInterface = new (std::nothrow) CUserInterface(this);
    return m_userInterface;
}

CUIData* CUIApp::GetUIData(HANDLE printer) {
    // The data is made once per context; a later call with another handle reuses it, and
    // AttachPrinter decides whether to rebuild its contents.
    if (!m_uiData)
        m_uiData = new (std::nothrow) CUIData(this);
    if (m_uiData && printer)
        m_uiData->AttachPrinter(printer);
    return m_uiData;
}

CUIApp* NewListedContext() {
    CUIApp* context = new (std::nothrow) CUIApp();
    if (context)
        ContextList().push_back(context);
    return context;
}

void FreeListedContext(CUIApp* context) {
    auto& list = ContextList();
    // A context that is not in the list is ignored, so freeing the same pointer twice deletes it
    // only once.
    auto it = std::find(list.begin(), list.end(), context);
    if (it == list.end())
        return;
    list.erase(it);
    QO_TRACE(L"--- Free UIApp 0x%X, There are still %d ---\n", (unsigned)(ULONG_PTR)context, (int)list.size());
    delete context;
}

void FreeAllListedContexts() {
    auto& list = ContextList();
    int total = (int)list.size(), freed = 0;
    // Each entry is popped before it is deleted, so the list never holds a deleted pointer while
    // the loop runs.
    while (!list.empty()) {
        CUIApp* context = list.back();
        list.pop_back();
        delete context;
        ++freed;
    }
    QO_TRACE(L"--- Free All UIApp  %d/%d ---\n", freed, total);
}

BOOL CUIData::IsPrinterChanged(HANDLE printer) {
    if (!printer) {
        QO_TRACE_ERROR(L"printer handle is NULL!");
        return FALSE;
    }
    // A new handle for the same printer name is remembered but reports no change, which keeps the
    // devmode and features; e.g. a second handle to printer A while m_printerName is A updates
    // m_printer and returns FALSE.
    if (printer == m_printer)
        return FALSE;
    PRINTER_INFO_1W* info = GetPrinterInfo1(printer);
    std::u16string name = info && info->pName ? qo::U16(info->pName) : std::u16string();
    free(info);
    // If the name cannot be read, the printer counts as unchanged and the old handle stays.
    if (name.empty())
        return FALSE;
    m_printer = printer;
    if (name == m_printerName)
        return FALSE;
    m_printerName = name;
    return TRUE;
}

void CUIData::AttachPrinter(HANDLE printer) {
    if (!printer || !IsPrinterChanged(printer))
        return;
    QO_TRACE(L"Create UIDATA with printer:%s", qo::W(m_printerName));
    m_printer = printer;
    // Destroy drops the previous printer's objects before new ones are made; the new cell starts
    // at NULL so the resource library is loaded only when first asked for.
    Destroy();
    m_resCell = new (std::nothrow) HMODULE(nullptr);
    m_devmode = new (std::nothrow) CDevmode(GetDriverName());
    // Features are built on the devmode, so no features are made without one; a failed allocation
    // is only traced, leaving null members that Features() callers check.
    m_features = m_devmode ? new (std::nothrow) CPrinterFeatures(m_devmode) : nullptr;
    if (!m_resCell || !m_devmode || !m_features)
        QO_TRACE_ERROR(L"create data object(devmode,resource,printerfeatures) failed!");
}

std::u16string CUIData::GetDriverName() {
    std::u16string driver;
    // The driver name comes from PRINTER_INFO_2 first, and from a lookup by printer name only when
    // that gives nothing.
    if (PRINTER_INFO_2W* info = GetPrinterInfo2(m_printer)) {
        driver = qo::U16(info->pDriverName);
        free(info);
    }
    if (driver.empty() && !m_printerName.empty()) {
        WCHAR name[MAX_PATH] = {};
        if (GetDriverNameByPrinterName(qo::W(m_printerName), name, MAX_PATH))
            driver = qo::U16(name);
    }
    return driver;
}

BOOL CUIData::UpdatePrinterFeatures() {
    if (!m_features) {
        QO_TRACE_WARNING(L"UpdatePrinterFeatures printerFeatures is not init!");
        return FALSE;
    }
    // m_devmode is non-null here because features are only created after a devmode. The document
    // header is applied to the devmode before the devmode is turned into features.
    m_features->InitFeatures(m_devmode->DriverName(), m_devmode->CfgPath());
    if (m_docHeader)
        m_devmode->DevmodeOperation(m_docHeader);
    if (!m_features->DevmodeToFeatures()) {
        QO_TRACE_WARNING(L"Update printerFeatures failed!");
        return FALSE;
    }
    return TRUE;
}

void CUIData::Destroy() {
    delete m_features;
    m_features = nullptr;
    delete m_devmode;
    m_devmode = nullptr;
    if (m_resCell) {
        // The library is freed only when it was actually loaded into the cell.
        if (*m_resCell)
            FreeLibrary(*m_resCell);
        delete m_resCell;
        m_resCell = nullptr;
    }
}

HMODULE CUIData::ResourceLibrary() {
    // Loading is tried only while the cell holds NULL and a printer is attached, so a failed load
    // is tried again on the next call.
    if (m_resCell && !*m_resCell && m_printer)
        LoadUIResourceDll(m_resCell, m_printer);
    return m_resCell ? *m_resCell : nullptr;
}

HMODULE CUIData::ResourceModule() {
    HMODULE module = ResourceLibrary();
    return module ? module : FaxUiModule();
}
