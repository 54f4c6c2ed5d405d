/*
 * Locates the driver module and its files, picks a locale suffix, loads resource strings with a
 * fallback text, and talks to the status monitor and named pipes. The suffix comes from the
 * registry or, failing that, from the user's default language, and it names the resource library
 * and the help file. GetResourceDllName and LoadResourceDll also set two process-wide flags
 * (decimal comma, right-to-left), so IsDecimalComma and IsRightToLeft give false until one of them
 * has run. Until SetPcl6Module is called, the path helpers work on the host executable's module.
 */
#include "Pcl6Support.h"

#include "QoStrSafe.h"
#include "QoWide.h"

#include <shellapi.h>
#include <winspool.h>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace {

// Null until SetPcl6Module; Pcl6Module then falls back to the executable's handle.
HMODULE g_module;
// Both flags are only ever set to 1 here, never cleared, and are written with InterlockedExchange.
volatile LONG g_decimalComma;
volatile LONG g_rightToLeft;

const WCHAR kStatusMonitorProgram[] = L"qocedarsm.exe";

// Folder of the printer drivers of this machine followed by "\3", with no trailing backslash.
BOOL GetDriverFilesFolder(WCHAR* out, DWORD cch)
{
    DWORD needed = 0;
    // The size is passed in bytes (cch WCHARs); a folder that does not fit fails the call.
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(out), cch * sizeof(WCHAR), &needed))
        return FALSE;
    // Fails as well when appending "\3" would overflow cch.
    return SUCCEEDED(StringCchCatW(out, cch, L"\\3"));
}

BOOL FileExists(const WCHAR* path)
{
    DWORD attributes = GetFileAttributesW(path);
    // A directory of that name does not count as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The suffix without its last two letters ("zhCN" gives "zh"); empty when it has fewer than three.
void ShortSuffix(const WCHAR* suffix, WCHAR* out, size_t cch)
{
    int length = lstrlenW(suffix);
    out[0] = 0;
    // "deDE" gives "de"; a two-letter "de" gives an empty string, which callers treat as no
    // candidate.
    if (length > 2)
        StringCchCopyNW(out, cch, suffix, length - 2);
}

}  // namespace

const WCHAR kXpsPipeName[] = L"\\\\.\\pipe\\xpsnamedpipe";
const WCHAR kDuplexPipeName[] = L"\\\\.\\pipe\\duplexnamedpipe";

void SetPcl6Module(HMODULE module) { g_module = module; }

HMODULE Pcl6Module() { return g_module ? g_module : GetModuleHandleW(nullptr); }

BOOL GetModuleFolder(WCHAR* out, DWORD cch)
{
    DWORD length = GetModuleFileNameW(Pcl6Module(), out, cch);
    // A result equal to cch means the path was cut, so a truncated path is refused rather than
    // used.
    if (length == 0 || length >= cch)
        return FALSE;
    WCHAR* slash = nullptr;
    for (WCHAR* p = out; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            slash = p;
    if (!slash)
        return FALSE;
    // The trailing separator is kept, so callers join folder and file name with "%s%s" and no
    // backslash.
    slash[1] = 0;
    return TRUE;
}

BOOL GetModuleBaseName(WCHAR* out)
{
    WCHAR path[MAX_PATH];
    out[0] = 0;
    DWORD length = GetModuleFileNameW(Pcl6Module(), path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    // Only the last extension is dropped: "x.drv.dll" gives "x.drv"; a name with no dot is kept
    // whole.
    int end = lstrlenW(name);
    for (int i = end - 1; i >= 0; --i)
        if (name[i] == L'.') {
            end = i;
            break;
        }
    // Callers must pass at least 130 WCHARs.
    StringCchCopyNW(out, 130, name, end);
    DebugPrintf("GetModuleBaseName: %s -> %s\n", qo::Narrow(qo::U16(path)).c_str(),
                qo::Narrow(qo::U16(out)).c_str());
    return TRUE;
}

BOOL DebugPrintf(const char* format, ...)
{
    std::vector<char> buffer(1024);
    // The buffer doubles after each cut result, from 1024 up to 1 MiB on the eleventh try; a
    // longer message is not printed and gives FALSE.
    for (int attempt = 0; attempt <= 10; ++attempt) {
        va_list args;
        // The argument list is restarted on each try because vsnprintf consumes it.
        va_start(args, format);
        int written = vsnprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (written < 0)
            return FALSE;
        if (static_cast<size_t>(written) < buffer.size()) {
            OutputDebugStringA(buffer.data());
            return TRUE;
        }
        buffer.resize(buffer.size() * 2);
    }
    return FALSE;
}

BOOL ReadSuffixSetting(const WCHAR* driverName, WCHAR* suffix)
{
    WCHAR keyName[300];
    if (FAILED(StringCchPrintfW(keyName, 300, L"Software\\%s", driverName)))
        return FALSE;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    WCHAR value[129] = {};
    // 256 bytes is 128 characters, which leaves value[128] for the terminator.
    DWORD type = 0, size = 256;
    if (RegQueryValueExW(key, L"Suffix", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        // A registry string need not end in a terminator, so one is forced after the bytes
        // actually read.
        value[size / sizeof(WCHAR) < 128 ? size / sizeof(WCHAR) : 128] = 0;
        StringCchCopyW(suffix, 129, value);
    }
    RegCloseKey(key);
    // TRUE whenever the key opens, even with no usable Suffix value; the suffix then stays empty
    // and the language default is not used.
    return TRUE;
}

void GetResourceSuffix(const WCHAR* driverName, WCHAR* suffix)
{
    suffix[0] = 0;
    if (!driverName || !ReadSuffixSetting(driverName, suffix))
        StringCchCopyW(suffix, 129, LocaleSuffixFor(GetUserDefaultLangID()));
}

BOOL GetResourceDllName(const WCHAR* driverName, WCHAR* out)
{
    WCHAR base[130], suffix[129];
    GetModuleBaseName(base);
    GetResourceSuffix(driverName, suffix);
    // Compared with the whole suffix, so only a bare two-letter code such as "fr" sets the flag;
    // "frFR" does not.
    static const WCHAR* const decimalComma[] = {L"ru", L"fr", L"it", L"no", L"sv", L"de", L"tr"};
    for (const WCHAR* code : decimalComma)
        if (lstrcmpW(suffix, code) == 0)
            InterlockedExchange(&g_decimalComma, 1);
    if (lstrcmpW(suffix, L"ar") == 0 || lstrcmpW(suffix, L"he") == 0)
        InterlockedExchange(&g_rightToLeft, 1);
    // Base "x" and suffix "fr" give "xfr.dll", a bare name that LoadResourceDll joins to the
    // module folder.
    StringCchPrintfW(out, MAX_PATH, L"%s%s.dll", base, suffix);
    return TRUE;
}

BOOL IsDecimalComma() { return g_decimalComma != 0; }
BOOL IsRightToLeft() { return g_rightToLeft != 0; }

BOOL BuildEnglishResourceDllPath(WCHAR* out)
{
    WCHAR folder[MAX_PATH], base[130];
    out[0] = 0;
    if (!GetModuleFolder(folder, MAX_PATH) || !GetModuleBaseName(base))
        return FALSE;
    return SUCCEEDED(StringCchPrintfW(out, MAX_PATH, L"%s%senus.dll", folder, base));
}

int LoadResourceDll(const WCHAR* driverName, HMODULE* handle)
{
    *handle = nullptr;
    WCHAR folder[MAX_PATH], base[130], suffix[129], shortSuffix[129];
    if (!GetModuleFolder(folder, MAX_PATH))
        return 0;
    GetModuleBaseName(base);
    // Tried in order: the full suffix, the suffix cut by two letters, then the English library.
    WCHAR names[3][MAX_PATH];
    GetResourceDllName(driverName, names[0]);
    GetResourceSuffix(driverName, suffix);
    ShortSuffix(suffix, shortSuffix, 129);
    StringCchPrintfW(names[1], MAX_PATH, L"%s%s.dll", base, shortSuffix);
    StringCchPrintfW(names[2], MAX_PATH, L"%senus.dll", base);
    // A candidate with an empty suffix would name this module itself, which holds no resources.
    const bool usable[3] = {suffix[0] != 0, shortSuffix[0] != 0, true};
    for (int i = 0; i < 3; ++i) {
        if (!usable[i])
            continue;
        const WCHAR* name = names[i];
        WCHAR path[MAX_PATH];
        if (FAILED(StringCchPrintfW(path, MAX_PATH, L"%s%s", folder, name)))
            continue;
        // The first candidate that loads wins; success shows only in *handle, which stays null if
        // none loads.
        if ((*handle = LoadLibraryW(path)) != nullptr) {
            // A locale code such as "arSA" finds the right-to-left library of its language: its pages are
            // laid out right to left like those chosen by the bare code, and carry their own pictures.
            if (i == 1 && (lstrcmpW(shortSuffix, L"ar") == 0 || lstrcmpW(shortSuffix, L"he") == 0))
                InterlockedExchange(&g_rightToLeft, 1);
            break;
        }
    }
    return 0;
}

BOOL BuildHelpFilePath(const WCHAR* driverName, WCHAR* out)
{
    WCHAR folder[MAX_PATH], base[130], suffix[129], shortSuffix[129];
    out[0] = 0;
    if (!GetDriverFilesFolder(folder, MAX_PATH))
        return FALSE;
    GetModuleBaseName(base);
    GetResourceSuffix(driverName, suffix);
    ShortSuffix(suffix, shortSuffix, 129);
    // Help files live in the driver files folder, not beside the module; an empty short suffix
    // tries "<base>.chm".
    for (const WCHAR* candidate : {suffix, shortSuffix}) {
        if (FAILED(StringCchPrintfW(out, MAX_PATH, L"%s\\%s%s.chm", folder, base, candidate)))
            continue;
        if (FileExists(out))
            return TRUE;
    }
    // The English file is named without checking that it exists, and TRUE is returned anyway.
    StringCchPrintfW(out, MAX_PATH, L"%s\\%senus.chm", folder, base);
    return TRUE;
}

BOOL BuildImageDllPath(WCHAR* out)
{
    WCHAR folder[MAX_PATH], base[130];
    out[0] = 0;
    return GetModuleFolder(folder, MAX_PATH) && GetModuleBaseName(base) &&
           SUCCEEDED(StringCchPrintfW(out, MAX_PATH, L"%s%sResBmp.dll", folder, base));
}

int LoadResString(HMODULE library, UINT id, WCHAR* buffer, int cch)
{
    if (!buffer || cch <= 0)
        return 0;
    if (library) {
        int length = LoadStringW(library, id, buffer, cch);
        if (length > 0)
            return length;
    }
    // With no library, or no string under that id, a fallback text is shown instead.
    WCHAR text[40];
    StringCchPrintfW(text, 40, L"id:%d missing!", static_cast<int>(id));
    int length = lstrlenW(text);
    // The buffer must hold twice the text plus two: "id:146 missing!" has 15 characters and needs
    // cch of at least 32, or an empty string and 0 come back.
    if (cch < 2 * length + 2) {
        buffer[0] = 0;
        return 0;
    }
    StringCchCopyW(buffer, cch, text);
    return length;
}

int WideToOem(char* out, int cb, const WCHAR* in)
{
    if (!out || cb <= 0)
        return 0;
    // A null input converts as an empty string; the result counts the terminator.
    int written = WideCharToMultiByte(CP_OEMCP, 0, in ? in : L"", -1, out, cb, nullptr, nullptr);
    // A conversion that does not fit returns 0, and the output is emptied rather than left
    // half-written.
    if (written == 0)
        out[0] = 0;
    out[cb - 1] = 0;
    return written;
}

int GetOsVersionClass()
{
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    // Any major version other than 6 gives 0; 6.0 gives 1 and any other 6.x gives 2.
    if (!GetVersionExW(&info) || info.dwMajorVersion != 6)
        return 0;
    return info.dwMinorVersion == 0 ? 1 : 2;
}

int IsMetricCountry()
{
    WCHAR text[16];
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) == 0)
        return 0;
    int country = 0;
    // The leading digits of the country code are parsed, "49" giving 49; a failed query counts as
    // not metric.
    for (const WCHAR* p = text; *p >= L'0' && *p <= L'9'; ++p)
        country = country * 10 + (*p - L'0');
    return IsMetricCountryCode(country);
}

void LaunchStatusMonitor(const WCHAR* parameters)
{
    WCHAR system[MAX_PATH], program[MAX_PATH];
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH ||
        FAILED(StringCchPrintfW(program, MAX_PATH, L"%s\\%s", system, kStatusMonitorProgram)))
        return;
    // The system directory becomes the monitor's working folder only; the host application keeps its own.
    HINSTANCE result = ShellExecuteW(nullptr, nullptr, program, parameters, system, SW_HIDE);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        DebugPrintf("LaunchStatusMonitor: ShellExecute failed, %d\n", static_cast<int>(reinterpret_cast<INT_PTR>(result)));
    // The caller waits 500 ms after each launch, whether or not it started.
    Sleep(500);
}

BOOL SendPipeClose(const WCHAR* pipeName, DWORD totalWaitMs)
{
    const DWORD start = GetTickCount();
    HANDLE pipe;
    for (;;) {
        pipe = CreateFileW(pipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            break;
        DWORD error = GetLastError();
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
        DWORD waited = GetTickCount() - start;
        // Only a busy pipe is retried; a missing server or a spent wait gives FALSE at once.
        if (error != ERROR_PIPE_BUSY || waited >= totalWaitMs) {
            DebugPrintf("SendPipeClose: cannot open the pipe, error %lu\n", static_cast<unsigned long>(error));
            return FALSE;
        }
        // A pipe whose one instance stays busy keeps the caller no longer than totalWaitMs in all.
        if (!WaitNamedPipeW(pipeName, totalWaitMs - waited) && GetLastError() != ERROR_PIPE_BUSY &&
            GetLastError() != ERROR_SEM_TIMEOUT)
            Sleep(10);
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    // The result is ignored; the write below goes ahead in whatever mode the pipe has.
    SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
    static const WCHAR message[] = L"Close";
    DWORD written = 0;
    // sizeof covers the terminator, so 12 bytes (six WCHARs) must all be written for TRUE.
    BOOL ok = WriteFile(pipe, message, sizeof message, &written, nullptr) && written == sizeof message;
    CloseHandle(pipe);
    return ok;
}
