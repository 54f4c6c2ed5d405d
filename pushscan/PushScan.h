// netscanbind: finds the attached USB scanner of an installed model and registers its push-scan programs.
#pragma once
#include <windows.h>
#include "resource.h"

// Buffer sizes of the command-line arguments and the names built from them (terminator included).
enum : int { kModelChars = 50, kPathChars = 260, kBuiltPathChars = 1025, kEntryChars = 50, kDisplayChars = 100, kMaxPushEntries = 128 };

// Debugger trace (OutputDebugStringW), printf-style with wsprintfW's conversions (%s is a wide string).
#if defined(__MINGW32__)
#define QO_TRACE_ABI
#else
#define QO_TRACE_ABI __attribute__((ms_abi))
#endif
void QO_TRACE_ABI Trace(const WCHAR* format, ...);

// Language of the string resources: the system LCID mapped to an index and back.
int LanguageIndexForLcid(LCID lcid);
int GetOsLanguageIndex();
LCID LanguageIndexToLcid(int index);
// Chooses the thread's UI language and remembers it for the shortcut texts.
void SelectUiLanguage(LCID lcid);
// String resource id of the language chosen (English unless Chinese was chosen); false when missing.
bool LoadUiString(UINT id, WCHAR* text, int chars);
bool LoadUiStringFor(LANGID language, UINT id, WCHAR* text, int chars);

// Checks of outside input.
bool IsPlainModelToken(const WCHAR* model);
// Display name from the INI file made fit for a file name; false when it holds a '"' or nothing is left.
bool CleanDisplayName(WCHAR* name);

// The model's INI file "<windir>\<model>.ini".
// Paths built here go into kBuiltPathChars buffers (wsprintfW writes at most 1024 characters).
void GetModelIniPath(const WCHAR* model, WCHAR* path /* kBuiltPathChars */);

// Opens "\\.\Usbscan<port>" for overlapped read and write; INVALID_HANDLE_VALUE when no device.
HANDLE OpenScanDev(int port);
// The 8-byte device descriptor (vendor, product, release, language); false when it cannot be read.
bool QueryScanDescriptor(HANDLE device, WORD& vendor, WORD& product);

BOOL GetScannerName(const WCHAR* model, WCHAR* name /* kPathChars */);
BOOL StopAService();
BOOL StartAService();

BOOL GetScanAPPath(const WCHAR* model, WCHAR* folder /* kPathChars */);
BOOL GetUnsetupPath(const WCHAR* model, WCHAR* path /* kPathChars */);
BOOL GetDesktopFolder(WCHAR* path /* kPathChars */);
void CreateShortCut(const WCHAR* name, const WCHAR* model, const WCHAR* desktop, const WCHAR* program);
void AddStartMenu(const WCHAR* name, const WCHAR* folder, const WCHAR* fileName);
void AddPushScanStartMenu(const WCHAR* name, const WCHAR* program);
void AddUninstallStartMenu(const WCHAR* name, const WCHAR* uninstaller);
