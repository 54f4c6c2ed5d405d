// faxuirec.dll: a recording stand-in for the calls the fax UI makes into the spooler, the graphics driver,
// process creation and HTML Help. The test build of the fax UI links it ahead of Wine's libraries;
// the test configures it and reads back, in order, what happened.
#include <windows.h>
#include <winspool.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "QoWide.h"

namespace {
// Guards events; RecReset and RecEvents also hold it.
std::mutex lock;
std::vector<std::u16string> events;
std::vector<BYTE> jobDevmode;  // empty: the job has no DEVMODE
// Set through RecSetJob. It makes GetJobW fail whatever DEVMODE is stored.
bool jobMissing = false;
// The four bytes that escape 101 hands back. RecReset sets it to 0.
DWORD fileSizeOut = 0;
// When set, StartStub fails with ERROR_FILE_NOT_FOUND and records no launch line.
bool launchFails = false;

void Record(const std::u16string& line) {
    std::lock_guard<std::mutex> guard(lock);
    events.push_back(line);
}

// Starts the stub program of QO_STUB_DIR in place of the program the command line names.
BOOL StartStub(const WCHAR* commandLine, STARTUPINFOW* startup, PROCESS_INFORMATION* info) {
    std::u16string line = qo::U16(commandLine);
    if (launchFails) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The line is recorded as the UI built it, before the folder is replaced, so expected text
    // names the driver folder and not the stub folder.
    Record(u"launch " + line);
    size_t exe = line.find(u".exe");
    // The last backslash before ".exe" separates folder from program. The program name and its
    // arguments are appended to QO_STUB_DIR, so C:\drv\3\a.exe -x becomes the stub folder followed
    // by \a.exe -x.
    size_t slash = line.rfind(u'\\', exe);
    WCHAR stubDir[MAX_PATH] = {};
    GetEnvironmentVariableW(L"QO_STUB_DIR", stubDir, MAX_PATH);
    std::u16string stubLine = qo::U16(stubDir) + line.substr(slash);
    using CreateProcessFn = BOOL(WINAPI*)(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                                          LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION);
    // This module exports its own CreateProcessW, so the real one is looked up in kernel32;
    // calling it by name would land back in StartStub.
    auto real = reinterpret_cast<CreateProcessFn>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateProcessW"));
    // A null environment makes the stub inherit this process's variables, which is how
    // QO_STUB_EXIT reaches it.
    return real(nullptr, qo::W(stubLine), nullptr, nullptr, FALSE, 0, nullptr, nullptr, startup, info);
}
}  // namespace

extern "C" {

void WINAPI RecReset() {
    std::lock_guard<std::mutex> guard(lock);
    events.clear();
    jobDevmode.clear();
    jobMissing = false;
    fileSizeOut = 0;
    launchFails = false;
}

void WINAPI RecSetJob(const BYTE* devmode, DWORD size, BOOL missing) {
    // With a null pointer the size is ignored and the job gets no DEVMODE.
    jobDevmode.assign(devmode, devmode + (devmode ? size : 0));
    jobMissing = missing;
}

void WINAPI RecSetFileSizeOut(DWORD value) { fileSizeOut = value; }
void WINAPI RecSetLaunchFails(BOOL fails) { launchFails = fails; }

// The events so far, one per line.
DWORD WINAPI RecEvents(WCHAR* buffer, DWORD capacity) {
    std::lock_guard<std::mutex> guard(lock);
    std::u16string all;
    for (const auto& e : events)
        all += e + u"\n";
    // Copies at most capacity - 1 characters plus a terminator, but returns the full length, so a
    // caller can detect truncation.
    lstrcpynW(buffer, qo::W(all), capacity);
    return (DWORD)all.size();
}

BOOL WINAPI GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    // A job flagged missing, or any level other than 2, fails and is logged as "GetJob missing".
    if (jobMissing || level != 2) {
        Record(u"GetJob missing");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD total = sizeof(JOB_INFO_2W) + (DWORD)jobDevmode.size();
    *needed = total;
    // Follows the two-call protocol: needed is set first, and a null or short buffer fails without
    // recording. Only the successful call appears in the log.
    if (!buffer || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memset(buffer, 0, total);
    auto* job = reinterpret_cast<JOB_INFO_2W*>(buffer);
    job->JobId = jobId;
    if (!jobDevmode.empty()) {
        // The DEVMODE is copied right after JOB_INFO_2W in the caller's buffer and pDevMode points
        // at it, so it lives exactly as long as that buffer.
        memcpy(buffer + sizeof(JOB_INFO_2W), jobDevmode.data(), jobDevmode.size());
        job->pDevMode = reinterpret_cast<DEVMODEW*>(buffer + sizeof(JOB_INFO_2W));
    }
    char line[64];
    snprintf(line, sizeof(line), "GetJob %lu level 2", (unsigned long)jobId);
    Record(qo::Widen(line));
    return TRUE;
}

BOOL WINAPI SetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE info, DWORD command) {
    const char* name = command == JOB_CONTROL_CANCEL ? "cancel" : command == JOB_CONTROL_DELETE ? "delete" : "other";
    char line[64];
    snprintf(line, sizeof(line), "SetJob %lu %s", (unsigned long)jobId, name);
    Record(qo::Widen(line));
    return TRUE;
}

INT WINAPI ExtEscape(HDC hdc, INT escape, INT cbIn, LPCSTR in, INT cbOut, LPSTR out) {
    char line[96];
    // Escape 103 with exactly 32 input bytes is logged as text; %.32s keeps the read within those
    // bytes even without a terminator. Job id 7 appears as "in=7". Other escapes log only their
    // sizes.
    if (escape == 103 && in && cbIn == 32)
        snprintf(line, sizeof(line), "escape 103 in=%.32s", in);
    else
        snprintf(line, sizeof(line), "escape %d in=%d out=%d", escape, cbIn, cbOut);
    Record(qo::Widen(line));
    // Escape 101 gets fileSizeOut in its first four output bytes when the buffer is large enough.
    if (escape == 101 && out && cbOut >= 4)
        memcpy(out, &fileSizeOut, 4);
    return 1;
}

BOOL WINAPI CreateProcessW(LPCWSTR app, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                           DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
    return StartStub(commandLine, startup, info);
}

BOOL WINAPI CreateProcessAsUserW(HANDLE, LPCWSTR app, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                                 LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW startup,
                                 LPPROCESS_INFORMATION info) {
    return StartStub(commandLine, startup, info);
}

HWND WINAPI HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
    std::u16string path = qo::U16(file);
    char line[64];
    snprintf(line, sizeof(line), " %u %lu", command, (unsigned long)data);
    // Only the part of the help path after the last backslash is logged. Without a backslash,
    // rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    Record(u"help " + path.substr(path.rfind(u'\\') + 1) + qo::Widen(line));
    return nullptr;
}

}  // extern "C"
