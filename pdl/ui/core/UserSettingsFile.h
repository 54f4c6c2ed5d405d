// The per-user settings file "sprucesettings.dat" under the roaming application-data folder's
// "\Quorel\qoalder\", and its repair.
#pragma once
#include <windows.h>
#include <memory>

class CfgFileLock;
struct CfgObject;
struct CfgRecovered;

// Builds the file's path (path holds MAX_PATH characters), creating the two folders when missing.
BOOL GetSettingsFilePath(WCHAR* path);
// Makes sure the file holds "version" and "UIParam" with its containers ("watermarksetting" only when asked);
// a file without "version" is moved aside and started anew. 1 on success.
int EnsureSettingsFile(bool withWatermarks = true);
// The repair EnsureSettingsFile makes on the tree read: false for a tree without "version", which is no
// settings file and is started anew.
bool RepairSettingsTree(CfgObject* root, bool withWatermarks);
// Holds the settings file's lock over a call made of several store operations (null when it cannot be had).
std::unique_ptr<CfgFileLock> LockSettingsFile();

// A damaged settings file that was kept aside, waiting to be told to the user: where the copy is and what
// the file gave back. Kept per user (HKCU "Software\Quorel\qoalder\DamagedSettings") from the moment the
// file is kept aside until a sheet tells it, whichever process found the damage.
struct SettingsDamageNotice {
    WCHAR copy[MAX_PATH + 40];
    int profiles;
    int customPapers;
    int watermarks;
};
void NoteSettingsDamage(const WCHAR* copy, const CfgRecovered& recovered);
// The notice waiting, taken away so that it is told once; false when there is none.
bool TakeSettingsDamageNotice(SettingsDamageNotice* notice);
