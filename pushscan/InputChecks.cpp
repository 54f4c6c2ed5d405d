// Checks of the model argument and of the display name read from the model's INI file: both end up in file
// paths and the display name also in a quoted command-line argument.
#include "PushScan.h"

bool IsPlainModelToken(const WCHAR* model)
{
    int length = lstrlenW(model);
    if (length == 0 || length >= kModelChars) return false;
    for (int i = 0; i < length; ++i) {
        WCHAR c = model[i];
        if (c < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' ||
            c == L'<' || c == L'>' || c == L'|')
            return false;
        if (c == L'.' && model[i + 1] == L'.') return false;
    }
    return true;
}

bool CleanDisplayName(WCHAR* name)
{
    int length = lstrlenW(name);
    for (int i = 0; i < length; ++i) {
        WCHAR& c = name[i];
        if (c == L'"') return false;
        if (c < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'<' ||
            c == L'>' || c == L'|')
            c = L'_';
    }
    // Windows drops trailing dots and spaces from file names; a name of only those is no name.
    while (length > 0 && (name[length - 1] == L'.' || name[length - 1] == L' ')) name[--length] = 0;
    int start = 0;
    while (name[start] == L' ') ++start;
    if (start) {
        for (int i = 0; i <= length - start; ++i) name[i] = name[i + start];
        length -= start;
    }
    return length > 0 && lstrcmpW(name, L"..") != 0;
}

void GetModelIniPath(const WCHAR* model, WCHAR* path)
{
    WCHAR windows[kPathChars] = {};
    GetWindowsDirectoryW(windows, kPathChars);
    wsprintfW(path, L"%s\\%s.ini", windows, model);
}
