// sheethost: shows a printer's property sheets as the spooler's property-sheet service would (see kUsage).
#include <windows.h>
#include <commctrl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "QoPrinterUi.h"
#include "QoThread.h"
#include "QoWide.h"

namespace {

BOOL CALLBACK FirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    *reinterpret_cast<LPWSTR*>(found) = name;
    return FALSE;
}

BOOL CALLBACK FirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found)
{
    *reinterpret_cast<WORD*>(found) = language;
    return FALSE;
}

// The language the sheet's pages are written in: that of the first dialog template of the resource library
// the driver names for its caption (none: neutral).
WORD SheetLanguage(HINSTANCE library)
{
    if (!library)
        return LANG_NEUTRAL;
    LPWSTR name = nullptr;
    EnumResourceNamesW(library, reinterpret_cast<LPCWSTR>(RT_DIALOG), FirstName, reinterpret_cast<LONG_PTR>(&name));
    WORD language = LANG_NEUTRAL;
    if (name)
        EnumResourceLanguagesW(library, reinterpret_cast<LPCWSTR>(RT_DIALOG), name, FirstLanguage,
                               reinterpret_cast<LONG_PTR>(&language));
    return language;
}

// The sheet's caption in the sheet's language: the printer's name, then what the sheet is. Wine draws a
// caption as a left-to-right paragraph, even in a mirrored frame: the Arabic caption is a right-to-left
// embedding, so that it reads from the right, its words before the printer's name.
std::u16string SheetCaption(const std::u16string& name, bool device, WORD language)
{
    if (PRIMARYLANGID(language) == LANG_ARABIC)
        return u"\u202B" + std::u16string(device ? u"خصائص " : u"تفضيلات الطباعة لـ ") + name + u"\u202C";
    return name + (device ? u" Properties" : u" Printing Preferences");
}

const char kUsage[] =
    "usage: sheethost [--device] [--dll PATH] [--devmode-in FILE] [--devmode-out FILE] [--read-only]\n"
    "                 [--threads N] PRINTER\n"
    "\n"
    "Shows the document property sheet (printing preferences) or, with --device, the device property sheet\n"
    "(printer properties) of a printer, as the spooler's property-sheet service would: it loads the printer's\n"
    "driver UI library, asks it for its pages and its caption through the common property-sheet callback and\n"
    "shows them.\n"
    "  --dll PATH          the driver UI library to load instead of the printer's own\n"
    "  --devmode-in FILE   the document sheet starts from the DEVMODE record in FILE (pdmIn); the file must\n"
    "                      hold the whole record its header describes (dmSize + dmDriverExtra bytes)\n"
    "  --devmode-out FILE  every time the driver reports its result, the caller's DEVMODE buffer is appended\n"
    "                      to FILE (with --threads, FILE.1, FILE.2, ... for each sheet)\n"
    "  --read-only         the caller may not change the settings (DM_NOPERMISSION, PDHF_READ_ONLY)\n"
    "  --threads N         N sheets at once (1 to 8), each on its own thread\n"
    "  --help              this text\n"
    "Each result the driver reports is written to standard output as \"set-result N\"; when the document sheet\n"
    "ends with OK, the resulting DEVMODE's main fields follow and, unless --dll or --read-only is given, it\n"
    "becomes the user's printing preferences for the printer (SetPrinterW level 9), with which the next sheet\n"
    "and every program that asks DocumentPropertiesW for the defaults start. Exit code: 0 OK, 1 cancelled,\n"
    "2 failure.\n";

constexpr DWORD kNoPermission = 0x20;  // DM_NOPERMISSION
CRITICAL_SECTION g_output;

struct Options {
    bool device = false;
    bool readOnly = false;
    int threads = 1;
    const WCHAR* dll = nullptr;
    const WCHAR* printerName = nullptr;
    const WCHAR* devmodeIn = nullptr;
    const WCHAR* devmodeOut = nullptr;
    std::vector<BYTE> devmodeRecord;  // the record of devmodeIn, checked whole
};

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...) {
    EnterCriticalSection(&g_output);
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fflush(stdout);
    LeaveCriticalSection(&g_output);
}

void Fail(const char* what) {
    DWORD error = GetLastError();
    EnterCriticalSection(&g_output);
    fprintf(stderr, "sheethost: %s (error %lu)\n", what, (unsigned long)error);
    LeaveCriticalSection(&g_output);
}

bool ReadWholeFile(const WCHAR* path, std::vector<BYTE>* bytes) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1 << 20);
    DWORD read = 0;
    if (ok) {
        bytes->assign((size_t)size.QuadPart, 0);
        ok = ReadFile(file, bytes->data(), (DWORD)bytes->size(), &read, nullptr) && read == bytes->size();
    }
    CloseHandle(file);
    return ok;
}

// The driver is handed pdmIn with no size: it reads the record as its header describes it. The file must
// therefore hold the header up to dmFields, a public part that is at least that header, and the whole
// dmSize + dmDriverExtra bytes. False, with the reason on standard error, for any other file.
bool CheckDevmodeRecord(const WCHAR* path, const std::vector<BYTE>& bytes) {
    const std::string file = qo::Narrow(qo::U16(path));
    constexpr size_t kHeader = offsetof(DEVMODEW, dmFields);
    if (bytes.size() < kHeader) {
        fprintf(stderr, "sheethost: %s: %zu bytes do not hold a DEVMODE header (%zu bytes)\n", file.c_str(),
                bytes.size(), kHeader);
        return false;
    }
    WORD size = 0, extra = 0;
    memcpy(&size, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof size);
    memcpy(&extra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    if (size < kHeader) {
        fprintf(stderr, "sheethost: %s: the DEVMODE header gives dmSize %u, less than the header itself (%zu bytes)\n",
                file.c_str(), size, kHeader);
        return false;
    }
    if (bytes.size() < size_t(size) + extra) {
        fprintf(stderr, "sheethost: %s: the DEVMODE record is %u + %u bytes (dmSize + dmDriverExtra), the file holds "
                        "%zu\n", file.c_str(), size, extra, bytes.size());
        return false;
    }
    return true;
}

bool AppendToFile(const std::u16string& path, const BYTE* bytes, DWORD size) {
    HANDLE file = CreateFileW(qo::W(path), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size;
    CloseHandle(file);
    return ok;
}

// One sheet as the property-sheet service holds it: the pages the driver added, the caller's DEVMODE
// buffer and where its copies go.
struct Host {
    std::vector<HPROPSHEETPAGE> pages;
    LPARAM result = 0;
    const DOCUMENTPROPERTYHEADER* docHeader = nullptr;
    std::u16string devmodeOut;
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
        Print("set-result %ld\n", (long)lParam2);
        if (host->docHeader && host->docHeader->pdmOut && !host->devmodeOut.empty() &&
            !AppendToFile(host->devmodeOut, reinterpret_cast<const BYTE*>(host->docHeader->pdmOut),
                          host->docHeader->cbOut))
            Fail("cannot write the DEVMODE file");
        return 1;
    default:
        return 0;
    }
}

// The printer's driver UI library: its configuration file of the driver information.
HMODULE LoadDriverUi(HANDLE printer, const WCHAR* dllOverride) {
    if (dllOverride)
        return LoadLibraryExW(dllOverride, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    DWORD needed = 0;
    // The first call may fail only for want of a buffer: a printer whose driver the prefix does not have
    // (its "Printer Driver" value missing, empty, unknown or not text) is told here and never asked again.
    if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(DRIVER_INFO_2W)) {
        Fail("the printer has no driver this prefix knows");
        return nullptr;
    }
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
        return nullptr;
    auto* driver = reinterpret_cast<DRIVER_INFO_2W*>(buffer.data());
    return driver->pConfigFile ? LoadLibraryExW(driver->pConfigFile, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) : nullptr;
}

int RunSheet(const Options& options, HMODULE ui, int index) {
    auto documentSheets = reinterpret_cast<decltype(&DrvDocumentPropertySheets)>(
        GetProcAddress(ui, "DrvDocumentPropertySheets"));
    auto deviceSheets = reinterpret_cast<decltype(&DrvDevicePropertySheets)>(
        GetProcAddress(ui, "DrvDevicePropertySheets"));
    if (!documentSheets || !deviceSheets) {
        Fail("the printer's driver UI library has no sheets");
        return 2;
    }
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<WCHAR*>(options.printerName), &printer, nullptr)) {
        Fail("cannot open the printer");
        return 2;
    }
    const bool device = options.device;
    DOCUMENTPROPERTYHEADER docHeader = {sizeof(docHeader), 0, printer, const_cast<WCHAR*>(options.printerName)};
    DEVICEPROPERTYHEADER devHeader = {sizeof(devHeader), 0, printer, const_cast<WCHAR*>(options.printerName)};
    if (options.readOnly)
        devHeader.Flags |= PDHF_READ_ONLY;
    std::vector<BYTE> devmodeIn = options.devmodeRecord, devmode;  // each sheet its own copy
    Host host;
    if (!device) {
        if (options.devmodeIn)
            docHeader.pdmIn = reinterpret_cast<DEVMODEW*>(devmodeIn.data());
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
        docHeader.fMode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT | (options.readOnly ? kNoPermission : 0);
        host.docHeader = &docHeader;
        if (options.devmodeOut) {
            host.devmodeOut = qo::U16(options.devmodeOut);
            if (options.threads > 1)
                host.devmodeOut += u"." + qo::Widen(std::to_string(index + 1));
        }
    }

    PROPSHEETUI_INFO info = {sizeof(info), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                             &host, ComPropSheet,
                             device ? reinterpret_cast<LPARAM>(&devHeader) : reinterpret_cast<LPARAM>(&docHeader)};
    auto sheets = device ? deviceSheets : documentSheets;
    LONG init = sheets(&info, 0);
    int exitCode = 2;
    if (init > 0 && !host.pages.empty()) {
        // The caption and icon the driver asks for, else the service's own caption.
        PROPSHEETUI_INFO_HEADER header = {sizeof(header)};
        info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
        std::u16string caption = qo::U16(options.printerName);
        HICON icon = nullptr;
        if (sheets(&info, reinterpret_cast<LPARAM>(&header)) > 0 && header.pTitle) {
            caption = qo::U16(header.pTitle);
            if (header.hInst && header.IconID)
                icon = LoadIconW(header.hInst, MAKEINTRESOURCEW(header.IconID));
        }
        caption = SheetCaption(caption, device, SheetLanguage(header.hInst));
        PROPSHEETHEADERW sheet = {sizeof(sheet)};
        sheet.dwFlags = (device ? PSH_NOAPPLYNOW : 0) | (icon ? PSH_USEHICON : 0);
        sheet.hIcon = icon;
        sheet.pszCaption = qo::W(caption);
        sheet.nPages = (UINT)host.pages.size();
        sheet.phpage = host.pages.data();
        INT_PTR shown = PropertySheetW(&sheet);
        // The document sheet's driver reports its result through the callback; a device sheet's driver reports
        // none (its pages apply what they change themselves), so there the sheet's own end tells: positive after
        // OK, 0 after Cancel.
        if (device)
            exitCode = shown > 0 ? 0 : 1;
        else
            exitCode = host.result == CPSUI_OK ? 0 : 1;
        if (shown < 0)
            exitCode = 2;
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        sheets(&info, 0);
    } else {
        Fail("the driver added no pages");
    }
    if (!device && exitCode == 0) {
        const DEVMODEW* dm = docHeader.pdmOut;
        Print("dmPaperSize=%d dmPaperWidth=%d dmPaperLength=%d dmOrientation=%d dmPrintQuality=%d dmYResolution=%d\n",
              dm->dmPaperSize, dm->dmPaperWidth, dm->dmPaperLength, dm->dmOrientation, dm->dmPrintQuality,
              dm->dmYResolution);
        // OK keeps what the printer's own pages returned as the user's preferences for the printer.
        PRINTER_INFO_9W preferences = {docHeader.pdmOut};
        if (!options.dll && !options.readOnly && !SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&preferences), 0)) {
            Fail("cannot keep the printing preferences");
            exitCode = 2;
        }
    }
    ClosePrinter(printer);
    return exitCode;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    InitializeCriticalSection(&g_output);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    Options options;
    bool badArguments = false;
    for (int i = 1; i < argc; ++i) {
        std::u16string arg = qo::U16(argv[i]);
        if (arg == u"--help") {
            fputs(kUsage, stdout);
            return 0;
        }
        if (arg == u"--device")
            options.device = true;
        else if (arg == u"--read-only")
            options.readOnly = true;
        else if (arg == u"--dll" && i + 1 < argc)
            options.dll = argv[++i];
        else if (arg == u"--devmode-in" && i + 1 < argc)
            options.devmodeIn = argv[++i];
        else if (arg == u"--devmode-out" && i + 1 < argc)
            options.devmodeOut = argv[++i];
        else if (arg == u"--threads" && i + 1 < argc)
            options.threads = atoi(qo::Narrow(qo::U16(argv[++i])).c_str());
        else if (arg.rfind(u"--", 0) == 0 || options.printerName)
            badArguments = true;   // an unknown option, one without its value, or a second printer
        else
            options.printerName = argv[i];
    }
    if (badArguments || !options.printerName || options.threads < 1 || options.threads > 8) {
        fputs(kUsage, stderr);
        return 2;
    }
    if (options.devmodeIn) {
        if (!ReadWholeFile(options.devmodeIn, &options.devmodeRecord)) {
            Fail("cannot read the DEVMODE file");
            return 2;
        }
        if (!CheckDevmodeRecord(options.devmodeIn, options.devmodeRecord))
            return 2;
    }
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);

    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<WCHAR*>(options.printerName), &printer, nullptr)) {
        Fail("cannot open the printer");
        return 2;
    }
    HMODULE ui = LoadDriverUi(printer, options.dll);
    ClosePrinter(printer);
    if (!ui) {
        Fail("cannot load the printer's driver UI library");
        return 2;
    }

    int exitCode = 0;
    if (options.threads == 1) {
        exitCode = RunSheet(options, ui, 0);
    } else {
        // Every sheet on its own thread; the worst exit code is the program's.
        std::vector<HANDLE> threads;
        std::vector<int> codes(options.threads, 2);
        for (int i = 0; i < options.threads; ++i) {
            HANDLE thread = qo::StartThread([&options, ui, &codes, i]() -> DWORD {
                codes[i] = RunSheet(options, ui, i);
                return 0;
            });
            if (thread)
                threads.push_back(thread);
        }
        WaitForMultipleObjects((DWORD)threads.size(), threads.data(), TRUE, INFINITE);
        for (HANDLE thread : threads)
            CloseHandle(thread);
        for (int code : codes)
            exitCode = code > exitCode ? code : exitCode;
    }
    LocalFree(argv);
    return exitCode;
}
