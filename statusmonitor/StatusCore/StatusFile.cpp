// The status file through the Win32 private-profile functions, made safe for two threads and two
// processes: a named mutex per file around every operation, writes into a fresh copy that then replaces
// the file, and Wine's per-process cache of profile files dropped so that every read sees the file as it
// is on disk.
#include "StatusFile.h"
#include <shlobj.h>
#include <atomic>
#include "QoStrSafe.h"
#include "QoWide.h"

namespace {

// Wine keeps parsed profile files per process and may go on using its copy of a file that another process
// has just replaced; the documented flush call (all three names null) drops the cached copy.
void DropProfileCache(LPCWSTR path) { WritePrivateProfileStringW(nullptr, nullptr, nullptr, path); }

std::u16string MutexNameFor(const std::u16string& path)
{
    // One lock per file: FNV-1a of the upper-cased path (Windows paths ignore case).
    std::u16string upper = path;
    if (!upper.empty())
        CharUpperBuffW(qo::W(upper), DWORD(upper.size()));
    unsigned long long hash = 1469598103934665603ull;
    for (char16_t c : upper) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return qo::Format(L"Local\\QuorelCedarStatusFile-%08x%08x", unsigned(hash >> 32), unsigned(hash));
}

bool FileExists(LPCWSTR path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// A new profile file starts with the UTF-16LE byte-order mark, so that Wine keeps it in Unicode.
bool CreateUnicodeFile(LPCWSTR path)
{
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    static const BYTE kBom[2] = { 0xFF, 0xFE };
    DWORD written = 0;
    bool ok = WriteFile(h, kBom, sizeof(kBom), &written, nullptr) && written == sizeof(kBom);
    CloseHandle(h);
    if (!ok)
        DeleteFileW(path);
    return ok;
}

std::atomic<unsigned> g_tempCounter{0};

void CreateFolder(std::u16string& path, const char16_t* name)
{
    path += name;
    if (!FileExists(qo::W(path))) {
        CreateDirectoryW(qo::W(path), nullptr);
        SetFileAttributesW(qo::W(path), FILE_ATTRIBUTE_NORMAL);
    }
}

// True while a process of that id runs.
bool ProcessRuns(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;  // it exists, but is not ours to open
    bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

// Removes the copies "<file>.<pid>-<n>.tmp" that a writer left behind when its process died in the middle
// of a write. Called with the file's lock held, so no live writer of this process is inside a write.
void RemoveDeadWritersCopies(const std::u16string& path)
{
    size_t slash = path.find_last_of(u"\\/");
    std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
    std::u16string prefix = path.substr(folder.size()) + u".";
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(qo::W(path + u".*.tmp"), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::u16string name = qo::U16(found.cFileName);
        // "<pid>-<n>.tmp" after the prefix, digits only.
        if (name.size() <= prefix.size() + 4 ||
            CompareStringOrdinal(qo::W(name), int(prefix.size()), qo::W(prefix), int(prefix.size()), TRUE) != CSTR_EQUAL)
            continue;
        std::u16string rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        size_t dash = rest.find(u'-');
        bool wellFormed = dash != 0 && dash != std::u16string::npos && dash <= 10 && dash + 1 < rest.size() &&
                          rest.find_first_not_of(u"0123456789-") == std::u16string::npos &&
                          rest.find(u'-', dash + 1) == std::u16string::npos;
        if (!wellFormed)
            continue;
        unsigned long long pid = 0;
        for (size_t i = 0; i < dash; i++)
            pid = pid * 10 + (rest[i] - u'0');
        if (pid > 0xFFFFFFFFull || (pid != GetCurrentProcessId() && ProcessRuns(DWORD(pid))))
            continue;
        std::u16string stale = folder + name;
        SetFileAttributesW(qo::W(stale), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(qo::W(stale));
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

}  // namespace

StatusFile::StatusFile() : StatusFile(UserPath(false)) {}

StatusFile::StatusFile(const std::u16string& path) : path_(path), mutexName_(MutexNameFor(path)) {}

std::u16string StatusFile::UserPath(bool createFolders)
{
    WCHAR appData[MAX_PATH] = {};
    int folder = CSIDL_APPDATA | (createFolders ? CSIDL_FLAG_CREATE : 0);
    if (FAILED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, appData)))
        appData[0] = 0;
    std::u16string path = qo::U16(appData);
    if (!createFolders)
        return path + u"\\Quorel\\qocedar\\" + qo::U16(STATUS_FILE_NAME);
    CreateFolder(path, u"\\Quorel");
    CreateFolder(path, u"\\qocedar");
    return path + u"\\" + qo::U16(STATUS_FILE_NAME);
}

StatusFile::Lock::Lock(const StatusFile& file)
{
    mutex_ = CreateMutexW(nullptr, FALSE, qo::W(file.mutexName_));
    if (!mutex_)
        return;
    DWORD r = WaitForSingleObject(mutex_, 5000);
    held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;  // abandoned: the holder died, the file is whole
}

StatusFile::Lock::~Lock()
{
    if (held_)
        ReleaseMutex(mutex_);
    if (mutex_)
        CloseHandle(mutex_);
}

int StatusFile::ReadInt(LPCWSTR printer, LPCWSTR key) const
{
    Lock lock(*this);
    DropProfileCache(PathW());
    return int(GetPrivateProfileIntW(printer, key, 0, PathW()));
}

std::u16string StatusFile::ReadText(LPCWSTR printer, LPCWSTR key, DWORD maxChars) const
{
    if (maxChars == 0)
        return std::u16string();
    std::u16string buf(maxChars, u'\0');
    Lock lock(*this);
    DropProfileCache(PathW());
    DWORD length = GetPrivateProfileStringW(printer, key, L"", qo::W(buf), maxChars, PathW());
    buf.resize(length);
    return buf;
}

bool StatusFile::WriteOnce(LPCWSTR printer, LPCWSTR key, LPCWSTR value)
{
    Lock lock(*this);
    if (!lock.Held())
        return false;
    RemoveDeadWritersCopies(path_);
    // The value goes into a copy of the file (a new file when there is none yet), which then replaces the
    // file in one step: a failure at any point leaves the file as it was.
    std::u16string temp = path_ + qo::Format(L".%lu-%u.tmp", GetCurrentProcessId(), g_tempCounter.fetch_add(1));
    LPCWSTR tempW = qo::W(temp);
    bool ready = FileExists(PathW()) ? CopyFileW(PathW(), tempW, FALSE) != FALSE : CreateUnicodeFile(tempW);
    if (!ready) {
        DeleteFileW(tempW);
        return false;
    }
    SetFileAttributesW(tempW, FILE_ATTRIBUTE_NORMAL);
    bool ok = WritePrivateProfileStringW(printer, key, value, tempW) != FALSE;
    DropProfileCache(tempW);
    if (ok)
        ok = MoveFileExW(tempW, PathW(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!ok)
        DeleteFileW(tempW);
    DropProfileCache(PathW());
    return ok;
}

bool StatusFile::WriteText(LPCWSTR printer, LPCWSTR key, LPCWSTR value)
{
    return StatusWriteRetry(*this, printer, key, value);
}

bool StatusFile::WriteInt(LPCWSTR printer, LPCWSTR key, int value)
{
    WCHAR text[16];
    StringCchPrintfW(text, 16, L"%d", value);
    return StatusWriteRetry(*this, printer, key, text);
}

bool StatusFile::Delete()
{
    Lock lock(*this);
    SetFileAttributesW(PathW(), FILE_ATTRIBUTE_NORMAL);
    bool gone = DeleteFileW(PathW()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    DropProfileCache(PathW());
    return gone;
}

bool StatusWriteRetry(StatusFile& file, LPCWSTR printer, LPCWSTR key, LPCWSTR value)
{
    DWORD pause = 10;
    for (int attempt = 0; attempt < 5; attempt++) {
        if (file.WriteOnce(printer, key, value))
            return true;
        if (attempt < 4) {
            Sleep(pause);
            pause *= 2;
        }
    }
    OutputDebugStringW(L"StatusFile: a value could not be written, the file is kept as it was\n");
    return false;
}
