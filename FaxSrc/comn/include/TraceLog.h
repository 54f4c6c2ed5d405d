// The fax components' trace: on when the mark file named by HKLM "SOFTWARE\Quorel" "faxtrace" exists;
// every line goes to the debugger output and is appended to that file. One instance per process.
#pragma once
#include <windows.h>

// The Windows-form name of the calling source file, for warning and error lines (__FILE__ is a Unix path
// under wineg++). A source file may define QO_TRACE_FILE before including this header to name itself;
// otherwise __FILE__ (relative to the source root, see FaxSrc/comn/CMakeLists.txt) is turned into
// backslash form at compile time.
namespace qo::trace_detail {
template <size_t N>
struct WinPath {
    char text[N];
    consteval WinPath(const char (&s)[N]) : text{}
    {
        for (size_t i = 0; i < N; ++i) text[i] = s[i] == '/' ? '\\' : s[i];
    }
};
}  // namespace qo::trace_detail

#ifndef QO_TRACE_FILE
#define QO_TRACE_FILE                                                                   \
    ([]() -> const char* {                                                              \
        static constexpr ::qo::trace_detail::WinPath qo_trace_file_(__FILE__);          \
        return qo_trace_file_.text;                                                     \
    }())
#endif

class CTraceLog {
public:
    // Reads the switch, creates the instance and writes the banner, unless an instance already exists.
    static void Create(const WCHAR* moduleName);
    // The instance; created as "Not Initialize!" when there is none. Never NULL.
    static CTraceLog* GetInstance();
    // TRUE when an instance exists (components name themselves only when none exists yet).
    static BOOL HasInstance();
    // Frees the instance; a later trace creates a fresh one.
    static void Destroy();

    BOOL IsEnabled() const { return m_enabled; }
    const WCHAR* ModuleName() const { return m_module; }
    const WCHAR* FilePath() const { return m_path; }

    // format: wide printf-style text (%s takes a wide string).
    void __attribute__((ms_abi)) Trace(const WCHAR* format, ...);
    // sourcePath: the caller's source file in Windows form (8-bit, system ANSI code page).
    void __attribute__((ms_abi)) TraceWarning(const char* sourcePath, int line, const WCHAR* format, ...);
    void __attribute__((ms_abi)) TraceError(const char* sourcePath, int line, const WCHAR* format, ...);
    void WriteBanner();
    BOOL WriteLine(const WCHAR* line);

    // The host program's file name: its first command-line argument after the last backslash.
    static void GetExeFileName(WCHAR* out, size_t capacity);

    CTraceLog(BOOL enabled, const WCHAR* path, const WCHAR* moduleName);

private:
    enum class Kind { Info, Warning, Error };
    void Emit(Kind kind, const char* sourcePath, int line, const WCHAR* format, __ms_va_list args);

    BOOL m_enabled;
    WCHAR m_path[MAX_PATH + 16];
    WCHAR m_module[32];
};

// Registers CTraceLog::Destroy to run when the module that calls it unloads (a second run does nothing).
void RegisterTraceLogTeardown();

// Test seams. The allocator of the instance (NULL restores the heap): one that returns NULL leaves
// tracing off for that instance's life, without retrying at later trace calls. The HKLM key that holds
// "faxtrace" (NULL restores "SOFTWARE\Quorel"), so that tests in a shared prefix switch only themselves.
typedef void* (*TraceLogAllocator)(size_t size);
void SetTraceLogAllocator(TraceLogAllocator allocator);
void SetTraceLogSwitchKey(const WCHAR* keyPath);

// Program file name of a command line: its first argument after the last backslash.
void TraceExeNameOfCommandLine(const WCHAR* commandLine, WCHAR* out, size_t capacity);

// Trace macros: the message is formatted only when tracing is on.
#define QO_TRACE(format, ...)                                                           \
    do {                                                                                \
        CTraceLog* qo_log_ = CTraceLog::GetInstance();                                  \
        if (qo_log_->IsEnabled()) qo_log_->Trace(format, ##__VA_ARGS__);                \
    } while (0)
#define QO_TRACE_WARNING(format, ...)                                                   \
    do {                                                                                \
        CTraceLog* qo_log_ = CTraceLog::GetInstance();                                  \
        if (qo_log_->IsEnabled())                                                       \
            qo_log_->TraceWarning(QO_TRACE_FILE, __LINE__, format, ##__VA_ARGS__);      \
    } while (0)
#define QO_TRACE_ERROR(format, ...)                                                     \
    do {                                                                                \
        CTraceLog* qo_log_ = CTraceLog::GetInstance();                                  \
        if (qo_log_->IsEnabled())                                                       \
            qo_log_->TraceError(QO_TRACE_FILE, __LINE__, format, ##__VA_ARGS__);        \
    } while (0)
