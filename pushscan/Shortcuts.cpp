// The scan application and uninstaller paths and the four shortcuts: the desktop one and three in the
// all-users start menu under "Quorel\<scanner>".
#include "PushScan.h"
#include <shlobj.h>
#include <shlwapi.h>

namespace {

bool FileExists(const WCHAR* path)
{
    // Only a file counts; a directory of that name or a failed lookup gives false.
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ReadFilePrefix(const WCHAR* ini, WCHAR* prefix)
{
    // An absent key leaves prefix empty, which GetScanAPPath and GetUnsetupPath treat as failure.
    GetPrivateProfileStringW(L"TWAIN", L"File Prefix", L"", prefix, kPathChars, ini);
}

// Saves one shell link; false when it could not be made or saved.
bool SaveShellLink(const WCHAR* file, const WCHAR* target, const WCHAR* arguments, const WCHAR* workingFolder)
{
    // COM must be initialized on the calling thread, which CreateShortCut does. Only creating and
    // saving the link decide the result, since the setters' results are not checked. A null
    // arguments or workingFolder leaves that property unset.
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    link->SetPath(target);
    if (arguments) link->SetArguments(arguments);
    if (workingFolder) link->SetWorkingDirectory(workingFolder);
    link->SetShowCmd(SW_SHOW);
    IPersistFile* file_ = nullptr;
    bool saved = false;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_)))) {
        saved = SUCCEEDED(file_->Save(file, TRUE));
        file_->Release();
    }
    link->Release();
    return saved;
}

// "<Common Programs>\Quorel\<name>\", each level created when missing; false (traced) when unknown.
bool BuildStartMenuFolder(const WCHAR* name, WCHAR* folder)
{
    HKEY key = nullptr;
    // The all-users Programs folder is read from the Explorer Shell Folders key. The byte size
    // keeps the zeroed buffer's last character as a terminator.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                      0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        Trace(L"Open registry fail!");
        return false;
    }
    WCHAR programs[kPathChars] = {};
    DWORD type = 0, size = sizeof(programs) - sizeof(WCHAR);
    LONG rc = RegQueryValueExW(key, L"Common Programs", nullptr, &type, reinterpret_cast<BYTE*>(programs), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || !programs[0]) {
        Trace(L"Query key value fail!\n");
        return false;
    }
    // CreateDirectoryW makes one level at a time, so "Quorel" is made before "<name>". Their
    // results are ignored because an existing folder is fine. The trailing backslash lets
    // BuildLinkFile append the file name directly.
    wsprintfW(folder, L"%s\\Quorel\\", programs);
    CreateDirectoryW(folder, nullptr);
    wsprintfW(folder, L"%s\\Quorel\\%s\\", programs, name);
    CreateDirectoryW(folder, nullptr);
    Trace(L"%s", folder);
    return true;
}

// "<folder><text of id> <name>.lnk".
void BuildLinkFile(const WCHAR* folder, UINT id, const WCHAR* name, WCHAR* file)
{
    WCHAR text[64] = {};
    // A missing string leaves text empty, which gives "<folder> <name>.lnk". With text "Scan" and
    // name "X1" the file is "<folder>Scan X1.lnk".
    LoadUiString(id, text, ARRAYSIZE(text));
    wsprintfW(file, L"%s%s %s.lnk", folder, text, name);
    Trace(L"%s", file);
}

}  // namespace

BOOL GetScanAPPath(const WCHAR* model, WCHAR* folder)
{
    Trace(L"GetScanAPPath===>Enter");
    WCHAR ini[kBuiltPathChars];
    GetModelIniPath(model, ini);
    Trace(L"%s", ini);
    WCHAR prefix[kPathChars];
    ReadFilePrefix(ini, prefix);
    WCHAR windows[kPathChars] = {};
    GetWindowsDirectoryW(windows, kPathChars);
    // Cutting at index 2 keeps only the drive: "C:\Windows" becomes "C:", so the folder is
    // "C:\Program files\quorel\<prefix>\PushScan\".
    windows[2] = 0;  // the drive
    wsprintfW(folder, L"%s\\Program files\\quorel\\%s\\PushScan\\", windows, prefix);
    Trace(L"%s", folder);
    WCHAR program[kBuiltPathChars];
    wsprintfW(program, L"%s%sApp.exe", folder, prefix);
    Trace(L"%s", program);
    // True only with a non-empty prefix and an existing "<prefix>App.exe" in the folder; folder is
    // filled in either way.
    return prefix[0] && FileExists(program);
}

BOOL GetUnsetupPath(const WCHAR* model, WCHAR* path)
{
    Trace(L"GetUnsetupPath===>Enter");
    WCHAR ini[kBuiltPathChars];
    GetModelIniPath(model, ini);
    WCHAR prefix[kPathChars];
    ReadFilePrefix(ini, prefix);
    WCHAR windows[kPathChars] = {};
    GetWindowsDirectoryW(windows, kPathChars);
    // The uninstaller lies under the Windows folder itself, and the same prefix and existence rule
    // decide the result.
    wsprintfW(path, L"%s\\system32\\quorel\\%s\\UnSetupData\\Uninstall.exe", windows, prefix);
    Trace(L"%s", path);
    return prefix[0] && FileExists(path);
}

BOOL GetDesktopFolder(WCHAR* path)
{
    path[0] = 0;
    BOOL found = FALSE;
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator))) {
        Trace(L"SHGetMalloc fail!\n");
    } else {
        LPITEMIDLIST list = nullptr;
        if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, &list)) || !list) {
            Trace(L"SHGetSpecialFolderLocation fail!\n");
        } else {
            // The length check keeps room for the trailing backslash within kPathChars. On any
            // failure path is left empty, which callers read as no desktop folder.
            if (SHGetPathFromIDListW(list, path) && path[0] && lstrlenW(path) < kPathChars - 1) {
                lstrcatW(path, L"\\");
                Trace(L"%s", path);
                found = TRUE;
            } else {
                path[0] = 0;
                Trace(L"SHGetPathFromIDList fail!\n");
            }
            // The item list belongs to the caller and is freed with the shell allocator.
            allocator->Free(list);
        }
        allocator->Release();
    }
    CoUninitialize();
    return found;
}

void AddStartMenu(const WCHAR* name, const WCHAR* folder, const WCHAR* fileName)
{
    Trace(L"AddStartMenu===>Enter");
    WCHAR menu[kBuiltPathChars];
    if (!BuildStartMenuFolder(name, menu)) return;
    WCHAR target[kBuiltPathChars];
    // Target and arguments match the desktop shortcut: folder plus fileName, run with the quoted
    // scanner name. Names from GetScannerName hold no '"' because CleanDisplayName refuses them.
    wsprintfW(target, L"%s%s", folder, fileName);
    Trace(L"%s", target);
    WCHAR link[kBuiltPathChars];
    BuildLinkFile(menu, IDS_SCAN_APPLICATION, name, link);
    WCHAR arguments[kPathChars + 2];
    wsprintfW(arguments, L"\"%s\"", name);
    if (!SaveShellLink(link, target, arguments, nullptr)) Trace(L"save start menu fail\n");
}

void AddPushScanStartMenu(const WCHAR* name, const WCHAR* program)
{
    Trace(L"AddPushScanStartMenu===>Enter");
    WCHAR menu[kBuiltPathChars];
    if (!BuildStartMenuFolder(name, menu)) return;
    WCHAR link[kBuiltPathChars];
    BuildLinkFile(menu, IDS_PUSH_SCAN_MANAGER, name, link);
    if (!SaveShellLink(link, program, nullptr, nullptr)) Trace(L"save start menu fail\n");
}

void AddUninstallStartMenu(const WCHAR* name, const WCHAR* uninstaller)
{
    Trace(L"AddUninstallStartMenu===>Enter");
    WCHAR menu[kBuiltPathChars];
    if (!BuildStartMenuFolder(name, menu)) return;
    WCHAR link[kBuiltPathChars];
    BuildLinkFile(menu, IDS_UNINSTALL, name, link);
    // Only the uninstall link is kept when it already exists; the other two links are saved again
    // on every run.
    if (GetFileAttributesW(link) != INVALID_FILE_ATTRIBUTES) {
        Trace(L"start menu is exist!");
        return;
    }
    if (!SaveShellLink(link, uninstaller, nullptr, nullptr)) Trace(L"save start menu fail\n");
}

void CreateShortCut(const WCHAR* name, const WCHAR* model, const WCHAR* desktop, const WCHAR* program)
{
    Trace(L"CreateShortCut===>Enter\n");
    WCHAR folder[kBuiltPathChars];
    WCHAR uninstaller[kBuiltPathChars];
    // Both paths must exist, or no shortcut at all is made.
    if (!GetScanAPPath(model, folder) || !GetUnsetupPath(model, uninstaller)) {
        Trace(L"Get App Path Fail!");
        return;
    }
    CoInitialize(nullptr);
    WCHAR fileName[kModelChars + 8];
    // fileName has room for a model under kModelChars plus "App.exe" and the terminator.
    wsprintfW(fileName, L"%sApp.exe", model);
    // No desktop folder: only the desktop shortcut is left out.
    if (desktop && desktop[0]) {
        WCHAR link[kBuiltPathChars];
        BuildLinkFile(desktop, IDS_SCAN_APPLICATION, name, link);
        WCHAR target[kBuiltPathChars];
        wsprintfW(target, L"%s%s", folder, fileName);
        WCHAR arguments[kPathChars + 2];
        wsprintfW(arguments, L"\"%s\"", name);
        if (!SaveShellLink(link, target, arguments, folder)) Trace(L"save desktop shortcut fail\n");
    }
    // Each of the three start-menu links builds its folder anew, so one failing does not stop the
    // others.
    AddStartMenu(name, folder, fileName);
    AddPushScanStartMenu(name, program);
    AddUninstallStartMenu(name, uninstaller);
    CoUninitialize();
    Trace(L"CreateShortCut===>Leave\n");
}
