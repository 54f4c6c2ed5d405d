// EnumDependentServicesW for Wine, whose own one reports no dependents. The dependents of a service are the
// services whose "DependOnService" names it, and theirs in turn; they are returned in the order in which
// they can be stopped (a service after everything that depends on it), each once. A service handle does not
// tell its name, so OpenServiceW and CloseServiceHandle pass through here and keep the names of open handles.
#include <windows.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "QoWide.h"

namespace {

// Maps each handle returned by QoOpenServiceW to the name it was opened with; QoCloseServiceHandle
// removes the entry.
std::mutex g_namesLock;
std::map<SC_HANDLE, std::u16string> g_names;

// Resolves an export of the loaded advapi32.dll by name.
template <typename F>
F Advapi(const char* name)
{
    return reinterpret_cast<F>(GetProcAddress(GetModuleHandleW(L"advapi32.dll"), name));
}

// The fields an ENUM_SERVICE_STATUSW entry needs: key name, display name and status.
struct ServiceInfo {
    std::u16string name, display;
    SERVICE_STATUS status;
};

std::vector<ServiceInfo> AllServices()
{
    std::vector<ServiceInfo> services;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (!manager) return services;
    DWORD needed = 0, count = 0, resume = 0;
    // The first call passes no buffer and only learns the size. The 1024 spare bytes leave room
    // for services added before the second call. If that call fails, the list is empty.
    EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32 | SERVICE_DRIVER, SERVICE_STATE_ALL, nullptr,
                          0, &needed, &count, &resume, nullptr);
    std::vector<BYTE> buffer(needed + 1024);
    resume = 0;
    if (EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32 | SERVICE_DRIVER, SERVICE_STATE_ALL,
                              buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr)) {
        auto* entries = reinterpret_cast<ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            ServiceInfo info;
            info.name = qo::U16(entries[i].lpServiceName);
            info.display = qo::U16(entries[i].lpDisplayName);
            const SERVICE_STATUS_PROCESS& s = entries[i].ServiceStatusProcess;
            // Copies the seven SERVICE_STATUS fields from SERVICE_STATUS_PROCESS, dropping the
            // process id and flags.
            info.status = {s.dwServiceType, s.dwCurrentState, s.dwControlsAccepted, s.dwWin32ExitCode,
                           s.dwServiceSpecificExitCode, s.dwCheckPoint, s.dwWaitHint};
            services.push_back(info);
        }
    }
    CloseServiceHandle(manager);
    return services;
}

// True when the service's DependOnService value (REG_MULTI_SZ or REG_SZ) lists on, compared
// case-insensitively; a missing key or value gives false.
bool DependsOn(const std::u16string& service, const std::u16string& on)
{
    std::u16string keyName = u"SYSTEM\\CurrentControlSet\\Services\\" + service;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, qo::W(keyName), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    std::vector<WCHAR> list(4096, 0);
    // Two WCHARs of the zeroed buffer stay unused, so the list always ends in a double null and
    // the walk below stops.
    DWORD type = 0, size = static_cast<DWORD>((list.size() - 2) * sizeof(WCHAR));
    bool depends = false;
    if (RegQueryValueExW(key, L"DependOnService", nullptr, &type, reinterpret_cast<BYTE*>(list.data()), &size) ==
            ERROR_SUCCESS &&
        (type == REG_MULTI_SZ || type == REG_SZ)) {
        for (const WCHAR* p = list.data(); *p && !depends; p += lstrlenW(p) + 1)
            depends = lstrcmpiW(p, qo::W(on)) == 0;
    }
    RegCloseKey(key);
    return depends;
}

// Appends the dependents of name, deepest first.
void CollectDependents(const std::vector<ServiceInfo>& services, const std::u16string& name,
                       std::vector<const ServiceInfo*>& out, int depth)
{
    // The depth limit ends recursion when dependencies form a cycle, such as A on B and B on A.
    if (depth > 32) return;
    for (const ServiceInfo& s : services) {
        if (!DependsOn(s.name, name)) continue;
        // Recursing before pushing puts deeper dependents first. If C depends on B and B on A,
        // collecting A yields [C, B], and each name is added once.
        CollectDependents(services, s.name, out, depth + 1);
        bool seen = false;
        for (const ServiceInfo* o : out) seen = seen || lstrcmpiW(qo::W(o->name), qo::W(s.name)) == 0;
        if (!seen) out.push_back(&s);
    }
}

// The key name of the service behind handle: kept when it was opened, else found through its display name.
bool ServiceName(SC_HANDLE handle, const std::vector<ServiceInfo>& services, std::u16string& name)
{
    {
        std::lock_guard<std::mutex> lock(g_namesLock);
        auto it = g_names.find(handle);
        // A name kept at open time must also appear among the enumerated services; the list's
        // spelling is returned.
        if (it != g_names.end()) {
            for (const ServiceInfo& s : services)
                if (lstrcmpiW(qo::W(s.name), qo::W(it->second)) == 0) name = s.name;
            return !name.empty();
        }
    }
    DWORD needed = 0;
    // For handles not opened through QoOpenServiceW, the name is found by matching the configured
    // display name. The first call only asks for the size.
    QueryServiceConfigW(handle, nullptr, 0, &needed);
    if (!needed) return false;
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(handle, config, needed, &needed) || !config->lpDisplayName) return false;
    for (const ServiceInfo& s : services)
        if (lstrcmpiW(qo::W(s.display), config->lpDisplayName) == 0) {
            name = s.name;
            return true;
        }
    return false;
}

}  // namespace

extern "C" SC_HANDLE WINAPI QoOpenServiceW(SC_HANDLE manager, const WCHAR* name, DWORD access)
{
    using OpenServiceFn = SC_HANDLE(WINAPI*)(SC_HANDLE, const WCHAR*, DWORD);
    // Resolved once, on the first call.
    static OpenServiceFn open = Advapi<OpenServiceFn>("OpenServiceW");
    SC_HANDLE service = open(manager, name, access);
    // A handle value reused by a later open overwrites any stale entry.
    if (service && name) {
        std::lock_guard<std::mutex> lock(g_namesLock);
        g_names[service] = qo::U16(name);
    }
    return service;
}

extern "C" BOOL WINAPI QoCloseServiceHandle(SC_HANDLE handle)
{
    using CloseFn = BOOL(WINAPI*)(SC_HANDLE);
    static CloseFn close = Advapi<CloseFn>("CloseServiceHandle");
    {
        std::lock_guard<std::mutex> lock(g_namesLock);
        // Erased before the real close, so a later open that gets the same handle value cannot
        // inherit this name.
        g_names.erase(handle);
    }
    return close(handle);
}

extern "C" BOOL WINAPI QoEnumDependentServicesW(SC_HANDLE service, DWORD state, ENUM_SERVICE_STATUSW* buffer,
                                                DWORD size, DWORD* needed, DWORD* returned)
{
    if (!service || !needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *needed = 0;
    *returned = 0;
    std::vector<ServiceInfo> services = AllServices();
    std::u16string name;
    if (!ServiceName(service, services, name)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::vector<const ServiceInfo*> dependents;
    CollectDependents(services, name, dependents, 0);
    std::vector<const ServiceInfo*> chosen;
    for (const ServiceInfo* d : dependents) {
        // Any state but SERVICE_STOPPED counts as active, including start and stop pending;
        // SERVICE_STATE_ALL selects both kinds.
        bool active = d->status.dwCurrentState != SERVICE_STOPPED;
        if ((active && (state & SERVICE_ACTIVE)) || (!active && (state & SERVICE_INACTIVE))) chosen.push_back(d);
    }
    // The array of entries comes first and every string after it. A dependent "Foo" with display
    // name "Foo Service" adds (3+1+11+1)*2 = 32 bytes after its entry.
    DWORD bytes = static_cast<DWORD>(chosen.size() * sizeof(ENUM_SERVICE_STATUSW));
    for (const ServiceInfo* d : chosen)
        bytes += static_cast<DWORD>((d->name.size() + 1 + d->display.size() + 1) * sizeof(WCHAR));
    // A null or short buffer reports the full size in needed. With no dependents, bytes is 0 and
    // the call succeeds with returned 0, even with a null buffer.
    if (bytes > size || (!buffer && bytes)) {
        *needed = bytes;
        SetLastError(ERROR_MORE_DATA);
        return FALSE;
    }
    // The strings start right after the array, and each entry's pointers point into the caller's
    // own buffer.
    auto* text = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(buffer) + chosen.size() * sizeof(ENUM_SERVICE_STATUSW));
    for (size_t i = 0; i < chosen.size(); ++i) {
        buffer[i].lpServiceName = text;
        lstrcpyW(text, qo::W(chosen[i]->name));
        text += chosen[i]->name.size() + 1;
        buffer[i].lpDisplayName = text;
        lstrcpyW(text, qo::W(chosen[i]->display));
        text += chosen[i]->display.size() + 1;
        buffer[i].ServiceStatus = chosen[i]->status;
    }
    *needed = bytes;
    *returned = static_cast<DWORD>(chosen.size());
    return TRUE;
}
