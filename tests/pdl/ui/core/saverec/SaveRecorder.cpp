// pcl6saverec.dll: a recording stand-in for MoveFileExW. The settings file is written as a new file that is then
// moved over the old one; the store tests link this ahead of Wine's kernel32, so that every version moved onto
// the watched file is kept as "<file>.save1", "<file>.save2", ... and can be read once the call is done.
#include <windows.h>

#include <mutex>
#include <string>

#include "QoWide.h"

namespace {
std::mutex lock;
std::u16string watched;
int versions = 0;

using MoveFn = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);

MoveFn WineMoveFileEx()
{
    static const auto move = reinterpret_cast<MoveFn>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "MoveFileExW"));
    return move;
}
}  // namespace

extern "C" {

BOOL WINAPI MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    std::lock_guard<std::mutex> guard(lock);
    const bool onWatched = !watched.empty() && from && to && lstrcmpiW(to, qo::W(watched)) == 0;
    std::u16string copy;
    if (onWatched) {
        copy = watched + u".save" + qo::Widen(std::to_string(versions + 1));
        if (!CopyFileW(from, qo::W(copy), FALSE))
            copy.clear();
    }
    const BOOL moved = WineMoveFileEx()(from, to, flags);
    const DWORD error = GetLastError();
    if (moved && !copy.empty())
        ++versions;
    else if (!copy.empty())
        DeleteFileW(qo::W(copy));
    SetLastError(error);
    return moved;
}

// Starts keeping every version moved onto path (the count starts again at 0).
void WINAPI SaveRecWatch(LPCWSTR path)
{
    std::lock_guard<std::mutex> guard(lock);
    watched = path ? qo::U16(path) : u"";
    versions = 0;
}

// Stops watching; returns how many versions were kept (<file>.save1 to .saveN).
int WINAPI SaveRecStop()
{
    std::lock_guard<std::mutex> guard(lock);
    watched.clear();
    return versions;
}

}  // extern "C"
