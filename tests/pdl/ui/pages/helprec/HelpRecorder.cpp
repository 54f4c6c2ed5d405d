// pcl6helprec.dll: a recording stand-in for HTML Help. The page tests link it ahead of Wine's htmlhelp, so
// that every help request of the pages is kept, in order, as "help FILE COMMAND DATA" lines.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "QoWide.h"

namespace {
std::mutex lock;
std::u16string events;
}  // namespace

extern "C" {

HWND WINAPI HtmlHelpW(HWND, LPCWSTR file, UINT command, DWORD_PTR data)
{
    const std::u16string path = file ? qo::U16(file) : u"";
    char line[64];
    snprintf(line, sizeof line, " %u %lu\n", command, static_cast<unsigned long>(data));
    std::lock_guard<std::mutex> guard(lock);
    events += u"help " + path.substr(path.rfind(u'\\') + 1) + qo::Widen(line);
    return nullptr;
}

// Copies the lines recorded since the last call into buffer (at most cch characters with the terminator)
// and forgets them; returns their length.
int WINAPI HelpRecEvents(WCHAR* buffer, int cch)
{
    std::lock_guard<std::mutex> guard(lock);
    if (buffer && cch > 0)
        lstrcpynW(buffer, reinterpret_cast<const WCHAR*>(events.c_str()), cch);
    const int length = static_cast<int>(events.size());
    events.clear();
    return length;
}

}  // extern "C"
