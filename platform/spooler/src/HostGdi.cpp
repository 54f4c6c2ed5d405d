// The gdi32 names a printing application calls, taken over for the printers our print host runs: a DC of
// such a printer is a HostDc; every other DC, and every printer the host does not run, goes to Wine's gdi32.
// As for the spooler names (QoSpoolLayer.h), each export is implemented under a "Qo" name, so the plain
// name called here is gdi32's own.
#include <windows.h>

#include "PrintHost.h"

using namespace qo::spool;

extern "C" {

HDC WINAPI QoCreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devmode)
{
    if (device && device[0] && (!driver || !lstrcmpiW(driver, L"WINSPOOL"))) {
        if (auto host = HostDc::Create(device, devmode)) return host.release()->Dc();
    }
    return CreateDCW(driver, device, output,
                                                                                        devmode);
}

INT WINAPI QoStartDocW(HDC dc, const DOCINFOW* info)
{
    if (HostDc* host = FindHostDc(dc)) return host->StartDoc(info);
    return StartDocW(dc, info);
}

INT WINAPI QoStartPage(HDC dc)
{
    if (HostDc* host = FindHostDc(dc)) return host->StartPage();
    return StartPage(dc);
}

INT WINAPI QoEndPage(HDC dc)
{
    if (HostDc* host = FindHostDc(dc)) return host->EndPage();
    return EndPage(dc);
}

INT WINAPI QoEndDoc(HDC dc)
{
    if (HostDc* host = FindHostDc(dc)) return host->EndDoc();
    return EndDoc(dc);
}

INT WINAPI QoAbortDoc(HDC dc)
{
    if (HostDc* host = FindHostDc(dc)) return host->AbortDoc();
    return AbortDoc(dc);
}

HDC WINAPI QoResetDCW(HDC dc, const DEVMODEW* devmode)
{
    if (HostDc* host = FindHostDc(dc)) return host->Reset(devmode) ? dc : nullptr;
    return ResetDCW(dc, devmode);
}

BOOL WINAPI QoDeleteDC(HDC dc)
{
    if (HostDc* host = FindHostDc(dc)) {
        delete host;
        return TRUE;
    }
    return DeleteDC(dc);
}

INT WINAPI QoExtEscape(HDC dc, INT escape, INT cbIn, LPCSTR in, INT cbOut, LPSTR out)
{
    if (HostDc* host = FindHostDc(dc)) return host->Escape(escape, cbIn, in, cbOut, out);
    return ExtEscape(dc, escape, cbIn, in, cbOut, out);
}

INT WINAPI QoGetDeviceCaps(HDC dc, INT index)
{
    if (HostDc* host = FindHostDc(dc)) {
        bool answered = false;
        int value = host->DeviceCaps(index, &answered);
        if (answered) return value;
    }
    return GetDeviceCaps(dc, index);
}

}  // extern "C"
