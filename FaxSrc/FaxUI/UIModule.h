#pragma once
#include <windows.h>

// This library's own module (its built-in resources); the program's module until the library names itself.
HMODULE FaxUiModule();
void SetFaxUiModule(HMODULE module);
// Loads a string from module, else from this library; empty text when neither holds it.
BOOL LoadUiString(HMODULE module, UINT id, WCHAR* buf, int capacity);
