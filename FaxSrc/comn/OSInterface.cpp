// Port type and address of the fax printer, the paper default by country, and the start of the two
// companion programs (address book, fax monitor) in the interactive user's session.
#define QO_TRACE_FILE "..\\..\\comn\\OSInterface.cpp"
#include "OSInterface.h"
#include "../FaxMonitor/FaxMonitorRes.h"
#include "OSInterfaceLaunch.h"
#include "QoStrSafe.h"
#include "QoWide.h"
#include "TraceLog.h"

#include <cstdlib>
#include <shellapi.h>
#include <tlhelp32.h>

namespace {

// Exact, case-sensitive ordinal comparison of two NUL-terminated strings; a null on either side
// never matches, so two missing names are not equal.
bool SameText(const WCHAR* a, const WCHAR* b)
{
    return a && b && CompareStringOrdinal(a, -1, b, -1, FALSE) == CSTR_EQUAL;
}

}  // namespace

// Takes the local driver directory for the default environment into a 260-character block (the
// size argument is in bytes) and appends "\\3"; FALSE when the query fails or when the copy or the
// append does not fit capacity.
BOOL GetDriverFilesFolder(WCHAR* out, size_t capacity)
{
    WCHAR dir[260] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed))
        return FALSE;
    return SUCCEEDED(StringCchCopyW(out, capacity, dir)) && SUCCEEDED(StringCchCatW(out, capacity, L"\\3"));
}

int GetPrinterPortType(HANDLE printer)
{
    // A port added between the size query and the listing makes the block too small: the block has room to
    // spare, and a listing that still did not fit is asked for again.
    DWORD needed = 0, count = 0;
    PORT_INFO_2W* ports = nullptr;
    bool listed = false;
    // Each attempt asks for the size again, adds 1024 bytes of room and lists into a fresh block,
    // for at most ten attempts.
    for (int attempt = 0; attempt < 10 && !listed; ++attempt) {
        EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
        // No size was reported, so there is nothing to list and the result stays FAX_PORT_UNKNOWN.
        if (needed == 0) break;
        needed += 1024;
        std::free(ports);
        ports = static_cast<PORT_INFO_2W*>(std::malloc(needed));
        if (!ports) return FAX_PORT_UNKNOWN;
        listed = EnumPortsW(nullptr, 2, reinterpret_cast<BYTE*>(ports), needed, &needed, &count);
        // Only a too-small block is retried; any other failure ends the loop with listed still
        // false.
        if (!listed && GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    }
    int type = FAX_PORT_UNKNOWN;
    PRINTER_INFO_2W* info = nullptr;
    if (listed && (info = GetPrinterInfo2(printer)) != nullptr) {
        // A port whose name matches but whose monitor is none of the three known ones does not end
        // the search, so a later port with the same name can still decide the type.
        for (DWORD i = 0; i < count; ++i) {
            if (!SameText(ports[i].pPortName, info->pPortName)) continue;
            if (SameText(ports[i].pMonitorName, QO_MONITOR_TCP) || SameText(ports[i].pMonitorName, QO_MONITOR_WSD)) {
                type = FAX_PORT_NETWORK;
                break;
            }
            if (SameText(ports[i].pMonitorName, QO_MONITOR_USB)) {
                type = FAX_PORT_USB;
                break;
            }
        }
    }
    // Either block may still be null here, and free accepts null.
    std::free(info);
    std::free(ports);
    return type;
}

// Reads the user locale's country-code digits into a buffer of countryCapacity characters, narrows
// them to the OEM code page and parses the leading digits, so "33" reaches IsMetricCountryCode as
// 33. A capacity of zero or less, a failed query, or text that does not start with a digit gives
// FALSE.
BOOL IsMetricCountry(int countryCapacity)
{
    if (countryCapacity <= 0) return FALSE;
    std::u16string country(countryCapacity, u'\0');
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, qo::W(country), countryCapacity)) return FALSE;
    std::string oem = qo::Narrow(qo::U16(qo::W(country)), CP_OEMCP);
    if (oem.empty() || oem[0] < '0' || oem[0] > '9') return FALSE;
    return IsMetricCountryCode(std::atoi(oem.c_str()));
}

// Opens the named printer with full access just long enough to copy its driver name; FALSE when
// the open fails, or when the name is missing or does not fit capacity.
BOOL GetDriverNameByPrinterName(const WCHAR* printerName, WCHAR* driverName, size_t capacity)
{
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<WCHAR*>(printerName), &printer, &defaults)) return FALSE;
    PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
    BOOL found = info && info->pDriverName && SUCCEEDED(StringCchCopyW(driverName, capacity, info->pDriverName));
    std::free(info);
    ClosePrinter(printer);
    return found;
}

// Opens the port monitor's transceiver for the printer's port, named ",XcvPort <port>", with
// administer access. It then asks for "GetConfigInfo" with a version-1 request, and the answer
// lands directly in portData. Both the call and the returned status must succeed.
BOOL GetPrinterPortInfo(HANDLE printer, PORT_DATA_1* portData)
{
    PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
    if (!info || !info->pPortName) {
        std::free(info);
        QO_TRACE_WARNING(L"GetPortName failed!");
        return FALSE;
    }
    WCHAR xcvName[MAX_PATH];
    StringCchPrintfW(xcvName, ARRAYSIZE(xcvName), L",XcvPort %s", info->pPortName);
    std::free(info);

    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    if (!OpenPrinterW(xcvName, &xcv, &defaults)) {
        QO_TRACE_WARNING(L"OpenPrinter Falid! err: %d", GetLastError());
        return FALSE;
    }
    CONFIG_INFO_DATA_1 config = {};
    config.dwVersion = 1;
    DWORD needed = 0, status = 0;
    BOOL ok = XcvDataW(xcv, L"GetConfigInfo", reinterpret_cast<BYTE*>(&config), sizeof(config),
                       reinterpret_cast<BYTE*>(portData), sizeof(PORT_DATA_1), &needed, &status);
    if (!ok || status != ERROR_SUCCESS) {
        QO_TRACE_WARNING(L"XcvData Falid! err: %d", GetLastError());
        ClosePrinter(xcv);
        return FALSE;
    }
    ClosePrinter(xcv);
    return TRUE;
}

BOOL GetPortAddress(HANDLE printer, WCHAR* out, size_t capacity)
{
    PORT_DATA_1 port = {};
    if (!GetPrinterPortInfo(printer, &port)) {
        QO_TRACE_WARNING(L"GetPrinterPortInfo failed!");
        return FALSE;
    }
    // Terminate the fixed fields whatever the monitor left in them.
    port.sztPortName[MAX_PORTNAME_LEN - 1] = 0;
    port.sztIPAddress[MAX_IPADDR_STR_LEN - 1] = 0;
    port.sztHostAddress[MAX_NETWORKNAME_LEN - 1] = 0;
    QO_TRACE(L"PortName: %s ip: %s hostName: %s", port.sztPortName, port.sztIPAddress, port.sztHostAddress);
    // The IP address wins; the host address is used only when the IP field is empty.
    StringCchCopyW(out, capacity, port.sztIPAddress[0] ? port.sztIPAddress : port.sztHostAddress);
    return TRUE;
}

DWORD GetProcessIdByName()
{
    // The shell of the caller's own session; a caller in session 0 (the spooler) takes the shell of the
    // user at the console. Without that, the companion programs could open on another user's desktop.
    DWORD session = 0;
    // A failed session query counts as session 0 and so falls through to the console session.
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) session = 0;
    if (session == 0) session = WTSGetActiveConsoleSessionId();

    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        QO_TRACE_WARNING(L"CreateToolhelp32Snapshot failed: %d", GetLastError());
        return 0;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    DWORD found = 0;
    if (!Process32FirstW(snapshot, &entry)) {
        QO_TRACE_WARNING(L"Process32First failed: %d", GetLastError());
    } else {
        do {
            if (lstrcmpiW(entry.szExeFile, L"explorer.exe") != 0) continue;
            DWORD processSession = 0;
            // The first shell process found in the chosen session wins; 0 is returned when none is
            // found.
            if (ProcessIdToSessionId(entry.th32ProcessID, &processSession) && processSession == session) {
                found = entry.th32ProcessID;
                break;
            }
        } while (Process32NextW(snapshot, &entry));
        if (!found) QO_TRACE_WARNING(L"GetProcessIdByName failed: %d", GetLastError());
    }
    CloseHandle(snapshot);
    return found;
}

// Returns a primary token copied from the given process's token, or null on any failure; the
// caller must close it.
HANDLE DuplicateProcessToken(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    if (!process) {
        QO_TRACE_WARNING(L"OpenProcess failed: %d", GetLastError());
        return nullptr;
    }
    HANDLE token = nullptr, duplicate = nullptr;
    if (!OpenProcessToken(process, TOKEN_ALL_ACCESS, &token)) {
        QO_TRACE_WARNING(L"OpenProcessToken failed: %d", GetLastError());
    } else {
        if (!DuplicateTokenEx(token, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &duplicate)) {
            QO_TRACE_WARNING(L"DuplicateTokenEx failed: %d", GetLastError());
            duplicate = nullptr;
        }
        CloseHandle(token);
    }
    CloseHandle(process);
    return duplicate;
}

// Starts commandLine with the token of the shell process in the chosen session, so the program
// runs as that user; on success the caller must close both handles in info.
BOOL CreateProcessAsUserMode(WCHAR* commandLine, STARTUPINFOW* startup, PROCESS_INFORMATION* info)
{
    DWORD pid = GetProcessIdByName();
    if (pid == 0) return FALSE;
    HANDLE token = DuplicateProcessToken(pid);
    if (!token) return FALSE;
    BOOL ok = CreateProcessAsUserW(token, nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   startup, info);
    // Saved before CloseHandle can change it and restored afterwards, so the caller's GetLastError
    // reports the process-creation failure.
    DWORD error = GetLastError();
    CloseHandle(token);
    if (!ok) {
        SetLastError(error);
        QO_TRACE_WARNING(L"CreateProcessAsUser failed: %d", error);
        return FALSE;
    }
    return TRUE;
}

namespace {

// Starts a companion program in the shell user's context, else in the caller's own.
BOOL StartCompanion(const std::u16string& commandLine, WORD show, PROCESS_INFORMATION* info)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    std::u16string buffer = commandLine;  // CreateProcess may write into the command line
    if (CreateProcessAsUserMode(qo::W(buffer), &startup, info)) return TRUE;
    QO_TRACE_WARNING(L"CreateProcessAsUserMode: %s failed! err: %d", qo::W(commandLine), GetLastError());
    // The first attempt may have changed the buffer, so the fallback gets a fresh copy; startup is
    // reused unchanged.
    buffer = commandLine;
    if (CreateProcessW(nullptr, qo::W(buffer), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, info))
        return TRUE;
    QO_TRACE_WARNING(L"CreateProcess: %s failed! err: %d", qo::W(commandLine), GetLastError());
    return FALSE;
}

// Driver folder and printer name, the first two steps of both launches.
BOOL FolderAndPrinterName(HANDLE printer, WCHAR* folder, size_t capacity, std::u16string* printerName)
{
    if (!GetDriverFilesFolder(folder, capacity)) {
        QO_TRACE_WARNING(L"GetPriterDriverDir failed!");
        return FALSE;
    }
    PRINTER_INFO_1W* info = GetPrinterInfo1(printer);
    if (!info || !info->pName) {
        std::free(info);
        QO_TRACE_WARNING(L"GetPrinterName failed!");
        return FALSE;
    }
    *printerName = qo::U16(info->pName);
    std::free(info);
    return TRUE;
}

}  // namespace

// Each argument follows a dash, and the printer name is not quoted. For example, folder C:\D\3,
// printer Fax, resolution 2, paper 0, job 7 and port USB give C:\D\3\qocedarfaxaddr.exe -Fax -2 -0
// -7 -USB.
std::u16string BuildFaxAddressCommandLine(const WCHAR* folder, const WCHAR* printerName, int resolutionIndex,
                                          int paperIndex, const WCHAR* jobId, const WCHAR* portArgument)
{
    return qo::Format(L"%s\\%s -%s -%d -%d -%s -%s", folder, L"qocedarfaxaddr.exe", printerName, resolutionIndex,
                      paperIndex, jobId, portArgument);
}

std::u16string BuildFaxMonitorCommandLine(const WCHAR* folder, const WCHAR* printerName)
{
    // Unlike the address-book line, the printer name is quoted, so a name with spaces stays one
    // argument; the last argument is the numeric value of the IDS_FAX_SIZE_LIMIT resource id.
    return qo::Format(L"%s\\qocedarfaxmon.exe -\"%s\" -%d", folder, printerName, IDS_FAX_SIZE_LIMIT);
}

BOOL RunFaxAddress(const std::u16string& commandLine)
{
    QO_TRACE(L"call faxaddress with cmd: %s", qo::W(commandLine));
    PROCESS_INFORMATION info = {};
    if (!StartCompanion(commandLine, SW_SHOWNORMAL, &info)) return FALSE;
    // Blocks until the program exits. Its exit code is only logged, and TRUE is returned whenever
    // the program started, even when the wait fails.
    if (WaitForSingleObject(info.hProcess, INFINITE) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        if (code == 0)
            QO_TRACE(L"FaxAddress return OK!");
        else if (code == 2)
            QO_TRACE(L"FaxAddress return Cancel!");
        else
            QO_TRACE(L"FaxAddress return unknown code\xFF1A%d", code);
    } else {
        QO_TRACE_WARNING(L"WaitForSingleObject failed : %d", GetLastError());
    }
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return TRUE;
}

BOOL StartFaxMonitor(const std::u16string& commandLine)
{
    QO_TRACE(L"call faxMon with cmd: %s", qo::W(commandLine));
    PROCESS_INFORMATION info = {};
    // Does not wait: both handles are closed at once and the monitor runs on its own.
    if (!StartCompanion(commandLine, SW_SHOW, &info)) return FALSE;
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return TRUE;
}

void FaxAddressPortArgument(HANDLE printer, WCHAR* out, size_t capacity)
{
    // Cleared first so that a failed address lookup leaves empty text; any port type other than
    // network, unknown included, gives "USB".
    out[0] = 0;
    if (GetPrinterPortType(printer) != FAX_PORT_NETWORK)
        StringCchCopyW(out, capacity, L"USB");
    else if (!GetPortAddress(printer, out, capacity))
        out[0] = 0;
}

BOOL LaunchFaxAddress(HANDLE printer, const WCHAR* jobId, int resolutionIndex, int paperIndex)
{
    WCHAR folder[MAX_PATH];
    std::u16string printerName;
    if (!FolderAndPrinterName(printer, folder, MAX_PATH, &printerName)) return FALSE;
    WCHAR port[MAX_PATH] = {};
    FaxAddressPortArgument(printer, port, ARRAYSIZE(port));
    return RunFaxAddress(
        BuildFaxAddressCommandLine(folder, qo::W(printerName), resolutionIndex, paperIndex, jobId, port));
}

// Returns 0 on every path, whether or not the monitor started.
int LaunchFaxMonitor(HANDLE printer)
{
    WCHAR folder[MAX_PATH];
    std::u16string printerName;
    if (!FolderAndPrinterName(printer, folder, MAX_PATH, &printerName)) return 0;
    StartFaxMonitor(BuildFaxMonitorCommandLine(folder, qo::W(printerName)));
    return 0;
}

BOOL OpenWebPage(const WCHAR* address)
{
    HINSTANCE result = ShellExecuteW(nullptr, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success with a value above 32; lower values are error codes.
    if ((INT_PTR)result <= 32) {
        QO_TRACE_WARNING(L"ShellExecute Err: %d", GetLastError());
        return FALSE;
    }
    return TRUE;
}
