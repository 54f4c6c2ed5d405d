// Small services of the PCL6 library: this module's name and folder, the language resource library and help
// file, resource strings with a visible fallback, debug output, locale helpers, the status monitor launch and
// the "Close" message to the driver's named pipes.
#pragma once
#include <windows.h>

#include "QoCountry.h"   // IsMetricCountryCode, the country rule of IsMetricCountry

// The module whose name and folder the library's files are named after (set by DllMain; a program that links
// the core directly uses its own module).
void SetPcl6Module(HMODULE module);
HMODULE Pcl6Module();

// This module's file name without folder and extension, at most 129 characters (out holds 130).
BOOL GetModuleBaseName(WCHAR* out);
// This module's folder with a trailing backslash.
BOOL GetModuleFolder(WCHAR* out, DWORD cch);

BOOL __attribute__((format(printf, 1, 2))) DebugPrintf(const char* format, ...);

// Suffix of the language resource library: "Suffix" under HKLM "Software\<driver name>", else the user's
// language from the locale table. suffix holds at least 129 characters.
BOOL ReadSuffixSetting(const WCHAR* driverName, WCHAR* suffix);
void GetResourceSuffix(const WCHAR* driverName, WCHAR* suffix);
const WCHAR* LocaleSuffixFor(LANGID langId);
BOOL GetResourceDllName(const WCHAR* driverName, WCHAR* out);  // out holds MAX_PATH characters
int LoadResourceDll(const WCHAR* driverName, HMODULE* handle);
// The English resource library, the one every language falls back to: this module's folder and base name
// followed by "enus.dll".
BOOL BuildEnglishResourceDllPath(WCHAR* out);                  // out holds MAX_PATH characters
BOOL BuildHelpFilePath(const WCHAR* driverName, WCHAR* out);   // out holds MAX_PATH characters
// The picture library of the previews: this module's folder and base name followed by "ResBmp.dll".
BOOL BuildImageDllPath(WCHAR* out);                            // out holds MAX_PATH characters
int LoadResString(HMODULE library, UINT id, WCHAR* buffer, int cch);

// Process-wide flags set by GetResourceDllName from the suffix (and the right-to-left one by LoadResourceDll
// when a locale code loads the library of its right-to-left language); never cleared.
BOOL IsDecimalComma();
BOOL IsRightToLeft();

// The wide text in the OEM code page, zero-terminated within cb bytes.
int WideToOem(char* out, int cb, const WCHAR* in);
// 1 for Windows 6.0, 2 for 6.1 and later minors of 6, 0 for any other major version.
int GetOsVersionClass();
// 1 (A4) or 0 (Letter) from the user's country code.
int IsMetricCountry();

// Starts "qocedarsm.exe" from the system directory, hidden, with the parameters; then waits 500 ms.
void LaunchStatusMonitor(const WCHAR* parameters);
// Writes "Close" to one of the driver's named pipes; a busy pipe is waited for at most totalWaitMs in all.
BOOL SendPipeClose(const WCHAR* pipeName, DWORD totalWaitMs = 20000);
extern const WCHAR kXpsPipeName[];
extern const WCHAR kDuplexPipeName[];
