// Test helper for netscanbind. "--service NAME LOG": a small own-process service that appends "start NAME" and
// "stop NAME" to LOG. Otherwise it stands in for the push-scan manager program: it writes its raw command line
// (UTF-8) to the file named by QO_PUSHSCAN_RECORD.
#include <windows.h>

namespace {

// Service name from argv[2], cut to 127 characters; the same buffer names the dispatcher table
// entry, registers the control handler and ends each log line.
WCHAR g_name[128];
WCHAR g_log[MAX_PATH];
SERVICE_STATUS_HANDLE g_statusHandle;
SERVICE_STATUS g_status;
HANDLE g_stopEvent;

void AppendLog(const char* what)
{
    // FILE_APPEND_DATA with OPEN_ALWAYS creates the log on first use, and each call adds one line
    // after the earlier ones; if the open fails, the event is dropped without a trace.
    HANDLE file = CreateFileW(g_log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    char line[300];
    char name[128];
    WideCharToMultiByte(CP_UTF8, 0, g_name, -1, name, sizeof(name), nullptr, nullptr);
    // For a service named svc this gives "start svc\n"; wsprintfA returns the length without the
    // terminating null, so only the text is written.
    int length = wsprintfA(line, "%s %s\n", what, name);
    DWORD written = 0;
    WriteFile(file, line, length, &written, nullptr);
    CloseHandle(file);
}

void SetState(DWORD state)
{
    g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_status.dwCurrentState = state;
    // Stop is offered to the service manager only while running, so the pending and stopped
    // reports accept no controls.
    g_status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    SetServiceStatus(g_statusHandle, &g_status);
}

// Only a stop request acts: STOP_PENDING is reported first, then the event that ServiceMain waits
// on is set; any other control returns NO_ERROR and changes nothing.
DWORD WINAPI Control(DWORD control, DWORD, void*, void*)
{
    if (control == SERVICE_CONTROL_STOP) {
        SetState(SERVICE_STOP_PENDING);
        SetEvent(g_stopEvent);
    }
    return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, WCHAR**)
{
    // The handler must be registered before any SetState, because SetState reports through
    // g_statusHandle.
    g_statusHandle = RegisterServiceCtrlHandlerExW(g_name, Control, nullptr);
    // The event is created before RUNNING is reported, so a stop can't arrive before it exists;
    // "start" is logged before RUNNING and "stop" before STOPPED, so a test that sees a state also
    // finds its line.
    g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    AppendLog("start");
    SetState(SERVICE_RUNNING);
    WaitForSingleObject(g_stopEvent, INFINITE);
    AppendLog("stop");
    SetState(SERVICE_STOPPED);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    int argc = 0;
    WCHAR** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // Service mode needs at least three arguments after the program name; argv[1] must be exactly
    // "--service" (lstrcmpW is case-sensitive).
    if (argc >= 4 && lstrcmpW(argv[1], L"--service") == 0) {
        lstrcpynW(g_name, argv[2], ARRAYSIZE(g_name));
        lstrcpynW(g_log, argv[3], ARRAYSIZE(g_log));
        SERVICE_TABLE_ENTRYW table[] = {{g_name, ServiceMain}, {nullptr, nullptr}};
        // The dispatcher blocks until the service stops; it fails, and exit code 1 results, when
        // the process was not started by the service manager.
        return StartServiceCtrlDispatcherW(table) ? 0 : 1;
    }
    WCHAR record[MAX_PATH];
    if (!GetEnvironmentVariableW(L"QO_PUSHSCAN_RECORD", record, MAX_PATH)) return 2;
    const WCHAR* line = GetCommandLineW();
    char text[4096];
    // Converting with -1 includes the terminating null in length, which is why length - 1 bytes
    // are written; if the line does not fit 4096 bytes the conversion returns 0 and the record
    // file is left empty.
    int length = WideCharToMultiByte(CP_UTF8, 0, line, -1, text, sizeof(text), nullptr, nullptr);
    // CREATE_ALWAYS truncates, so the record holds only the latest invocation; exit codes 2 and 3
    // tell a missing variable from a file that can't be created.
    HANDLE file = CreateFileW(record, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    WriteFile(file, text, length > 0 ? length - 1 : 0, &written, nullptr);
    CloseHandle(file);
    return 0;
}
