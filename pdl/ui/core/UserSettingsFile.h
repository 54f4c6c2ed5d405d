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
// a file without "version" is moved aside and started anew. 1 when the stores can read the file: repaired and
// saved, or read as it is where it cannot be written now (held by another program, which is told).
int EnsureSettingsFile(bool withWatermarks = true);
// The repair EnsureSettingsFile makes on the tree read: false for a tree without "version", which is no
// settings file and is started anew.
bool RepairSettingsTree(CfgObject* root, bool withWatermarks);
// Whether another program holds the settings file so that it cannot be read (the stores then fail and leave
// it as it is).
bool SettingsFileHeld();
// Holds the settings file's lock over a call made of several store operations (null when it cannot be had).
std::unique_ptr<CfgFileLock> LockSettingsFile();

// A settings file that could not be read as it was, waiting to be told to the user. Kept per user (HKCU
// "Software\Quorel\qoalder\DamagedSettings") from the moment it is found until a sheet tells it, whichever
// process found it.
enum class SettingsNoticeKind {
    Damaged = 0,     // copy: where the damaged file was kept; the counts: what it gave back
    Unreadable = 1,  // the file could not be read at all (too large, a folder in its place) and was started
                     // anew; copy: where the old one was kept
    InUse = 2,       // another program holds the file so that it cannot be read, and it is never written;
                     // copy: its path (noted by the store call that finds it so; dropped untold once it is free)
    NotSaved = 3,    // the file was read and is shown, but cannot be written while another program holds it or
                     // its temporary file; copy: the path of the file held (dropped untold once it is free)
};
struct SettingsDamageNotice {
    WCHAR copy[MAX_PATH + 40];
    int profiles;
    int customPapers;
    int watermarks;
    SettingsNoticeKind kind;
};
void NoteSettingsDamage(const WCHAR* copy, const CfgRecovered& recovered);
void NoteSettingsUnreadable(const WCHAR* copy);
// Notes that another program holds the file at path (the settings file or its temporary file), unless another
// notice waits to be told: read, the settings were read and shown but cannot be saved (NotSaved); else they
// could not be read (InUse).
void NoteSettingsInUse(const WCHAR* path, bool read);
// The notice waiting, taken away so that it is told once; false when there is none.
bool TakeSettingsDamageNotice(SettingsDamageNotice* notice);
