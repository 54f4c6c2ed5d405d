// The gdi32 names a printing application calls, taken over for the printers our print host runs: a DC of
// such a printer is a HostDc; every other DC, and every printer the host does not run, goes to Wine's gdi32.
// As for the spooler names (QoSpoolLayer.h), each export is implemented under a "Qo" name, so the plain
// name called here is gdi32's own.
#include <cstring>
#include <string>

#include <windows.h>

#include "PrintHost.h"
#include "QoWide.h"

using namespace qo::spool;

namespace {

bool OldEscapeOfTheHost(int escape)
{
    switch (escape) {
    case NEWFRAME:
    case STARTDOC:
    case ENDDOC:
    case ABORTDOC:
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET:
    case GETSCALINGFACTOR:
    case QUERYESCSUPPORT:
        return true;
    default:
        return false;
    }
}

// Escape on a host DC: the document and page escapes of the old printing interface become the host's own
// calls, as gdi32 turns them into StartDoc, EndPage and the rest; every other escape reaches the driver like
// ExtEscape, with no output size (the caller gave none) except SETCOPYCOUNT's copy count.
INT HostEscape(HostDc* host, HDC dc, INT escape, INT cbIn, LPCSTR in, LPVOID out)
{
    auto point = [&](int xIndex, int yIndex) {
        if (!out) return 0;
        bool answered = false;
        static_cast<POINT*>(out)->x = host->DeviceCaps(xIndex, &answered);
        static_cast<POINT*>(out)->y = host->DeviceCaps(yIndex, &answered);
        return 1;
    };
    switch (escape) {
    case NEWFRAME:
        if (host->EndPage() <= 0) return SP_ERROR;
        return host->StartPage();
    case STARTDOC: {
        // The input is the document name (cbIn bytes at most); the output, when given, a DOCINFOA whose
        // output file is used.
        std::u16string name = qo::Widen(std::string(in ? in : "", in && cbIn > 0 ? strnlen(in, cbIn) : 0), CP_ACP);
        std::u16string output;
        DOCINFOW doc{sizeof(doc), qo::W(name)};
        auto* given = static_cast<const DOCINFOA*>(out);
        if (given && given->cbSize >= int(sizeof(DOCINFOA)) && given->lpszOutput) {
            output = qo::Widen(given->lpszOutput, CP_ACP);
            doc.lpszOutput = qo::W(output);
        }
        int job = host->StartDoc(&doc);
        if (job <= 0) return job;
        return host->StartPage() > 0 ? job : SP_ERROR;
    }
    case ENDDOC:
        return host->EndDoc();  // a page opened by NEWFRAME and not drawn on is left out
    case ABORTDOC:
        return host->AbortDoc();
    case GETPHYSPAGESIZE:
        return point(PHYSICALWIDTH, PHYSICALHEIGHT);
    case GETPRINTINGOFFSET:
        return point(PHYSICALOFFSETX, PHYSICALOFFSETY);
    case GETSCALINGFACTOR:
        return point(SCALINGFACTORX, SCALINGFACTORY);
    case QUERYESCSUPPORT: {
        int asked = 0;
        if (in && cbIn >= int(sizeof(int)))
            memcpy(&asked, in, sizeof(int));
        else if (in && cbIn >= int(sizeof(WORD)))
            asked = *reinterpret_cast<const WORD*>(in);
        else
            return 0;
        if (OldEscapeOfTheHost(asked) || asked == SETABORTPROC) return 1;
        return host->Escape(QUERYESCSUPPORT, sizeof(asked), &asked, 0, nullptr);
    }
    case SETABORTPROC:
        return Escape(dc, escape, cbIn, in, out);  // gdi32 keeps the procedure with the DC
    case SETCOPYCOUNT:
        return host->Escape(escape, cbIn, in, out ? int(sizeof(int)) : 0, out);
    default:
        return host->Escape(escape, cbIn, in, 0, out);
    }
}

}  // namespace

extern "C" {

HDC WINAPI QoCreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devmode)
{
    if (device && device[0] && (!driver || !lstrcmpiW(driver, L"WINSPOOL"))) {
        if (auto host = HostDc::Create(device, devmode)) return host.release()->Dc();
    }
    return CreateDCW(driver, device, output, devmode);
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

INT WINAPI QoEscape(HDC dc, INT escape, INT cbIn, LPCSTR in, LPVOID out)
{
    if (HostDc* host = FindHostDc(dc)) return HostEscape(host, dc, escape, cbIn, in, out);
    return Escape(dc, escape, cbIn, in, out);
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
