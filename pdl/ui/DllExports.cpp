// The library's exported services, as Windows callers (and its tests) reach them by name.
#include "Pcl6Devmode.h"
#include "Pcl6Support.h"

extern "C" {

// Each export forwards its arguments unchanged to the library function of the same name and
// returns that function's result as it is. extern "C" keeps C++ name mangling off these names, so
// a caller can look each one up by its Export_ name.
BOOL WINAPI Export_GetModuleBaseName(WCHAR* out) { return GetModuleBaseName(out); }
BOOL WINAPI Export_GetResourceDllName(const WCHAR* driverName, WCHAR* out) { return GetResourceDllName(driverName, out); }
int WINAPI Export_LoadResourceDll(const WCHAR* driverName, HMODULE* handle) { return LoadResourceDll(driverName, handle); }
int WINAPI Export_LoadResString(HMODULE library, UINT id, WCHAR* buffer, int cch)
{
    return LoadResString(library, id, buffer, cch);
}
BOOL WINAPI Export_BuildHelpFilePath(const WCHAR* driverName, WCHAR* out) { return BuildHelpFilePath(driverName, out); }
BOOL WINAPI Export_IsDecimalComma() { return IsDecimalComma(); }
BOOL WINAPI Export_IsRightToLeft() { return IsRightToLeft(); }
// This is the one export with no result, so the caller learns nothing of how the launch went.
void WINAPI Export_LaunchStatusMonitor(const WCHAR* parameters) { LaunchStatusMonitor(parameters); }
BOOL WINAPI Export_SendPipeClose(const WCHAR* pipeName) { return SendPipeClose(pipeName); }
// Both devmode initialisers report through an HRESULT, so a caller tests it with FAILED, not as a
// BOOL.
HRESULT WINAPI Export_InitPublicDevmode(DEVMODEW* devmode, const WCHAR* name) { return InitPublicDevmode(devmode, name); }
HRESULT WINAPI Export_InitPrivateDevmode(PrivateDevmode* priv, const WCHAR* driverName)
{
    return InitPrivateDevmode(priv, driverName);
}
HRESULT WINAPI Export_ValidatePrivateDevmode(PrivateDevmode* priv) { return ValidatePrivateDevmode(priv); }

}  // extern "C"
