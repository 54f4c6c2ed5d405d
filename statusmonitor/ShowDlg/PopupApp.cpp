/*
 * Starts the pop-up process. It reads the printer name from the command line, loads the language
 * and picture resource libraries, makes sure only one pop-up runs for that printer, starts OLE for
 * the picture loader and runs the dialog modally. InitInstance always answers FALSE, so MFC runs
 * no message loop after the dialog. MFC then calls ExitInstance, which releases what was taken, in
 * reverse order.
 */
#include "PopupApp.h"

#include "StatusPopupCommandLine.h"
#include "PopupDialog.h"
#include "StatusLanguage.h"
#include "StatusRes.h"

#include <ole2.h>

namespace {

CShowDlgApp theApp;

const WCHAR kInitFailed[] = L"Initialization failed, please re-start the printer status monitor.";
const WCHAR kCaption[] = L"Status Show";

// Compares the last tail.size() code units without regard to case, e.g. text ending "\\X.DLL"
// matches tail "\\x.dll"; a shorter text never matches.
bool EndsWithNoCase(const std::u16string& text, const std::u16string& tail)
{
    if (text.size() < tail.size())
        return false;
    return CompareStringOrdinal(reinterpret_cast<LPCWSTR>(text.c_str() + text.size() - tail.size()),
                                static_cast<int>(tail.size()), reinterpret_cast<LPCWSTR>(tail.c_str()),
                                static_cast<int>(tail.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

CShowDlgApp* PopupApp() { return &theApp; }

BOOL CShowDlgApp::InitInstance()
{
    INITCOMMONCONTROLSEX icc = { sizeof(icc), ICC_WIN95_CLASSES };
    InitCommonControlsEx(&icc);

    std::u16string printer = PrinterNameFromCommandLine(m_lpCmdLine);
    // Without a printer name the process ends with no window.
    if (printer.empty())
        return FALSE;

    std::u16string languagePath = GetLanguageDllPath();
    m_languageLibrary = LoadLibraryW(reinterpret_cast<LPCWSTR>(languagePath.c_str()));
    if (!m_languageLibrary) {
        ::MessageBoxW(nullptr, kInitFailed, kCaption, MB_OK);
        return FALSE;
    }
    // From here on, dialog templates, strings and icons come from the language library.
    AfxSetResourceHandle(m_languageLibrary);
    // The library path's ending is compared without regard to case, so any casing of that name
    // counts.
    m_turkish = EndsWithNoCase(languagePath, u"\\qocedarsmtr.dll");

    std::u16string gifPath = OwnFolder() + u"qocedarsmgifrc.dll";
    m_gifLibrary = LoadLibraryW(reinterpret_cast<LPCWSTR>(gifPath.c_str()));
    if (!m_gifLibrary) {
        ::MessageBoxW(nullptr, kInitFailed, kCaption, MB_OK);
        return FALSE;
    }

    // One pop-up per printer: the mutex is named by the printer.
    m_mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(printer.c_str()));
    // The name is already taken when another pop-up for the same printer is running, so this one
    // closes its handle and ends.
    if (m_mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(m_mutex);
        m_mutex = nullptr;
        return FALSE;
    }

    // The pictures come through the system's picture loader, which needs OLE on this thread.
    m_oleStarted = SUCCEEDED(OleInitialize(nullptr));
    AfxRegisterDialogClass(L"ShowDlg", LoadIconW(m_languageLibrary, MAKEINTRESOURCEW(IDR_MAINFRAME)));

    CShowDlgDlg dialog(printer);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CShowDlgApp::ExitInstance()
{
    if (m_oleStarted)
        OleUninitialize();
    if (m_mutex)
        CloseHandle(m_mutex);
    if (m_gifLibrary)
        FreeLibrary(m_gifLibrary);
    if (m_languageLibrary) {
        // The resource handle is cleared before the library is freed, so MFC never keeps a handle
        // to an unloaded module.
        AfxSetResourceHandle(nullptr);
        FreeLibrary(m_languageLibrary);
    }
    m_mutex = nullptr;
    m_gifLibrary = nullptr;
    m_languageLibrary = nullptr;
    return CWinAppEx::ExitInstance();
}
