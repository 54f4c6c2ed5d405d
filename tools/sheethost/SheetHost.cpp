// sheethost [--device] [--dll PATH] PRINTER
//
// Shows the document property sheet (printing preferences) or, with --device, the device property sheet
// (printer properties) of a printer, as the spooler's property-sheet service would: it loads the printer's
// driver UI library, asks it for its pages through the common property-sheet callback and shows them with
// PropertySheetW. When the document sheet ends with OK, the resulting DEVMODE's main fields are written to
// standard output. Exit code: 0 OK, 1 cancelled, 2 failure.
#include <windows.h>
#include <commctrl.h>
#include <cstdio>
#include <vector>
#include "QoPrinterUi.h"
#include "QoWide.h"

namespace {

struct Host {
    std::vector<HPROPSHEETPAGE> pages;
    LPARAM result = 0;
};

LONG_PTR CALLBACK ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
    Host* host = static_cast<Host*>(handle);
    switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
        HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<PROPSHEETPAGEW*>(lParam1));
        if (page)
            host->pages.push_back(page);
        return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_SET_RESULT:
        host->result = lParam2;
        return 1;
    default:
        return 0;
    }
}

void Fail(const char* what) {
    fprintf(stderr, "sheethost: %s (error %lu)\n", what, (unsigned long)GetLastError());
}

// The printer's driver UI library: its configuration file of the driver information.
HMODULE LoadDriverUi(HANDLE printer, const WCHAR* dllOverride) {
    if (dllOverride)
        return LoadLibraryExW(dllOverride, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
        return nullptr;
    auto* driver = reinterpret_cast<DRIVER_INFO_2W*>(buffer.data());
    return driver->pConfigFile ? LoadLibraryExW(driver->pConfigFile, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) : nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool device = false;
    const WCHAR* dll = nullptr;
    const WCHAR* printerName = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::u16string arg = qo::U16(argv[i]);
        if (arg == u"--device")
            device = true;
        else if (arg == u"--dll" && i + 1 < argc)
            dll = argv[++i];
        else
            printerName = argv[i];
    }
    if (!printerName) {
        fprintf(stderr, "usage: sheethost [--device] [--dll PATH] PRINTER\n");
        return 2;
    }
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);

    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<WCHAR*>(printerName), &printer, nullptr)) {
        Fail("cannot open the printer");
        return 2;
    }
    HMODULE ui = LoadDriverUi(printer, dll);
    auto documentSheets = ui ? reinterpret_cast<decltype(&DrvDocumentPropertySheets)>(
                                   GetProcAddress(ui, "DrvDocumentPropertySheets"))
                             : nullptr;
    auto deviceSheets = ui ? reinterpret_cast<decltype(&DrvDevicePropertySheets)>(
                                 GetProcAddress(ui, "DrvDevicePropertySheets"))
                           : nullptr;
    if (!documentSheets || !deviceSheets) {
        Fail("cannot load the printer's driver UI library");
        ClosePrinter(printer);
        return 2;
    }

    DOCUMENTPROPERTYHEADER docHeader = {sizeof(docHeader), 0, printer, const_cast<WCHAR*>(printerName)};
    DEVICEPROPERTYHEADER devHeader = {sizeof(devHeader), 0, printer, const_cast<WCHAR*>(printerName)};
    std::vector<BYTE> devmode;
    if (!device) {
        // The size of the driver's DEVMODE, then a buffer for the result; the prompt flag asks for pages.
        LONG size = documentSheets(nullptr, reinterpret_cast<LPARAM>(&docHeader));
        if (size <= 0) {
            Fail("the driver did not tell its DEVMODE size");
            ClosePrinter(printer);
            return 2;
        }
        devmode.assign(size, 0);
        docHeader.pdmOut = reinterpret_cast<DEVMODEW*>(devmode.data());
        docHeader.cbOut = size;
        docHeader.fMode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT;
    }

    Host host;
    PROPSHEETUI_INFO info = {sizeof(info), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                             &host, ComPropSheet,
                             device ? reinterpret_cast<LPARAM>(&devHeader) : reinterpret_cast<LPARAM>(&docHeader)};
    LONG init = device ? deviceSheets(&info, 0) : documentSheets(&info, 0);
    int exitCode = 2;
    if (init > 0 && !host.pages.empty()) {
        std::u16string caption = qo::U16(printerName) + (device ? u" Properties" : u" Printing Preferences");
        PROPSHEETHEADERW sheet = {sizeof(sheet)};
        sheet.dwFlags = device ? PSH_NOAPPLYNOW : 0;
        sheet.pszCaption = qo::W(caption);
        sheet.nPages = (UINT)host.pages.size();
        sheet.phpage = host.pages.data();
        INT_PTR shown = PropertySheetW(&sheet);
        exitCode = host.result == CPSUI_OK ? 0 : 1;
        if (shown < 0)
            exitCode = 2;
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        device ? deviceSheets(&info, 0) : documentSheets(&info, 0);
    } else {
        Fail("the driver added no pages");
    }
    if (!device && exitCode == 0) {
        const DEVMODEW* dm = docHeader.pdmOut;
        printf("dmPaperSize=%d dmPaperWidth=%d dmPaperLength=%d dmOrientation=%d dmPrintQuality=%d dmYResolution=%d\n",
               dm->dmPaperSize, dm->dmPaperWidth, dm->dmPaperLength, dm->dmOrientation, dm->dmPrintQuality,
               dm->dmYResolution);
        fflush(stdout);
    }
    ClosePrinter(printer);
    LocalFree(argv);
    return exitCode;
}
