// A printer user-interface library for testing the print host: it logs the document events it receives and,
// like a fax user interface, reads the job (level 2, with its DEVMODE) and talks to the graphics driver by
// private escapes on the DC at STARTDOCPOST (103 with the job id text) and ENDDOCPOST (101, 4 bytes out).
// Its default DEVMODE has 16 private bytes.
#include <string>
#include <vector>
#include <cstring>

#include <windows.h>
#include <winspool.h>

namespace {

void Log(const std::string& line)
{
    auto log = reinterpret_cast<void(WINAPI*)(const char*)>(
        GetProcAddress(GetModuleHandleW(L"standingraphics.dll"), "StandInLogLine"));
    if (log) log(line.c_str());
}

struct Header {  // the spooler's DOCUMENTPROPERTYHEADER
    WORD cbSize, reserved;
    HANDLE printer;
    LPWSTR name;
    PDEVMODEW in, out;
    DWORD cbOut, mode;
};

const int kExtra = 16;

}  // namespace

extern "C" {

INT WINAPI StandInDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG cbIn, PVOID in, ULONG, PVOID)
{
    Log("Event " + std::to_string(event));
    if (event == 13 && cbIn >= 4) {
        DWORD job = *static_cast<DWORD*>(in);
        DWORD needed = 0;
        GetJobW(printer, job, 2, nullptr, 0, &needed);
        std::vector<BYTE> block(needed ? needed : 1);
        if (needed && GetJobW(printer, job, 2, block.data(), needed, &needed)) {
            auto* info = reinterpret_cast<JOB_INFO_2W*>(block.data());
            Log("GetJobW " + std::to_string(info->JobId) + " devmode extra=" +
                (info->pDevMode ? std::to_string(info->pDevMode->dmDriverExtra) : std::string("none")));
        } else {
            Log("GetJobW failed " + std::to_string(GetLastError()));
        }
        char prefix[32] = {};
        wsprintfA(prefix, "%u", job);
        int result = ExtEscape(dc, 103, sizeof(prefix), prefix, 0, nullptr);
        Log("ExtEscape 103 -> " + std::to_string(result));
    }
    if (event == 12) {
        DWORD flag = 0;
        int result = ExtEscape(dc, 101, 0, nullptr, sizeof(flag), reinterpret_cast<LPSTR>(&flag));
        Log("ExtEscape 101 -> " + std::to_string(result) + " out=" + std::to_string(flag));
    }
    return event == 14 ? 0 : 1;
}

LONG WINAPI StandInDocumentPropertySheets(void* info, LPARAM param)
{
    auto* header = reinterpret_cast<Header*>(param);
    if (info || !header) return -1;
    LONG size = sizeof(DEVMODEW) + kExtra;
    if (!header->out || header->cbOut < (DWORD)size) return size;
    memset(header->out, 0, size);
    lstrcpynW(header->out->dmDeviceName, L"Stand-in", CCHDEVICENAME);
    header->out->dmSize = sizeof(DEVMODEW);
    header->out->dmDriverExtra = kExtra;
    header->out->dmFields = DM_ORIENTATION;
    header->out->dmOrientation = DMORIENT_PORTRAIT;
    return 1;
}

}  // extern "C"
