// A small graphics driver for testing the print host: a 64 x 48 (portrait) or 48 x 64 (landscape) 8-bit
// surface, the engine's own drawing, and a job stream of text records a test can read back:
//   "DOC <job id>\n", per page "PAGE <n> <width>x<height> ink=<dark pixels>\n", "END\n".
// It logs every entry point it receives, in order, into one text that the stand-in UI library also writes to.
// A document named "cancel-at-first-page" makes its first DrvSendPage cancel and delete the job (SetJobW),
// as a driver does that cannot make a job of the document. The portrait surface's bitmap is associated with
// the device, so the host has the application draw on it; the landscape one is not, so the host draws on a
// page of its own and hands it over with DrvCopyBits.
#include <string>
#include <cstring>

#include <windows.h>
#include <winspool.h>

#include "QoGraphicsDdi.h"

namespace {

struct Pdev {
    HANDLE printer;
    HDEV hdev;
    DWORD job;
    bool cancelAtFirstPage;
    int pages;
    LONG width, height;
    BYTE* bits;
    HBITMAP bitmap;
    SURFOBJ* locked;
    HSURF surface;
    ULONG lastFilesizeQuery;
};

std::string gLog;

void Log(const std::string& line) { gLog += line + "\n"; }

Pdev* FromSurface(SURFOBJ* so) { return so ? reinterpret_cast<Pdev*>(so->dhpdev) : nullptr; }

void Write(Pdev* pdev, const std::string& text)
{
    DWORD written = 0;
    if (!WritePrinter(pdev->printer, const_cast<char*>(text.data()), (DWORD)text.size(), &written))
        Log("WritePrinter failed " + std::to_string(GetLastError()));
}

DHPDEV APIENTRY EnablePDEV(DEVMODEW* dm, LPWSTR, ULONG, HSURF*, ULONG cjCaps, ULONG* caps, ULONG cjInfo, DEVINFO* info,
                           HDEV, LPWSTR, HANDLE printer)
{
    auto* pdev = new Pdev{};
    pdev->printer = printer;
    bool landscape = dm && dm->dmOrientation == DMORIENT_LANDSCAPE;
    pdev->width = landscape ? 64 : 48;
    pdev->height = landscape ? 48 : 64;
    Log(std::string("EnablePDEV ") + (dm ? (landscape ? "landscape" : "portrait") : "no-devmode") +
        " extra=" + std::to_string(dm ? dm->dmDriverExtra : 0));
    GDIINFO gdi{};
    gdi.ulVersion = 0x500;
    gdi.ulTechnology = DT_RASPRINTER;
    gdi.ulHorzRes = pdev->width;
    gdi.ulVertRes = pdev->height;
    gdi.ulLogPixelsX = gdi.ulLogPixelsY = 20;
    gdi.szlPhysSize = {pdev->width + 2, pdev->height + 2};
    gdi.ptlPhysOffset = {1, 1};
    gdi.cBitsPixel = 8;
    gdi.cPlanes = 1;
    memcpy(caps, &gdi, cjCaps < sizeof(gdi) ? cjCaps : sizeof(gdi));
    DEVINFO devinfo{};
    memcpy(info, &devinfo, cjInfo < sizeof(devinfo) ? cjInfo : sizeof(devinfo));
    return reinterpret_cast<DHPDEV>(pdev);
}

VOID APIENTRY CompletePDEV(DHPDEV dhpdev, HDEV hdev)
{
    reinterpret_cast<Pdev*>(dhpdev)->hdev = hdev;
    Log("CompletePDEV");
}

HSURF APIENTRY EnableSurface(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
    SIZEL size{pdev->width, pdev->height};
    pdev->bits = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size_t(size.cx) * size.cy));
    memset(pdev->bits, 0xFF, size_t(size.cx) * size.cy);
    pdev->bitmap = EngCreateBitmap(size, size.cx, BMF_8BPP, BMF_TOPDOWN, pdev->bits);
    pdev->locked = EngLockSurface(reinterpret_cast<HSURF>(pdev->bitmap));
    if (pdev->width < pdev->height) EngAssociateSurface(reinterpret_cast<HSURF>(pdev->bitmap), pdev->hdev, 0);
    pdev->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_8BPP);
    EngAssociateSurface(pdev->surface, pdev->hdev, HOOK_COPYBITS | HOOK_BITBLT);
    Log("EnableSurface");
    return pdev->surface;
}

VOID APIENTRY DisableSurface(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
    EngUnlockSurface(pdev->locked);
    EngDeleteSurface(reinterpret_cast<HSURF>(pdev->bitmap));
    EngDeleteSurface(pdev->surface);
    HeapFree(GetProcessHeap(), 0, pdev->bits);
    pdev->bits = nullptr;
    Log("DisableSurface");
}

VOID APIENTRY DisablePDEV(DHPDEV dhpdev)
{
    delete reinterpret_cast<Pdev*>(dhpdev);
    Log("DisablePDEV");
}

BOOL APIENTRY ResetPDEV(DHPDEV oldPdev, DHPDEV newPdev)
{
    auto* from = reinterpret_cast<Pdev*>(oldPdev);
    auto* to = reinterpret_cast<Pdev*>(newPdev);
    to->job = from->job;
    to->pages = from->pages;
    to->cancelAtFirstPage = from->cancelAtFirstPage;
    Log("ResetPDEV job=" + std::to_string(to->job));
    return TRUE;
}

BOOL APIENTRY StartDoc(SURFOBJ* so, LPWSTR name, DWORD job)
{
    Pdev* pdev = FromSurface(so);
    if (!pdev) return FALSE;
    pdev->job = job;
    pdev->cancelAtFirstPage = name && !lstrcmpW(name, L"cancel-at-first-page");
    Log("StartDoc job=" + std::to_string(job));
    Write(pdev, "DOC " + std::to_string(job) + "\n");
    return TRUE;
}

BOOL APIENTRY StartPage(SURFOBJ* so)
{
    Pdev* pdev = FromSurface(so);
    if (!pdev || EngCheckAbort(so)) {
        Log("StartPage refused");
        return FALSE;
    }
    Log("StartPage");
    return TRUE;
}

BOOL APIENTRY CopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* origin)
{
    Pdev* pdev = FromSurface(dst);
    if (!pdev || EngCheckAbort(dst)) return FALSE;
    Log("CopyBits " + std::to_string(rect->right - rect->left) + "x" + std::to_string(rect->bottom - rect->top));
    return EngCopyBits(pdev->locked, src, clip, xlate, rect, origin);
}

BOOL APIENTRY SendPage(SURFOBJ* so)
{
    Pdev* pdev = FromSurface(so);
    if (!pdev) return FALSE;
    pdev->pages++;
    int ink = 0;
    for (LONG i = 0; i < pdev->width * pdev->height; i++) ink += pdev->bits[i] < 128;
    Log("SendPage " + std::to_string(pdev->pages));
    Write(pdev, "PAGE " + std::to_string(pdev->pages) + " " + std::to_string(pdev->width) + "x" +
                    std::to_string(pdev->height) + " ink=" + std::to_string(ink) + "\n");
    memset(pdev->bits, 0xFF, size_t(pdev->width) * pdev->height);
    if (pdev->cancelAtFirstPage && pdev->pages == 1) {
        SetJobW(pdev->printer, pdev->job, 0, nullptr, JOB_CONTROL_CANCEL);
        SetJobW(pdev->printer, pdev->job, 0, nullptr, JOB_CONTROL_DELETE);
    }
    return TRUE;
}

BOOL APIENTRY EndDoc(SURFOBJ* so, FLONG flags)
{
    Pdev* pdev = FromSurface(so);
    if (!pdev) return FALSE;
    Log("EndDoc flags=" + std::to_string(flags));
    if (!flags) Write(pdev, "END\n");
    return TRUE;
}

ULONG APIENTRY Escape(SURFOBJ* so, ULONG escape, ULONG cjIn, PVOID in, ULONG cjOut, PVOID out)
{
    Pdev* pdev = FromSurface(so);
    if (!pdev) return 0;
    std::string text = "Escape " + std::to_string(escape) + " in=" + std::to_string(cjIn);
    if (escape == 103 && in && cjIn) text += " \"" + std::string(static_cast<char*>(in), strnlen((char*)in, cjIn)) + "\"";
    Log(text);
    if (escape == 101 && out && cjOut == 4) {
        *static_cast<DWORD*>(out) = 7;
        return 1;
    }
    return escape == 103 ? 1 : 0;
}

VOID APIENTRY DisableDriver() { Log("DisableDriver"); }

DRVFN gHooks[] = {
    {INDEX_DrvEnablePDEV, (PFN)EnablePDEV},       {INDEX_DrvCompletePDEV, (PFN)CompletePDEV},
    {INDEX_DrvEnableSurface, (PFN)EnableSurface}, {INDEX_DrvDisableSurface, (PFN)DisableSurface},
    {INDEX_DrvDisablePDEV, (PFN)DisablePDEV},     {INDEX_DrvResetPDEV, (PFN)ResetPDEV},
    {INDEX_DrvStartDoc, (PFN)StartDoc},           {INDEX_DrvStartPage, (PFN)StartPage},
    {INDEX_DrvCopyBits, (PFN)CopyBits},           {INDEX_DrvSendPage, (PFN)SendPage},
    {INDEX_DrvEndDoc, (PFN)EndDoc},               {INDEX_DrvEscape, (PFN)Escape},
    {INDEX_DrvDisableDriver, (PFN)DisableDriver},
};

}  // namespace

extern "C" {

BOOL APIENTRY StandInEnableDriver(ULONG version, ULONG cj, DRVENABLEDATA* data)
{
    if (version < DDI_DRIVER_VERSION_NT5 || cj < sizeof(DRVENABLEDATA)) return FALSE;
    data->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    data->c = sizeof(gHooks) / sizeof(gHooks[0]);
    data->pdrvfn = gHooks;
    gLog += "EnableDriver\n";
    return TRUE;
}

// The log of this process's calls, and a way for the stand-in UI library to add its lines to it.
const char* WINAPI StandInLog() { return gLog.c_str(); }
void WINAPI StandInLogLine(const char* line) { Log(line); }
void WINAPI StandInClearLog() { gLog.clear(); }

}  // extern "C"
