// Stand-ins for the spooler functions the driver calls: the test program defines these names itself, so
// they take the place of the spooler's own.
#include "FakeSpooler.h"

#include <algorithm>
#include <cstring>

namespace fake {
// One shared instance that the tests reset and fill, and that the replaced spooler functions read
// and record into.
Spooler spooler;
}

extern "C" BOOL WINAPI WritePrinter(HANDLE, LPVOID data, DWORD count, LPDWORD written)
{
    fake::Spooler& s = fake::spooler;
    *written = 0;
    // Once failAfter bytes are stored, every later call fails outright.
    if (s.failAfter >= 0 && static_cast<long>(s.written.size()) >= s.failAfter) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    // A nonzero maxChunk forces short writes. For example, maxChunk 64 turns a 100-byte call into
    // 64 accepted bytes.
    DWORD n = s.maxChunk && count > s.maxChunk ? s.maxChunk : count;
    // Trims the last chunk so exactly failAfter bytes get through. With 90 stored, failAfter 100
    // and 50 offered, 10 are accepted.
    if (s.failAfter >= 0 && static_cast<long>(s.written.size() + n) > s.failAfter)
        n = static_cast<DWORD>(s.failAfter - static_cast<long>(s.written.size()));
    s.written.append(static_cast<const char*>(data), n);
    *written = n;
    return TRUE;
}

extern "C" BOOL WINAPI SetJobW(HANDLE, DWORD, DWORD level, LPBYTE info, DWORD command)
{
    // A level 1 call with no command only sets the status text, and a null text clears it. Any
    // other call is logged as a job control.
    if (level == 1 && info && command == 0) {
        const WCHAR* text = reinterpret_cast<const JOB_INFO_1W*>(info)->pStatus;
        fake::spooler.status = text ? reinterpret_cast<const char16_t*>(text) : u"";
        return TRUE;
    }
    fake::spooler.controls.push_back(command);
    return TRUE;
}

extern "C" LONG WINAPI DocumentPropertiesW(HWND, HANDLE, LPWSTR, PDEVMODEW out, PDEVMODEW, DWORD mode)
{
    const std::vector<BYTE>& dm = fake::spooler.defaultDevmode;
    if (dm.empty()) return -1;
    // Mode 0 is the size query, answered with the stored DEVMODE length.
    if (mode == 0) return static_cast<LONG>(dm.size());
    if (mode & DM_OUT_BUFFER) memcpy(out, dm.data(), dm.size());
    return IDOK;
}

// A known job always fails with an insufficient-buffer error and the needed size, which tells the
// caller the job exists.
extern "C" BOOL WINAPI GetJobW(HANDLE, DWORD id, DWORD, LPBYTE, DWORD, LPDWORD needed)
{
    const std::vector<DWORD>& jobs = fake::spooler.jobs;
    if (std::find(jobs.begin(), jobs.end(), id) == jobs.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (needed) *needed = sizeof(JOB_INFO_1W);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
}
