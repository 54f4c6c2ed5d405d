// pcl6securedeviceshots: puts the PCL6 sheets of scripts/screenshots.d/pcl6securedevice.sh (the Secure print
// page, the device settings page and the font substitution dialog) into the state each picture shows.
// The sheet is the printer's: the visible dialog whose caption holds the printer's name, in whatever language
// the caption is written.
//   secure PRINTER       the Secure print page of that sheet with secure printing, a PIN and the job data
//   fonts PRINTER        opens the font substitution dialog from the device settings page of that sheet
//   sleep PRINTER        chooses another sleep time on the device settings page (a busy device says so)
//   port PRINTER PORT    moves the printer to another port
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>

#include "Pcl6UiRes.h"

namespace {

struct Search {
    const WCHAR* printer;
    HWND found;
};

BOOL CALLBACK SheetOfPrinter(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<Search*>(lParam);
    WCHAR text[512] = {}, kind[32] = {};
    GetClassNameW(window, kind, 32);
    if (!IsWindowVisible(window) || lstrcmpW(kind, L"#32770"))
        return TRUE;
    GetWindowTextW(window, text, 512);
    const std::u16string caption(reinterpret_cast<const char16_t*>(text));
    if (caption.find(reinterpret_cast<const char16_t*>(search->printer)) == std::u16string::npos)
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND Sheet(const WCHAR* printer)
{
    for (int i = 0; i < 100; ++i) {
        Search search = {printer, nullptr};
        EnumWindows(SheetOfPrinter, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return search.found;
        Sleep(100);
    }
    return nullptr;
}

HWND Page(HWND sheet, int index)
{
    if (index >= 0)
        SendMessageW(sheet, PSM_SETCURSEL, index, 0);
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

void Text(HWND page, int id, const WCHAR* text)
{
    SendMessageW(GetDlgItem(page, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

}  // namespace

extern "C" int wmain(int argc, WCHAR** argv)
{
    if (argc < 3)
        return 2;
    const WCHAR* what = argv[1];
    if (!lstrcmpW(what, L"port") && argc == 4) {
        WCHAR key[512];
        wsprintfW(key, L"System\\CurrentControlSet\\Control\\Print\\Printers\\%s", argv[2]);
        return RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, L"Port", REG_SZ, argv[3], (lstrlenW(argv[3]) + 1) * 2) ? 1 : 0;
    }
    HWND sheet = Sheet(argv[2]);
    if (!sheet)
        return 1;
    if (!lstrcmpW(what, L"secure")) {
        // The last page (the library may lack the template of a page before it).
        HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
        HWND page = Page(sheet, static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) - 1);
        SendMessageW(GetDlgItem(page, IDC_SECURE_CHECK), BM_CLICK, 0, 0);
        Text(page, IDC_SECURE_PIN_EDIT, L"2468");
        SendMessageW(GetDlgItem(page, IDC_SECURE_JOB_DATA_ON), BM_CLICK, 0, 0);
        Text(page, IDC_SECURE_USER_EDIT, L"Kim Lee");
        Text(page, IDC_SECURE_JOB_EDIT, L"Quarterly report");
        return 0;
    }
    HWND page = Page(sheet, -1);
    if (!lstrcmpW(what, L"fonts")) {
        PostMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_DEVICE_FONT_BUTTON, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_DEVICE_FONT_BUTTON)));
        return 0;
    }
    if (!lstrcmpW(what, L"sleep")) {
        // The message box opens in the middle of the screen: the sheet goes there too, under it.
        RECT frame;
        GetWindowRect(sheet, &frame);
        SetWindowPos(sheet, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        HWND combo = GetDlgItem(page, IDC_DEVICE_SLEEP_COMBO);
        SendMessageW(combo, CB_SETCURSEL, 2, 0);
        PostMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_DEVICE_SLEEP_COMBO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
        return 0;
    }
    return 2;
}
