// Stops the Still Image service "stisvc" (its active dependents first) while the scan devices are probed and
// starts it again afterwards, then the dependents that were stopped with it.
#include "PushScan.h"

namespace {

const WCHAR kServiceName[] = L"stisvc";
// One deadline covers the whole stop: the dependents and the service share the 3000 ms counted
// from the start of StopAService.
const DWORD kStopDeadlineMs = 3000;

// Dependents stopped by the last StopAService, started again by StartAService.
const int kMaxRemembered = 64;
// Room for 64 names of up to 256 characters plus a terminator. Dependents beyond the 64th are
// still stopped but are not remembered for a restart.
WCHAR g_stoppedDependents[kMaxRemembered][257];
int g_stoppedCount = 0;

bool QueryStatus(SC_HANDLE service, SERVICE_STATUS_PROCESS& status)
{
    DWORD needed = 0;
    // Only the fixed-size SERVICE_STATUS_PROCESS is asked for, so needed is not used.
    return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof(status),
                                &needed) != FALSE;
}

// Waits while the service stops, until the deadline that started at start.
bool WaitStopped(SC_HANDLE service, DWORD start, const WCHAR* timeoutTrace)
{
    SERVICE_STATUS_PROCESS status = {};
    for (;;) {
        if (!QueryStatus(service, status)) {
            Trace(L"QueryServiceStatusEx error =%d", GetLastError());
            return false;
        }
        if (status.dwCurrentState == SERVICE_STOPPED) return true;
        // Tick arithmetic is unsigned, so elapsed stays correct when GetTickCount wraps.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed > kStopDeadlineMs) {
            Trace(timeoutTrace, GetLastError());
            return false;
        }
        DWORD wait = status.dwWaitHint ? status.dwWaitHint : 100;
        // The sleep follows the wait hint, or 100 ms without one, but never passes the deadline by
        // more than 1 ms. At 2950 ms elapsed with a 2000 ms hint it sleeps 51 ms, and the next
        // query ends the wait.
        if (wait > kStopDeadlineMs - elapsed + 1) wait = kStopDeadlineMs - elapsed + 1;
        Sleep(wait);
    }
}

bool StartOne(SC_HANDLE manager, const WCHAR* name)
{
    SC_HANDLE service = OpenServiceW(manager, name, SERVICE_ALL_ACCESS);
    if (!service) {
        Trace(L"OpenService error =%d", GetLastError());
        return false;
    }
    // A service that is already running counts as started and is still checked below.
    if (!StartServiceW(service, 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
        Trace(L"StartService error =%d", GetLastError());
        CloseServiceHandle(service);
        return false;
    }
    SERVICE_STATUS_PROCESS status = {};
    bool queried = QueryStatus(service, status);
    if (!queried) Trace(L"QueryServiceStatusEx error =%d", GetLastError());
    DWORD startTick = GetTickCount();
    DWORD checkPoint = status.dwCheckPoint;
    while (queried && status.dwCurrentState == SERVICE_START_PENDING) {
        // Polls every tenth of the wait hint, kept between 1 and 10 seconds: a 30000 ms hint gives
        // 3000 ms.
        DWORD wait = status.dwWaitHint / 10;
        if (wait < 1000) wait = 1000;
        if (wait > 10000) wait = 10000;
        Sleep(wait);
        if (!QueryStatus(service, status)) {
            Trace(L"QueryServiceStatusEx error =%d", GetLastError());
            break;
        }
        // A rising checkpoint shows progress and restarts the timer. The wait ends when no
        // progress is seen for longer than the wait hint.
        if (status.dwCheckPoint > checkPoint) {
            startTick = GetTickCount();
            checkPoint = status.dwCheckPoint;
        } else if (GetTickCount() - startTick > status.dwWaitHint) {
            Trace(L"QueryServiceStatusEx TIMEOUT error =%d", GetLastError());
            break;
        }
    }
    // Only a final running state counts, and a failed first query gives false.
    bool running = queried && status.dwCurrentState == SERVICE_RUNNING;
    Trace(running ? L"Service started successfully.\n" : L"Service not started. \n");
    CloseServiceHandle(service);
    return running;
}

// Stops the active dependents of service and remembers them; false when one could not be stopped.
bool StopDependents(SC_HANDLE manager, SC_HANDLE service, DWORD start)
{
    DWORD needed = 0, count = 0;
    // A call with no buffer succeeds only when there are no active dependents, so nothing needs
    // stopping. Otherwise ERROR_MORE_DATA reports the size needed.
    if (EnumDependentServicesW(service, SERVICE_ACTIVE, nullptr, 0, &needed, &count)) return true;
    if (GetLastError() != ERROR_MORE_DATA) {
        Trace(L"no more data!");
        return false;
    }
    auto* dependents = static_cast<ENUM_SERVICE_STATUSW*>(HeapAlloc(GetProcessHeap(), 0, needed));
    if (!dependents) {
        Trace(L"malloc error =%d", GetLastError());
        return false;
    }
    bool ok = true;
    if (!EnumDependentServicesW(service, SERVICE_ACTIVE, dependents, needed, &needed, &count)) {
        Trace(L"EnumDependentServices error =%d", GetLastError());
        ok = false;
        count = 0;
    }
    // Stops at the first dependent that cannot be opened or stopped, leaving later ones running. A
    // dependent is remembered as soon as its stop is accepted, even if it then misses the
    // deadline, so StartAService restarts it.
    for (DWORD i = 0; i < count && ok; ++i) {
        SC_HANDLE dependent = OpenServiceW(manager, dependents[i].lpServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS);
        if (!dependent) {
            Trace(L"OpenService error =%d", GetLastError());
            ok = false;
            break;
        }
        SERVICE_STATUS status = {};
        if (!ControlService(dependent, SERVICE_CONTROL_STOP, &status)) {
            Trace(L"ControlService error =%d", GetLastError());
            ok = false;
        } else {
            if (g_stoppedCount < kMaxRemembered)
                lstrcpynW(g_stoppedDependents[g_stoppedCount++], dependents[i].lpServiceName, 257);
            if (!WaitStopped(dependent, start, L"QueryServiceStatusEx time out error =%d")) ok = false;
        }
        CloseServiceHandle(dependent);
    }
    HeapFree(GetProcessHeap(), 0, dependents);
    return ok;
}

}  // namespace

BOOL StopAService()
{
    DWORD start = GetTickCount();
    Trace(L"StopAService!");
    // Clears the dependents remembered from any earlier stop before this one adds to them.
    g_stoppedCount = 0;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) {
        Trace(L"OpenSCManager error =%d", GetLastError());
        return FALSE;
    }
    SC_HANDLE service =
        OpenServiceW(manager, kServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS);
    if (!service) {
        Trace(L"OpenService error =%d", GetLastError());
        CloseServiceHandle(manager);
        return FALSE;
    }
    BOOL result = FALSE;
    SERVICE_STATUS_PROCESS status = {};
    // A service that is already stopped needs nothing. One that is already stopping is only waited
    // for, so no dependents are stopped or remembered.
    if (!QueryStatus(service, status)) {
        Trace(L"QueryServiceStatusEx error =%d", GetLastError());
    } else if (status.dwCurrentState == SERVICE_STOPPED) {
        Trace(L"Service has been stoped!");
        result = TRUE;
    } else if (status.dwCurrentState == SERVICE_STOP_PENDING) {
        if (WaitStopped(service, start, L"QueryServiceStatusEx timeout error =%d")) {
            Trace(L"Service has been stoped!");
            result = TRUE;
        }
    } else if (StopDependents(manager, service, start)) {
        // Reached only when every active dependent was stopped. If any failed, the service is left
        // running and FALSE is returned.
        SERVICE_STATUS stopStatus = {};
        if (!ControlService(service, SERVICE_CONTROL_STOP, &stopStatus)) {
            Trace(L"ControlService error =%d", GetLastError());
        } else if (WaitStopped(service, start, L"QueryServiceStatusEx timeout error =%d")) {
            Trace(L"Service has been stoped!");
            result = TRUE;
        }
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return result;
}

BOOL StartAService()
{
    Trace(L"StartAService");
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
        Trace(L"OpenSCManager error =%d", GetLastError());
        return FALSE;
    }
    // The result reflects only stisvc; a dependent that fails to start is traced but does not
    // change it.
    BOOL result = StartOne(manager, kServiceName);
    // Dependents stopped with the service: started again in the reverse order of their stop.
    for (int i = g_stoppedCount - 1; i >= 0; --i) {
        Trace(L"start the dependent service %s", g_stoppedDependents[i]);
        StartOne(manager, g_stoppedDependents[i]);
    }
    // Cleared so that a second StartAService does not start the dependents again.
    g_stoppedCount = 0;
    CloseServiceHandle(manager);
    return result;
}
