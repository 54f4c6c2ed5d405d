// Helpers of the PCL6 library tests: files in the prefix, their Unix paths, and the Python readers beside
// the tests.
#pragma once
#include "qocommand.h"
#include "qotest.h"

#include "QoWide.h"

#include <prsht.h>
#include <winspool.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace pcl6test {

inline std::string UnixPath(const WCHAR* windowsPath)
{
    using ToUnix = char*(CDECL*)(LPCWSTR);
    static auto toUnix = reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    char* unixPath = toUnix ? toUnix(windowsPath) : nullptr;
    std::string result = unixPath ? unixPath : "";
    if (unixPath)
        HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

inline std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs one of the Python readers of this folder; returns its exit code (its output goes to the test log).
inline int RunPython(const char* script, const std::vector<std::string>& args)
{
    const char* source = getenv("QO_SOURCE_DIR");
    std::string command = std::string(qotest::PythonInterpreter()) + " " + Quote(std::string(source ? source : ".") + "/tests/pdl/ui/" + script);
    for (const std::string& arg : args)
        command += " " + Quote(arg);
    int status = system(command.c_str());
    return status == -1 ? -1 : WEXITSTATUS(status);
}

inline std::string ReadBytes(const WCHAR* path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

inline bool WriteBytes(const WCHAR* path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

inline std::u16string TempPath(const char16_t* name)
{
    WCHAR folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return qo::U16(folder) + name;
}

// The printer-driver folder of the prefix, where the package is installed.
inline std::u16string DriverFolder()
{
    WCHAR folder[MAX_PATH];
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed))
        return u"";
    return qo::U16(folder) + u"\\3";
}

// The Windows path (on Z:) of a Unix path.
inline std::u16string WindowsPath(const std::string& unixPath)
{
    std::u16string path = u"Z:" + qo::Widen(unixPath);
    for (char16_t& c : path)
        if (c == u'/')
            c = u'\\';
    return path;
}

// The Windows path of a helper program built beside the tests (its ELF copied to bin/NAME.exe).
inline std::u16string HelperProgram(const char* name)
{
    const char* binary = getenv("QO_BINARY_DIR");
    return WindowsPath(std::string(binary ? binary : ".") + "/tests/pdl/ui/bin/" + name + ".exe");
}

// Starts sheethost (bin/sheethost.exe) with these arguments and waits up to a minute for its visible window of
// that caption: the window, or null. *process gets the process (null when it did not start), *processId its id.
inline HWND StartSheetHost(const std::u16string& arguments, const std::u16string& caption, HANDLE* process,
                           DWORD* processId = nullptr)
{
    std::u16string command = u"\"" + HelperProgram("sheethost") + u"\" " + arguments;
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION info = {};
    *process = nullptr;
    if (!CreateProcessW(nullptr, qo::W(command), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return nullptr;
    CloseHandle(info.hThread);
    *process = info.hProcess;
    if (processId)
        *processId = info.dwProcessId;
    HWND sheet = nullptr;
    for (int i = 0; i < 600 && !(sheet && IsWindowVisible(sheet)); ++i) {
        sheet = FindWindowW(nullptr, qo::W(caption));
        Sleep(100);
    }
    return sheet;
}

// The Windows path of a file of the installed package's stage (QO_STAGE_DIR).
inline std::u16string StageFile(const char* name)
{
    const char* stage = getenv("QO_STAGE_DIR");
    return WindowsPath(std::string(stage ? stage : ".") + "/" + name);
}

// A property page made from a library's template inside a stand-in sheet (a plain dialog whose procedure sees
// the page's PSM_ messages): *sheet gets the sheet, the result is the page (null when either failed).
inline HWND OpenStandInPage(HMODULE library, int templateId, DLGPROC pageProc, void* context, DLGPROC sheetProc,
                            HWND* sheet)
{
    struct {
        DLGTEMPLATE header;
        WORD menu, windowClass, title;
    } empty = {{WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 0, 270, 240}, 0, 0, 0};
    *sheet = CreateDialogIndirectParamW(nullptr, &empty.header, nullptr, sheetProc, 0);
    if (!*sheet)
        return nullptr;
    PROPSHEETPAGEW sheetPage = {sizeof sheetPage};
    sheetPage.lParam = reinterpret_cast<LPARAM>(context);
    HWND page = CreateDialogParamW(library, MAKEINTRESOURCEW(templateId), *sheet, pageProc,
                                   reinterpret_cast<LPARAM>(&sheetPage));
    if (page)
        ShowWindow(page, SW_SHOW);
    return page;
}

// Destroys a page of OpenStandInPage and its sheet; both handles are cleared.
inline void CloseStandInPage(HWND* page, HWND* sheet)
{
    if (*page)
        DestroyWindow(*page);
    if (*sheet)
        DestroyWindow(*sheet);
    *page = *sheet = nullptr;
}

// The stand-in sheet's procedure: it counts the PSM_CHANGED and PSM_UNCHANGED of its pages.
struct StandInSheet {
    static INT_PTR CALLBACK Proc(HWND, UINT message, WPARAM, LPARAM)
    {
        if (message == PSM_CHANGED)
            ++changed;
        if (message == PSM_UNCHANGED)
            ++unchanged;
        return FALSE;
    }

    static inline int changed = 0;
    static inline int unchanged = 0;
};

}  // namespace pcl6test
