#include "UserSettingsFile.h"

#include "CfgFile.h"
#include "Pcl6Support.h"
#include "QoStrSafe.h"

#include <shlobj.h>
#include <string>

namespace {

BOOL EnsureFolder(const WCHAR* path)
{
    return CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

const WCHAR kNoticeKey[] = L"Software\\Quorel\\qoalder\\DamagedSettings";

struct NoticeCount {
    const WCHAR* value;
    int SettingsDamageNotice::*field;
};
const NoticeCount kNoticeCounts[] = {
    {L"Profiles", &SettingsDamageNotice::profiles},
    {L"CustomPapers", &SettingsDamageNotice::customPapers},
    {L"Watermarks", &SettingsDamageNotice::watermarks},
};

}  // namespace

BOOL GetSettingsFilePath(WCHAR* path)
{
    WCHAR folder[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return FALSE;
    if (FAILED(StringCchCatW(folder, MAX_PATH, L"\\Quorel")) || !EnsureFolder(folder) ||
        FAILED(StringCchCatW(folder, MAX_PATH, L"\\qoalder\\")) || !EnsureFolder(folder))
        return FALSE;
    return SUCCEEDED(StringCchPrintfW(path, MAX_PATH, L"%ssprucesettings.dat", folder));
}

bool RepairSettingsTree(CfgObject* root, bool withWatermarks)
{
    if (!root || !CfgFindChildUtf8(root, "version"))
        return false;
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
    return params != nullptr;
}

namespace {

// One try of EnsureSettingsFile; changed is set when another program replaced the file while it was repaired.
int EnsureSettingsFileOnce(const WCHAR* path, bool withWatermarks, bool* changed)
{
    CfgTree* tree = CfgOpen(path);
    if (tree && tree->held && (!tree->root || !CfgFindChildUtf8(tree->root.get(), "version"))) {
        CfgFree(tree);  // no settings file, yet held open by another program: not moved from under it
        return 0;
    }
    if (tree && (!tree->root || !CfgFindChildUtf8(tree->root.get(), "version"))) {
        CfgFree(tree);
        // A file that is no settings file is moved out of the way, not deleted with the user's records.
        WCHAR aside[kCfgAsideChars];
        tree = nullptr;
        if (CfgKeepAside(path, true, aside)) {
            NoteSettingsDamage(aside, CfgRecovered());
            tree = CfgOpen(path);
        }
    }
    if (!tree || !tree->root) {
        CfgFree(tree);
        return 0;
    }
    const std::string before = CfgSerialize(*tree->root);
    // A file read as a settings file serves the stores as it was read (damaged: what it gave back) also when
    // it cannot be written now: another program holds it or its temporary file, which is told.
    const bool readable = CfgFindChildUtf8(tree->root.get(), "UIParam") != nullptr;
    int result = 0;
    if (RepairSettingsTree(tree->root.get(), withWatermarks)) {
        const bool asItIs = tree->held && !tree->damaged && CfgSerialize(*tree->root) == before;
        result = asItIs || CfgSave(tree) || readable ? 1 : 0;
        *changed = tree->changed;
    }
    CfgFree(tree);
    return result;
}

}  // namespace

int EnsureSettingsFile(bool withWatermarks)
{
    WCHAR path[MAX_PATH];
    if (!GetSettingsFilePath(path))
        return 0;
    CfgFileLock lock(path);
    if (!lock.Held())
        return 0;
    // A file another program moved in while it was repaired is read and repaired again.
    int result = 0;
    for (int attempt = 0; attempt < kCfgSaveAttempts; ++attempt) {
        bool changed = false;
        result = EnsureSettingsFileOnce(path, withWatermarks, &changed);
        if (!changed)
            break;
    }
    return result;
}

bool SettingsFileHeld()
{
    WCHAR path[MAX_PATH];
    return GetSettingsFilePath(path) && CfgFileHeld(path);
}

std::unique_ptr<CfgFileLock> LockSettingsFile()
{
    WCHAR path[MAX_PATH];
    if (!GetSettingsFilePath(path))
        return nullptr;
    auto lock = std::make_unique<CfgFileLock>(path);
    return lock->Held() ? std::move(lock) : nullptr;
}

namespace {

void NoteSettings(SettingsNoticeKind kind, const WCHAR* copy, const CfgRecovered& recovered)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kNoticeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        DebugPrintf("NoteSettingsDamage: the notice cannot be kept\n");
        return;
    }
    const DWORD counts[] = {static_cast<DWORD>(recovered.profiles), static_cast<DWORD>(recovered.customPapers),
                            static_cast<DWORD>(recovered.watermarks)};
    for (int i = 0; i < 3; ++i)
        RegSetValueExW(key, kNoticeCounts[i].value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&counts[i]), sizeof(DWORD));
    const DWORD kindValue = static_cast<DWORD>(kind);
    RegSetValueExW(key, L"Kind", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kindValue), sizeof kindValue);
    RegSetValueExW(key, L"Copy", 0, REG_SZ, reinterpret_cast<const BYTE*>(copy),
                   static_cast<DWORD>((lstrlenW(copy) + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

}  // namespace

void NoteSettingsDamage(const WCHAR* copy, const CfgRecovered& recovered)
{
    NoteSettings(SettingsNoticeKind::Damaged, copy, recovered);
}

void NoteSettingsUnreadable(const WCHAR* copy)
{
    NoteSettings(SettingsNoticeKind::Unreadable, copy, CfgRecovered());
}

void NoteSettingsInUse(const WCHAR* path, bool read)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kNoticeKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        const bool waiting = RegQueryValueExW(key, L"Copy", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(key);
        if (waiting)
            return;  // what waits (a damaged file's copy, or this same notice) is told first
    }
    NoteSettings(read ? SettingsNoticeKind::NotSaved : SettingsNoticeKind::InUse, path, CfgRecovered());
}

bool TakeSettingsDamageNotice(SettingsDamageNotice* notice)
{
    // Under the file's lock, so that two sheets opening at once tell it once.
    auto lock = LockSettingsFile();
    HKEY key;
    if (!notice || RegOpenKeyExW(HKEY_CURRENT_USER, kNoticeKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    *notice = {};
    DWORD size = sizeof notice->copy - sizeof(WCHAR);
    DWORD type = 0;
    const bool read = RegQueryValueExW(key, L"Copy", nullptr, &type, reinterpret_cast<BYTE*>(notice->copy), &size) ==
                          ERROR_SUCCESS && type == REG_SZ;
    for (const NoticeCount& count : kNoticeCounts) {
        DWORD value = 0;
        size = sizeof value;
        if (RegQueryValueExW(key, count.value, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
            type == REG_DWORD && value <= 0xFFFF)
            notice->*count.field = static_cast<int>(value);
    }
    DWORD kind = 0;
    size = sizeof kind;
    if (RegQueryValueExW(key, L"Kind", nullptr, &type, reinterpret_cast<BYTE*>(&kind), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && kind <= static_cast<DWORD>(SettingsNoticeKind::NotSaved))
        notice->kind = static_cast<SettingsNoticeKind>(kind);
    RegCloseKey(key);
    RegDeleteKeyW(HKEY_CURRENT_USER, kNoticeKey);
    const bool inUse = notice->kind == SettingsNoticeKind::InUse || notice->kind == SettingsNoticeKind::NotSaved;
    if (inUse && read && !CfgFileHeld(notice->copy))
        return false;  // the file was let go since: nothing to tell
    return read && notice->copy[0];
}
