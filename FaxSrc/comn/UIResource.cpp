// Language resource library and help file of the fax components. Built twice: for the fax user interface
// (falls back to the English library) and, with QO_FAX_MONITOR_LOADER, for the fax monitor (one attempt;
// the monitor then uses its own resources).
#define QO_TRACE_FILE "..\\..\\comn\\UIResource.cpp"
#include "UIResource.h"

#include "OSInterface.h"
#include "QoStrSafe.h"
#include "ResSuffixTable.h"
#include "TraceLog.h"

const WCHAR* LookupResSuffix(LANGID language)
{
    WORD primary = PRIMARYLANGID(language);
    WORD sub = SUBLANGID(language);
    for (size_t i = 0; i < ResSuffixTableRows; ++i) {
        const ResSuffixRow& row = ResSuffixTable[i];
        if (row.primary != primary) continue;
        if (sub >= row.count || !row.entries[sub][0]) return nullptr;
        return row.entries[sub];
    }
    return nullptr;
}

namespace {

// The library or help file name for a suffix; false when it does not fit.
bool BuildName(WCHAR* out, size_t capacity, const WCHAR* folder, const WCHAR* suffix, const WCHAR* extension)
{
    return SUCCEEDED(StringCchPrintfW(out, capacity, L"%s\\%s%s.%s", folder, L"qocedarfax", suffix, extension));
}

}  // namespace

void LoadUIResourceDll(HMODULE* cell, HANDLE printer)
{
    if (!cell) return;
    WCHAR folder[261];
    if (!GetDriverFilesFolder(folder, ARRAYSIZE(folder))) return;

    WCHAR suffix[261] = {};
    bool fromRegistry = GetResFileSuffix(printer, suffix, ARRAYSIZE(suffix));
    bool haveSuffix = fromRegistry;
    if (fromRegistry) {
        QO_TRACE(L"Get resourse dll from regedit.");
    } else {
        QO_TRACE(L"Get resourse dll from system.");
        if (const WCHAR* fromTable = LookupResSuffix(GetUserDefaultLangID())) {
            StringCchCopyW(suffix, ARRAYSIZE(suffix), fromTable);
            haveSuffix = true;
        }
    }

    WCHAR name[261] = {};
    if (haveSuffix && !BuildName(name, ARRAYSIZE(name), folder, suffix, L"dll")) name[0] = 0;
#ifndef QO_FAX_MONITOR_LOADER
    QO_TRACE(L"Try to load :%s", name);
#endif
    if (name[0]) {
        *cell = LoadLibraryW(name);
        if (*cell) return;
    }
#ifndef QO_FAX_MONITOR_LOADER
    QO_TRACE(L"Load %s fail. Try to load default res dll(enus)", name);
    if (BuildName(name, ARRAYSIZE(name), folder, L"enus", L"dll")) {
        *cell = LoadLibraryW(name);
        if (*cell) return;
    }
#endif
    QO_TRACE_ERROR(L"ERROR: LoadLibrary(%s) failed. err: %d", name, GetLastError());
}

BOOL GetHelpFilePath(WCHAR* out, HANDLE printer)
{
    WCHAR folder[260];
    if (!out || !GetDriverFilesFolder(folder, ARRAYSIZE(folder))) return FALSE;
    WCHAR suffix[260] = {};
    if (!GetResFileSuffix(printer, suffix, ARRAYSIZE(suffix))) {
        // A language without a table entry takes the English help.
        const WCHAR* fromTable = LookupResSuffix(GetUserDefaultLangID());
        StringCchCopyW(suffix, ARRAYSIZE(suffix), fromTable ? fromTable : L"enus");
    }
    BuildName(out, MAX_PATH, folder, suffix, L"chm");
    return TRUE;
}
