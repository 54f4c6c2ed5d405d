/*
 * Helpers that prepare a Wine prefix for the fax UI tests. OpenFaxPrinter opens the fax printer
 * and installs the driver and printer first only if opening fails, then makes sure the registry
 * Suffix value exists. Path helpers turn source-tree paths into Windows paths through the Z:
 * drive, and the file helpers write and read scratch and golden files. PageDialog, ItemText and
 * ComboItem reach the dialog and control text inside a shown property sheet.
 */
#include "FaxUiTestSupport.h"
#include "QoWide.h"
#include <winspool.h>
#include <cstdlib>

namespace faxtest {

const WCHAR kFaxPrinter[] = L"Quorel CedarFX Fax";

std::u16string DriverFolder() {
    WCHAR dir[MAX_PATH] = {};
    DWORD needed = 0;
    // Asks the local spooler for the default environment's driver directory. If the call fails,
    // dir stays empty and the result is just "\3".
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed);
    return qo::U16(dir) + u"\\3";
}

// For example, /src/a.xml becomes Z:\src\a.xml.
static std::u16string UnixToWindows(const std::string& unixPath) {
    // Z: maps the Unix root in every Wine prefix.
    std::u16string path = u"Z:" + qo::Widen(unixPath);
    for (char16_t& c : path)
        if (c == u'/')
            c = u'\\';
    return path;
}

std::u16string SourcePath(const char* relative) {
    const char* root = getenv("QO_SOURCE_DIR");
    // Without QO_SOURCE_DIR the path is taken relative to the current directory.
    return UnixToWindows(std::string(root ? root : ".") + "/" + relative);
}

std::u16string WriteTempFile(const char* name, const std::string& text) {
    WCHAR dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    std::u16string path = qo::U16(dir) + qo::Widen(name);
    // CREATE_ALWAYS replaces an existing file of the same name, so tests that reuse a name see
    // only their latest text. The outcome of the write is not checked.
    HANDLE file = CreateFileW(qo::W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(file);
    return path;
}

std::vector<BYTE> ReadFileBytes(const std::u16string& path) {
    std::vector<BYTE> bytes;
    HANDLE file = CreateFileW(qo::W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A missing file gives an empty vector, which callers' size checks then reject.
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    DWORD size = GetFileSize(file, nullptr), got = 0;
    bytes.resize(size);
    ReadFile(file, bytes.data(), size, &got, nullptr);
    CloseHandle(file);
    // Shrinks to the bytes actually read, in case ReadFile returns fewer than GetFileSize
    // reported.
    bytes.resize(got);
    return bytes;
}

HANDLE OpenFaxPrinter() {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Installs only when the printer cannot be opened. The UI library serves as both the driver
    // and the configuration file, and the XML as the data file.
    if (!OpenPrinterW(const_cast<WCHAR*>(kFaxPrinter), &printer, &all)) {
        std::u16string folder = DriverFolder();
        std::u16string ui = folder + u"\\qocedarfaxui.dll", cfg = folder + u"\\qocedarfaxuicfg.xml";
        DRIVER_INFO_3W driver = {};
        driver.cVersion = 3;
        driver.pName = const_cast<WCHAR*>(kFaxPrinter);
        driver.pDriverPath = qo::W(ui);
        driver.pConfigFile = qo::W(ui);
        driver.pDataFile = qo::W(cfg);
        AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES);
        PRINTER_INFO_2W info = {};
        info.pPrinterName = const_cast<WCHAR*>(kFaxPrinter);
        info.pPortName = const_cast<WCHAR*>(L"FILE:");
        info.pDriverName = const_cast<WCHAR*>(kFaxPrinter);
        info.pPrintProcessor = const_cast<WCHAR*>(L"winprint");
        info.pDatatype = const_cast<WCHAR*>(L"RAW");
        // The handle from AddPrinterW is closed at once. The printer is then reopened with full
        // access, and a failed reopen returns null.
        HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
        if (added)
            ClosePrinter(added);
        if (!OpenPrinterW(const_cast<WCHAR*>(kFaxPrinter), &printer, &all))
            return nullptr;
    }
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Quorel CedarFX Fax", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        // Written only when absent, so an existing value stays. 10 bytes hold the four characters
        // plus the terminator.
        if (RegQueryValueExW(key, L"Suffix", nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            RegSetValueExW(key, L"Suffix", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"enus"), 10);
        RegCloseKey(key);
    }
    return printer;
}

HWND PageDialog(HWND sheet) {
    // Takes the sheet's current page, then that page's first child window. Returns null when the
    // sheet has no current page.
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    return page ? FindWindowExW(page, nullptr, nullptr, nullptr) : nullptr;
}

std::u16string ItemText(HWND dialog, int id) {
    WCHAR text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    return qo::U16(text);
}

std::u16string ComboItem(HWND combo, int index) {
    WCHAR text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return qo::U16(text);
}

}  // namespace faxtest
