// pcl6pageshots basic|layout [SECONDS [HELD [shared]]]
//
// Shows the printing preferences of the installed PCL6 printer for the screenshots
// (scripts/screenshots.d/pcl6pages.sh) and keeps them up for SECONDS (default 8), holding the file HELD (a
// Windows path) open for reading and writing meanwhile, without sharing it or, with "shared", sharing it all
// (as a sync or backup tool does), as another program may:
//   basic   the Basic page with A5 paper, which cannot be printed on both sides, printed on the opposite side:
//           the pointer rests on the information icon, so that its tooltip gives both reasons
//   layout  the Layout page with 4 pages per sheet, framed, on a landscape sheet
#include <windows.h>
#include <commctrl.h>
#include <winspool.h>

#include <cstdlib>
#include <cstring>

#include "DriverUiContext.h"
#include "Pcl6UiRes.h"
#include "QoPrinterUi.h"
#include "SheetHost.h"

namespace {

constexpr WCHAR kPrinter[] = L"Quorel CedarFX Series PCL6";

void PumpFor(DWORD milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    MSG msg;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool layout = argc > 1 && strcmp(argv[1], "layout") == 0;
    const DWORD seconds = argc > 2 ? static_cast<DWORD>(atoi(argv[2])) : 8;
    HANDLE held = INVALID_HANDLE_VALUE;
    if (argc > 3) {
        WCHAR path[MAX_PATH];
        if (!MultiByteToWideChar(CP_UTF8, 0, argv[3], -1, path, MAX_PATH))
            return 2;
        const DWORD share = argc > 4 && strcmp(argv[4], "shared") == 0
                                ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                : 0;
        held = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
        if (held == INVALID_HANDLE_VALUE)
            return 2;
    }
    WCHAR folder[MAX_PATH];
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed))
        return 2;
    lstrcatW(folder, L"\\3\\qorowanPCL6UI.dll");
    HMODULE library = LoadLibraryExW(folder, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    auto sheets = library ? reinterpret_cast<LONG(WINAPI*)(PROPSHEETUI_INFO*, LPARAM)>(
                                GetProcAddress(library, "DrvDocumentPropertySheets"))
                          : nullptr;
    HANDLE printer = nullptr;
    if (!sheets || !OpenPrinterW(const_cast<WCHAR*>(kPrinter), &printer, nullptr))
        return 2;

    SheetHost host;
    DOCUMENTPROPERTYHEADER header = {sizeof header, 0, printer, const_cast<WCHAR*>(kPrinter)};
    header.fMode = DM_PROMPT;
    PROPSHEETUI_INFO info = {sizeof info, PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                             &host, SheetHost::ComPropSheet, reinterpret_cast<LPARAM>(&header)};
    if (sheets(&info, 0) != 1)
        return 2;
    auto* ctx = reinterpret_cast<DriverUiContext*>(info.UserData);
    if (layout) {
        ctx->publicPart->dmOrientation = DMORIENT_LANDSCAPE;
        ctx->privatePart->MultipleUp = 4;
        ctx->privatePart->PageOrder = 2;
        ctx->privatePart->PageBorder = 1;
    } else {
        ctx->publicPart->dmPaperSize = DMPAPER_A5;
        ctx->privatePart->Opposite = 1;
    }
    WCHAR caption[300];
    lstrcpyW(caption, kPrinter);
    lstrcatW(caption, L" Printing Preferences");
    HWND sheet = host.Show(caption);
    if (!sheet)
        return 2;
    // The tooltip opens beside the icon and is wider than the room left of it in the sheet: at the screen's
    // right edge, where the tooltip is moved back onto the screen, it stays over the sheet.
    RECT frame = {};
    GetWindowRect(sheet, &frame);
    const int left = layout ? 40 : GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left);
    SetWindowPos(sheet, HWND_TOP, left, 40, 0, 0, SWP_NOSIZE);
    PumpFor(500);
    if (layout) {
        SendMessageW(sheet, PSM_SETCURSEL, 2, 0);
    } else {
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        RECT icon;
        if (page && GetWindowRect(GetDlgItem(page, IDC_BASIC_DUPLEX_ICON), &icon)) {
            // The pointer comes to rest on the icon, as a user's would.
            SetCursorPos(icon.left - 20, icon.top - 20);
            PumpFor(300);
            SetCursorPos((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
        }
    }
    PumpFor(seconds * 1000);
    DestroyWindow(sheet);
    PumpFor(200);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    sheets(&info, 0);
    ClosePrinter(printer);
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    return 0;
}
