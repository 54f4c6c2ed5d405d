// The per-user settings file "sprucesettings.dat" under the roaming application-data folder's
// "\Quorel\qoalder\", and its repair.
#pragma once
#include <windows.h>
#include <memory>

class CfgFileLock;

// Builds the file's path (path holds MAX_PATH characters), creating the two folders when missing.
BOOL GetSettingsFilePath(WCHAR* path);
// Makes sure the file holds "version" and "UIParam" with its containers ("watermarksetting" only when asked);
// a file without "version" is moved aside and started anew. 1 on success.
int EnsureSettingsFile(bool withWatermarks = true);
// Holds the settings file's lock over a call made of several store operations (null when it cannot be had).
std::unique_ptr<CfgFileLock> LockSettingsFile();
