// A user-interface library for watermark tests: its document event at the end of each page does what the
// PCL6 library's does (escape 6002 with the page's DC, then the page's watermark), and it checks what the
// watermark drawing leaves behind: every GDI object it made is deleted (counted here: this library's calls
// to the GDI creation functions land in the stand-ins below) and the DC's state is as it was.
// With QOWM_RIGHT_TO_LEFT=1 in the environment the library runs with the right-to-left flag of an Arabic
// resource library.
#include <windows.h>

#include <string>

#include "PageWatermark.h"
#include "Pcl6Support.h"

namespace {

std::string gLog;
LONG gLive;  // GDI objects made and not yet deleted

template <typename F>
F Real(const char* module, const char* name)
{
    return reinterpret_cast<F>(GetProcAddress(GetModuleHandleA(module), name));
}

template <typename T>
T Count(T object)
{
    if (object) InterlockedIncrement(&gLive);
    return object;
}

struct DcState {
    POINT windowOrg, viewportOrg;
    SIZE windowExt, viewportExt;
    int bkMode, fillMode, stretchMode, mapMode, rop2;
    UINT align;
    COLORREF bk, text;
    HGDIOBJ font, brush;

    explicit DcState(HDC dc)
    {
        GetWindowOrgEx(dc, &windowOrg);
        GetViewportOrgEx(dc, &viewportOrg);
        GetWindowExtEx(dc, &windowExt);
        GetViewportExtEx(dc, &viewportExt);
        bkMode = GetBkMode(dc);
        fillMode = GetPolyFillMode(dc);
        stretchMode = GetStretchBltMode(dc);
        mapMode = GetMapMode(dc);
        rop2 = GetROP2(dc);
        align = GetTextAlign(dc);
        bk = GetBkColor(dc);
        text = GetTextColor(dc);
        font = GetCurrentObject(dc, OBJ_FONT);
        brush = GetCurrentObject(dc, OBJ_BRUSH);
    }
    bool operator==(const DcState& o) const
    {
        return windowOrg.x == o.windowOrg.x && windowOrg.y == o.windowOrg.y && viewportOrg.x == o.viewportOrg.x &&
               viewportOrg.y == o.viewportOrg.y && windowExt.cx == o.windowExt.cx && windowExt.cy == o.windowExt.cy &&
               viewportExt.cx == o.viewportExt.cx && viewportExt.cy == o.viewportExt.cy && bkMode == o.bkMode &&
               fillMode == o.fillMode && stretchMode == o.stretchMode && mapMode == o.mapMode && rop2 == o.rop2 && align == o.align &&
               bk == o.bk && text == o.text && font == o.font && brush == o.brush;
    }
};

void UseRightToLeftWhenAsked()
{
    static bool done = false;
    if (done) return;
    done = true;
    char value[8] = {};
    if (!GetEnvironmentVariableA("QOWM_RIGHT_TO_LEFT", value, sizeof(value)) || value[0] != '1') return;
    const WCHAR driver[] = L"QoWatermark Arabic Driver";
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\QoWatermark Arabic Driver", L"Suffix", REG_SZ, L"ar", 6);
    WCHAR name[MAX_PATH];
    GetResourceDllName(driver, name);
}

}  // namespace

extern "C" {

// GDI creation and deletion as this library's watermark code calls them.
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font)
{
    return Count(Real<HFONT(WINAPI*)(const LOGFONTW*)>("gdi32.dll", "CreateFontIndirectW")(font));
}
HBITMAP WINAPI CreateBitmap(INT width, INT height, UINT planes, UINT bits, const void* data)
{
    return Count(Real<HBITMAP(WINAPI*)(INT, INT, UINT, UINT, const void*)>("gdi32.dll", "CreateBitmap")(
        width, height, planes, bits, data));
}
HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap)
{
    return Count(Real<HBRUSH(WINAPI*)(HBITMAP)>("gdi32.dll", "CreatePatternBrush")(bitmap));
}
HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    return Count(Real<HBRUSH(WINAPI*)(COLORREF)>("gdi32.dll", "CreateSolidBrush")(color));
}
HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, INT cx, INT cy, UINT flags)
{
    return Count(Real<HANDLE(WINAPI*)(HINSTANCE, LPCWSTR, UINT, INT, INT, UINT)>("user32.dll", "LoadImageW")(
        instance, name, type, cx, cy, flags));
}
BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    BOOL deleted = Real<BOOL(WINAPI*)(HGDIOBJ)>("gdi32.dll", "DeleteObject")(object);
    if (deleted) InterlockedDecrement(&gLive);
    return deleted;
}

INT WINAPI DrvDocumentEvent(HANDLE, HDC hdc, INT event, ULONG, PVOID, ULONG, PVOID)
{
    UseRightToLeftWhenAsked();
    if (event != 7) return 1;  // DOCUMENTEVENT_ENDPAGE
    DcState before(hdc);
    LONG liveBefore = gLive;
    ExtEscape(hdc, DRVESC_PAGE_DC, sizeof(hdc), reinterpret_cast<LPCSTR>(&hdc), 0, nullptr);
    int drawn = RenderPageWatermark(hdc);
    gLog += "endpage drawn=" + std::to_string(drawn) + " objects=" + std::to_string(gLive - liveBefore) +
            (DcState(hdc) == before ? " dc=restored\n" : " dc=changed\n");
    return 1;
}

const char* WINAPI WmStandInLog() { return gLog.c_str(); }
void WINAPI WmStandInClearLog() { gLog.clear(); }

}  // extern "C"
