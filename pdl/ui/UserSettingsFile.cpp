/*
 * Finds the per-user settings file under the roaming application-data folder, creating its two
 * folders, and brings the file into the shape the stores expect. Both repair and LockSettingsFile
 * take the file's named lock first. CfgOpen takes that same lock again on the same thread, which a
 * Windows mutex allows, and CfgFree gives that second hold back.
 */
#include "UserSettingsFile.h"

#include "CfgFile.h"
#include "Pcl6Support.h"
#include "QoStrSafe.h"

#include <shlobj.h>

namespace {

BOOL EnsureFolder(const WCHAR* path)
{
    return CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

BOOL GetSettingsFilePath(WCHAR* path)
{
    WCHAR folder[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return FALSE;
    // CreateDirectoryW makes one level only, so each folder is created before the next name is
    // appended. A path too long for MAX_PATH makes the append fail.
    if (FAILED(StringCchCatW(folder, MAX_PATH, L"\\Quorel")) || !EnsureFolder(folder) ||
        FAILED(StringCchCatW(folder, MAX_PATH, L"\\qoalder\\")) || !EnsureFolder(folder))
        return FALSE;
    return SUCCEEDED(StringCchPrintfW(path, MAX_PATH, L"%ssprucesettings.dat", folder));
}

int EnsureSettingsFile(bool withWatermarks)
{
    WCHAR path[MAX_PATH];
    if (!GetSettingsFilePath(path))
        return 0;
    CfgFileLock lock(path);
    if (!lock.Held())
        return 0;
    CfgTree* tree = CfgOpen(path);
    if (tree && (!tree->root || !CfgFindChildUtf8(tree->root.get(), "version"))) {
        CfgFree(tree);
        // A file that is no settings file is moved out of the way, not deleted with the user's records.
        tree = CfgKeepAside(path, true) ? CfgOpen(path) : nullptr;
    }
    if (!tree || !tree->root) {
        CfgFree(tree);
        return 0;
    }
    CfgObject* root = tree->root.get();
    CfgObject* params = CfgFindChildUtf8(root, "UIParam");
    if (!params)
        params = CfgAddChild(root, L"UIParam", "null", nullptr, 0);
    const WCHAR* containers[] = {L"savesetting", L"cursetting", L"cuspapersetting", L"watermarksetting"};
    for (const WCHAR* name : containers) {
        if (!withWatermarks && lstrcmpW(name, L"watermarksetting") == 0)
            continue;
        if (params && !CfgFindChild(params, name))
            CfgAddChild(params, name, "null", nullptr, 0);
    }
    int result = params && CfgSave(tree) ? 1 : 0;
    CfgFree(tree);
    return result;
}

std::unique_ptr<CfgFileLock> LockSettingsFile()
{
    WCHAR path[MAX_PATH];
    if (!GetSettingsFilePath(path))
        return nullptr;
    auto lock = std::make_unique<CfgFileLock>(path);
    return lock->Held() ? std::move(lock) : nullptr;
}
