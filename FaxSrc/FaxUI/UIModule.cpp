/*
 * Holds this library's own module handle and loads UI strings from a given module, falling back to
 * that handle.
 */
#include "UIModule.h"

namespace {
HMODULE ownModule = nullptr;
}

void SetFaxUiModule(HMODULE module) { ownModule = module; }

// Before SetFaxUiModule has run, the process's executable module is used.
HMODULE FaxUiModule() { return ownModule ? ownModule : GetModuleHandleW(nullptr); }

BOOL LoadUiString(HMODULE module, UINT id, WCHAR* buf, int capacity) {
    if (capacity <= 0)
        return FALSE;
    // Cleared first, so a string found in neither module leaves an empty buffer.
    buf[0] = 0;
    // LoadStringW returns 0 for a missing string; a NULL module or a missing string falls back to
    // this library's module.
    if (module && LoadStringW(module, id, buf, capacity) > 0)
        return TRUE;
    return LoadStringW(FaxUiModule(), id, buf, capacity) > 0;
}
