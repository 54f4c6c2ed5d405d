/*
 * Saves and loads the font substitution list as a hidden file under the user's roaming application
 * data folder: a 32-bit count followed by that many raw FontSubstitutionEntry records.
 * GetFontSubstitutionFilePath builds the path and creates its two folders. Writing goes through a
 * .tmp file that replaces the old one only once it is complete. Reading trusts the count only as
 * far as the file's size allows and gives the list a new process-heap block, which
 * FreeFontSubstitutionList releases.
 */
#include "FontSubstitutionFile.h"

#include "Pcl6Support.h"
#include "QoStrSafe.h"

#include <shlobj.h>
#include <initializer_list>

BOOL GetFontSubstitutionFilePath(WCHAR* path)
{
    WCHAR folder[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return FALSE;
    // Each folder level is created in turn, and one that already exists is accepted.
    for (const WCHAR* part : {L"\\Quorel", L"\\qoalder"}) {
        if (FAILED(StringCchCatW(folder, MAX_PATH, part)))
            return FALSE;
        if (!CreateDirectoryW(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return FALSE;
    }
    return SUCCEEDED(StringCchPrintfW(path, MAX_PATH, L"%s\\qoalderfont.dat", folder));
}

int WriteFontSubstitutionFile(const FontSubstitutionList* list)
{
    // Eight extra characters leave room for ".tmp" after a path near MAX_PATH.
    WCHAR path[MAX_PATH], temp[MAX_PATH + 8];
    if (!GetFontSubstitutionFilePath(path) || FAILED(StringCchPrintfW(temp, MAX_PATH + 8, L"%s.tmp", path)))
        return 0;
    // A null list or null entries writes a file that holds only a count of 0.
    const uint32_t count = list && list->entries ? list->count : 0;
    // CREATE_ALWAYS truncates a .tmp file left by an earlier failed write.
    HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    BOOL ok = WriteFile(file, &count, sizeof count, &written, nullptr) && written == sizeof count;
    for (uint32_t i = 0; ok && i < count; ++i)
        ok = WriteFile(file, &list->entries[i], sizeof(FontSubstitutionEntry), &written, nullptr) &&
             written == sizeof(FontSubstitutionEntry);
    ok = ok && FlushFileBuffers(file);
    CloseHandle(file);
    // The old file is replaced only once the new one is whole.
    if (ok) {
        // The old file's hidden attribute is cleared before the move and set again on the new
        // file.
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        ok = MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (ok)
        SetFileAttributesW(path, FILE_ATTRIBUTE_HIDDEN);
    else
        DeleteFileW(temp);
    return ok ? 1 : 0;
}

int ReadFontSubstitutionFile(FontSubstitutionList* list)
{
    WCHAR path[MAX_PATH];
    if (!GetFontSubstitutionFilePath(path))
        return 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    int result = 1;
    // With a null list the call only checks that the file opens, and returns 1.
    if (list) {
        uint32_t count = 0;
        DWORD read = 0;
        LARGE_INTEGER size = {};
        if (!GetFileSizeEx(file, &size) || !ReadFile(file, &count, sizeof count, &read, nullptr) || read != sizeof count) {
            result = 0;
        } else {
            // The count never promises more entries than the file holds.
            const uint64_t held = (static_cast<uint64_t>(size.QuadPart) - sizeof count) / sizeof(FontSubstitutionEntry);
            if (count > held) {
                DebugPrintf("ReadFontSubstitutionFile: count %u but %u entries in the file\n", count,
                            static_cast<unsigned>(held));
                count = static_cast<uint32_t>(held);
            }
            list->count = count;
            // With a count of 0 the old entries block is kept and only count is zeroed.
            if (count != 0) {
                if (list->entries)
                    HeapFree(GetProcessHeap(), 0, list->entries);
                list->entries = static_cast<FontSubstitutionEntry*>(
                    HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(count) * sizeof(FontSubstitutionEntry)));
                // The old block is already freed, so a failed allocation leaves the list empty.
                if (!list->entries) {
                    list->count = 0;
                    result = 0;
                } else {
                    const DWORD bytes = count * sizeof(FontSubstitutionEntry);
                    if (!ReadFile(file, list->entries, bytes, &read, nullptr))
                        read = 0;
                    // A short read keeps only the whole entries that arrived.
                    list->count = read / sizeof(FontSubstitutionEntry);
                    for (uint32_t i = 0; i < list->count; ++i)
                        list->entries[i].faceName[255] = 0;
                }
            }
        }
    }
    CloseHandle(file);
    return result;
}

void FreeFontSubstitutionList(FontSubstitutionList* list)
{
    if (!list)
        return;
    if (list->entries)
        HeapFree(GetProcessHeap(), 0, list->entries);
    // The list is left empty, so a second call does nothing.
    list->entries = nullptr;
    list->count = 0;
}
