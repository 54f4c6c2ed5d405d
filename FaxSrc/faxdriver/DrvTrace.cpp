// The driver's own trace: lines "[FaxDrv===]..." to the debugger and, while the mark file exists in the
// folder named by HKLM "SOFTWARE\Quorel" value "faxtrace", appended to that mark file. Raw page dumps go
// into the same folder.
#include "DrvTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// True only while the mark file existed when UseFolder last ran; every output function checks it
// first.
bool g_tracing = false;
char g_markPath[MAX_PATH + 16] = "";
char g_folder[MAX_PATH + 2] = "";  // the trace folder, ending in a separator
// Numbers the page dumps; incremented atomically so concurrent dumps get distinct files.
LONG g_dumpCounter = 0;

// Resets first, so a null or empty folder leaves tracing off. It copies at most MAX_PATH - 1
// characters and adds a trailing backslash if there is no separator. Tracing turns on only if the
// mark file already opens; it is never created here.
void UseFolder(const char* folder)
{
    g_tracing = false;
    g_markPath[0] = g_folder[0] = '\0';
    if (!folder || !*folder) return;
    size_t n = strnlen(folder, MAX_PATH - 1);
    memcpy(g_folder, folder, n);
    g_folder[n] = '\0';
    // n is at least 1 here, since the empty case returned above.
    if (g_folder[n - 1] != '\\' && g_folder[n - 1] != '/') strcat(g_folder, "\\");
    snprintf(g_markPath, sizeof g_markPath, "%sqoFaxLog.mark", g_folder);
    HANDLE h = CreateFileA(g_markPath, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        g_tracing = true;
    }
}
}  // namespace

// Tracing stays off unless the driver's registry value exists as a string. The read is capped at
// 520 bytes, 260 wide characters, and element 260 is forced to 0 because a stored string may lack
// its terminator.
void InitFaxDrvTrace()
{
    UseFolder(nullptr);
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quorel", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
    WCHAR value[261] = {};
    DWORD bytes = 520, type = 0;
    LONG rc = RegQueryValueExW(key, L"faxtrace", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return;
    value[260] = 0;
    char folder[MAX_PATH] = "";
    WideCharToMultiByte(CP_ACP, 0, value, -1, folder, sizeof folder - 1, nullptr, nullptr);
    UseFolder(folder);
}

void SetFaxDrvTraceFolder(const char* folder) { UseFolder(folder); }

bool FaxDrvTracing() { return g_tracing; }

void FaxDrvTrace(int, const char* format, ...)
{
    if (!g_tracing) return;
    char message[768];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    char line[768];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    snprintf(line, sizeof line, "[FaxDrv===]%s\n", message);  // a longer line is cut
#pragma GCC diagnostic pop
    FaxDrvWrite(line);
}

// Opens, appends and closes on each write, so the file is never held open. Each '\n' is written as
// "\r\n".
void FaxDrvWrite(const char* text)
{
    if (!g_tracing) return;
    OutputDebugStringA(text);
    if (!g_markPath[0]) return;
    HANDLE h = CreateFileA(g_markPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    // The file keeps Windows line ends.
    for (const char* p = text; *p;) {
        const char* nl = strchr(p, '\n');
        size_t len = nl ? static_cast<size_t>(nl - p) : strlen(p);
        DWORD done;
        WriteFile(h, p, static_cast<DWORD>(len), &done, nullptr);
        if (!nl) break;
        WriteFile(h, "\r\n", 2, &done, nullptr);
        p = nl + 1;
    }
    CloseHandle(h);
}

namespace {

// The next dump file, page<n>.raw in the trace folder; INVALID_HANDLE_VALUE when it cannot be made.
HANDLE CreateDumpFile()
{
    LONG n = InterlockedIncrement(&g_dumpCounter);
    char path[MAX_PATH + 32];
    snprintf(path, sizeof path, "%spage%ld.raw", g_folder, static_cast<long>(n));
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Writes in chunks of at most 0x40000000 bytes; a write of zero bytes counts as failure so the
// loop cannot spin.
bool WriteAll(HANDLE h, const BYTE* bytes, size_t count)
{
    for (size_t done = 0; done < count;) {
        DWORD chunk = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done), wrote = 0;
        if (!WriteFile(h, bytes + done, chunk, &wrote, nullptr) || !wrote) return false;
        done += wrote;
    }
    return true;
}

}  // namespace

void DumpRawPage(const BYTE* bytes, size_t count)
{
    if (!g_tracing || !bytes || !count) return;
    HANDLE h = CreateDumpFile();
    if (h == INVALID_HANDLE_VALUE) return;
    WriteAll(h, bytes, count);
    CloseHandle(h);
}

void DumpRawRows(const BYTE* first, int width, int height, LONG stride)
{
    if (!g_tracing || !first || width <= 0 || height <= 0) return;
    HANDLE h = CreateDumpFile();
    if (h == INVALID_HANDLE_VALUE) return;
    // Stops at the first row that fails to write.
    for (int y = 0; y < height && WriteAll(h, first + static_cast<ptrdiff_t>(y) * stride, width); ++y) {
    }
    CloseHandle(h);
}
