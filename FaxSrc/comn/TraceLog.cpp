/*
 * Keeps one trace object per process behind an atomic pointer. GetInstance returns it, or on first
 * use Create builds it under a critical section that is never freed, reading the registry switch
 * and mark file to decide whether it is enabled. Trace, TraceWarning and TraceError return at once
 * when it is disabled. Otherwise Emit formats the message, prefixes the module and program names
 * (and, for warnings and errors, the source file and line), and WriteLine sends it to the debugger
 * and appends it to the mark file. Destroy clears the pointer so that the next trace builds a new
 * instance.
 */
#include "TraceLog.h"

#include "QoStrSafe.h"
#include "QoWide.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <shellapi.h>

namespace {

// Module name given to an instance that a trace call creates before any Create, and to the shared
// disabled object.
const WCHAR kNotInitialized[] = L"Not Initialize!";
// The switch is an HKLM key and value holding a folder, plus the file name that must exist in that
// folder for tracing to be on.
const WCHAR kSwitchKey[] = L"SOFTWARE\\Quorel";
const WCHAR kSwitchValue[] = L"faxtrace";
const WCHAR kMarkFile[] = L"qoFaxLog.mark";

// The instance pointer is read without the lock by every trace call; it is set and cleared only under
// the lock, which is created once and never freed or replaced.
std::atomic<CTraceLog*> g_instance{nullptr};

// Stands in for the instance when allocating it failed: tracing stays off and nothing retries.
CTraceLog g_offInstance(FALSE, L"", kNotInitialized);

// Null means std::malloc; read only when an instance is created.
std::atomic<TraceLogAllocator> g_allocator{nullptr};
// Read at each switch lookup, so a change takes effect at the next Create.
std::atomic<const WCHAR*> g_switchKey{kSwitchKey};

// Built on first use by thread-safe static initialisation and never deleted, so Destroy running
// from an atexit handler still finds a valid lock.
CRITICAL_SECTION* Lock()
{
    static CRITICAL_SECTION* cs = [] {
        auto* c = new CRITICAL_SECTION;
        InitializeCriticalSection(c);
        return c;
    }();
    return cs;
}

// Holds the lock for the enclosing scope, so an early return still releases it.
struct Guard {
    Guard() { EnterCriticalSection(Lock()); }
    ~Guard() { LeaveCriticalSection(Lock()); }
};

// Leaves enabled FALSE and path empty unless the key opens, the value is a string type and the
// mark file exists.
void ReadSwitch(BOOL* enabled, WCHAR* path, size_t capacity)
{
    *enabled = FALSE;
    path[0] = 0;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, g_switchKey.load(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
    // Zero-filled so that the last character stays a terminator even when the registry data
    // carries none.
    WCHAR folder[260] = {};
    DWORD size = sizeof(folder) - sizeof(WCHAR);  // keep room for the terminator
    DWORD type = 0;
    if (RegQueryValueExW(key, kSwitchValue, nullptr, &type, reinterpret_cast<BYTE*>(folder), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The folder is joined to the file name with no separator, so the value must end in a
        // backslash: "C:\Logs\" gives "C:\Logs\qoFaxLog.mark".
        StringCchPrintfW(path, capacity, L"%s%s", folder, kMarkFile);
        *enabled = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    }
    RegCloseKey(key);
}

}  // namespace

// A null path or module name becomes empty; longer text is cut to the member buffers.
CTraceLog::CTraceLog(BOOL enabled, const WCHAR* path, const WCHAR* moduleName) : m_enabled(enabled)
{
    StringCchCopyW(m_path, ARRAYSIZE(m_path), path ? path : L"");
    StringCchCopyW(m_module, ARRAYSIZE(m_module), moduleName ? moduleName : L"");
}

void CTraceLog::Create(const WCHAR* moduleName)
{
    // Restored after creation, so a caller reading GetLastError after a trace still sees its own
    // value.
    DWORD lastError = GetLastError();
    {
        Guard guard;
        // Checked again under the lock: of threads racing through GetInstance, the first to take
        // the lock creates the instance and the others find it.
        if (!g_instance.load()) {
            BOOL enabled;
            WCHAR path[ARRAYSIZE(m_path)];
            ReadSwitch(&enabled, path, ARRAYSIZE(path));
            TraceLogAllocator allocate = g_allocator.load();
            // Raw storage from the allocator seam or the heap; the object is then built in place.
            void* block = allocate ? allocate(sizeof(CTraceLog)) : std::malloc(sizeof(CTraceLog));
            if (block) {
                g_instance = new (block) CTraceLog(enabled, path, moduleName);
                g_instance.load()->WriteBanner();
            } else {
                // On allocation failure the shared disabled object is installed, so the pointer is
                // non-null and no later call retries.
                g_instance = &g_offInstance;
            }
        }
    }
    SetLastError(lastError);
}

CTraceLog* CTraceLog::GetInstance()
{
    // Fast path without the lock: an instance, once published, is returned as is.
    CTraceLog* log = g_instance.load(std::memory_order_acquire);
    if (log) return log;
    // Create re-checks under the lock, so if another thread created the instance meanwhile, that
    // thread's module name stands.
    Create(kNotInitialized);
    return g_instance.load();
}

BOOL CTraceLog::HasInstance() { return g_instance.load() != nullptr; }

void CTraceLog::Destroy()
{
    Guard guard;
    // Cleared under the lock so that a concurrent Create waits; the shared disabled object is
    // never freed.
    CTraceLog* log = g_instance.exchange(nullptr);
    if (log && log != &g_offInstance) {
        log->~CTraceLog();
        std::free(log);
    }
}

// Destroy on an already-cleared pointer does nothing, so a second handler run is harmless.
void RegisterTraceLogTeardown() { std::atexit([] { CTraceLog::Destroy(); }); }

void SetTraceLogAllocator(TraceLogAllocator allocator) { g_allocator = allocator; }

void SetTraceLogSwitchKey(const WCHAR* keyPath) { g_switchKey = keyPath ? keyPath : kSwitchKey; }

// Runs once, right after the instance is built; when tracing is off, Trace writes nothing.
void CTraceLog::WriteBanner()
{
    Trace(L"*********** ZE-VOV V%00000s *************", L"2.4.1.5");
    Trace(L"*-- FaxDrv: v%00000s, FaxUI: v%00000s --*", L"2.0.2.1", L"2.0.2.1");
    Trace(L"*-- FaxAddr:v%00000s, FaxMon:v%00000s --*", L"2.0.2.1", L"2.0.1.1");
    Trace(L"*-- RasterPack: v%00000s              --*", L"2.0.1.0");
    Trace(L"*****************************************");
}

void __attribute__((ms_abi)) CTraceLog::Trace(const WCHAR* format, ...)
{
    // Returns before reading the arguments, so direct calls that bypass the macros format nothing
    // when tracing is off.
    if (!m_enabled) return;
    __ms_va_list args;
    __ms_va_start(args, format);
    Emit(Kind::Info, nullptr, 0, format, args);
    __ms_va_end(args);
}

void __attribute__((ms_abi)) CTraceLog::TraceWarning(const char* sourcePath, int line, const WCHAR* format, ...)
{
    if (!m_enabled) return;
    __ms_va_list args;
    __ms_va_start(args, format);
    Emit(Kind::Warning, sourcePath, line, format, args);
    __ms_va_end(args);
}

void __attribute__((ms_abi)) CTraceLog::TraceError(const char* sourcePath, int line, const WCHAR* format, ...)
{
    if (!m_enabled) return;
    __ms_va_list args;
    __ms_va_start(args, format);
    Emit(Kind::Error, sourcePath, line, format, args);
    __ms_va_end(args);
}

void CTraceLog::Emit(Kind kind, const char* sourcePath, int line, const WCHAR* format, __ms_va_list args)
{
    // Restored at the end so that formatting and file writes do not change what the caller reads
    // afterwards.
    DWORD lastError = GetLastError();
    WCHAR message[512] = {};
    // Limited to 511 characters; a failed or truncated format still leaves the message terminated
    // in its last slot.
    int n = qo::RawVsnwprintf(message, 511, format, args);
    if (n < 0 || n >= 511) message[511] = 0;

    WCHAR exe[MAX_PATH];
    GetExeFileName(exe, ARRAYSIZE(exe));

    std::u16string text;
    if (kind == Kind::Info) {
        text = qo::Format(L"[%s: %s] %s\r\n", m_module, exe, message);
    } else {
        const char* source = sourcePath ? sourcePath : "";
        if (kind == Kind::Error) {
            // Error lines keep only the name after the last backslash, while warning lines keep
            // the whole path. For example, "..\..\comn\UIResource.cpp" becomes "UIResource.cpp"
            // only on error lines.
            if (const char* slash = strrchr(source, '\\')) source = slash + 1;
        }
        WCHAR wideSource[512] = {};
        int m = MultiByteToWideChar(CP_ACP, 0, source, -1, wideSource, ARRAYSIZE(wideSource));
        if (m == 0) {
            // Longer than the buffer: keep what fits.
            MultiByteToWideChar(CP_ACP, 0, source, (int)strnlen(source, 511), wideSource, 511);
            wideSource[511] = 0;
        }
        text = kind == Kind::Warning
                   ? qo::Format(L"[%s: %s] <WARNING> :%s, line:%d >>> %s\r\n", m_module, exe, wideSource, line, message)
                   : qo::Format(L"[%s: %s] <ERROR> :%s, line:%d >>>> %s  \r\n", m_module, exe, wideSource, line, message);
    }
    WriteLine(qo::W(text));
    SetLastError(lastError);
}

BOOL CTraceLog::WriteLine(const WCHAR* line)
{
    // A disabled instance writes nothing, not even to the debugger.
    if (!m_enabled) return FALSE;
    BOOL written = FALSE;
    // Serialises writers within the process; the file is opened with no sharing and closed again
    // for every line.
    Guard guard;
    OutputDebugStringW(line);
    HANDLE file = CreateFileW(m_path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        // OPEN_ALWAYS creates a missing file; seeking to the end makes each write an append.
        SetFilePointer(file, 0, nullptr, FILE_END);
        // The file receives 8-bit text in the thread's ANSI code page, while the debugger gets the
        // wide text.
        std::string bytes = qo::Narrow(qo::U16(line), CP_THREAD_ACP);
        static const char opener[3] = {'\r', '\n', '\0'};
        DWORD done = 0;
        // TRUE only when both the leading line break and the line with its terminator are written.
        written = WriteFile(file, opener, sizeof(opener), &done, nullptr) &&
                  WriteFile(file, bytes.c_str(), (DWORD)bytes.size() + 1, &done, nullptr);
        CloseHandle(file);
    }
    return written;
}

void TraceExeNameOfCommandLine(const WCHAR* commandLine, WCHAR* out, size_t capacity)
{
    if (!out || capacity == 0) return;
    out[0] = 0;
    int argc = 0;
    // A null or empty command line, or a failed split, leaves out empty.
    LPWSTR* argv = commandLine && *commandLine ? CommandLineToArgvW(commandLine, &argc) : nullptr;
    if (!argv) return;
    if (argc > 0) {
        const WCHAR* name = argv[0];
        // Keeps what follows the last backslash: "C:\App\fax.exe" gives "fax.exe", and a name
        // without a backslash is kept whole.
        for (const WCHAR* p = argv[0]; *p; ++p)
            if (*p == L'\\') name = p + 1;
        StringCchCopyW(out, capacity, name);
    }
    LocalFree(argv);
}

void CTraceLog::GetExeFileName(WCHAR* out, size_t capacity)
{
    TraceExeNameOfCommandLine(GetCommandLineW(), out, capacity);
}
