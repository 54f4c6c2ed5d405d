// What the pages ask of the system: whether the user is an administrator, and a file to open.
#pragma once
#include <windows.h>

bool IsUserAdminUi();
// The open-file dialog; path (kOpenFilePathChars + 1 characters) holds the initial folder and receives the
// chosen file. A chosen path longer than kOpenFilePathChars is refused: 0, path unchanged.
constexpr int kOpenFilePathChars = 255;
int ShowOpenFileDialog(HWND owner, WCHAR* path, const WCHAR* filter, HANDLE activationContext = INVALID_HANDLE_VALUE);
