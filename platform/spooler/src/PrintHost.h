// The print host: what the graphics engine and the spooler do for a printer DC of one of our printers. It
// loads the printer's user-interface library and graphics library from the driver folder, runs the document
// events and the graphics driver's entry points in the engine's order, keeps the spooler job, and gives the
// application a real memory DC over an 8-bit gray page: the driver's own bitmap when the engine knows it,
// else a page of the host's that is copied to the driver at every EndPage.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include "QoGraphicsDdi.h"

namespace qo::spool {

typedef INT(WINAPI* PFN_DrvDocumentEvent)(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID);

// Loads a library of a printer driver once for the life of the process (a Winelib library unloaded and
// loaded again can fail to load), with its own folder first on the search path.
HMODULE LoadDriverModule(const WCHAR* path);

// DocumentPropertiesW's work for a printer whose user-interface library answers it (handled set); the result
// is DocumentPropertiesW's: the DEVMODE size, IDOK, or a negative value.
LONG DriverDocumentProperties(HANDLE printer, LPWSTR name, DEVMODEW* out, DEVMODEW* in, DWORD mode, bool* handled);

// The engine's services the host itself calls, taken from the qoengine.dll the graphics library uses.
struct EngineApi {
    HMODULE module = nullptr;
    HDEV(APIENTRY* createDevice)(DHPDEV) = nullptr;
    VOID(APIENTRY* deleteDevice)(HDEV) = nullptr;
    VOID(APIENTRY* setAbort)(HDEV, BOOL) = nullptr;
    SURFOBJ*(APIENTRY* lockSurface)(HSURF) = nullptr;
    VOID(APIENTRY* unlockSurface)(SURFOBJ*) = nullptr;
    BOOL(APIENTRY* deleteSurface)(HSURF) = nullptr;
    HBITMAP(APIENTRY* createBitmap)(SIZEL, LONG, ULONG, FLONG, PVOID) = nullptr;
    BOOL(APIENTRY* copyBits)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) = nullptr;
    SURFOBJ*(APIENTRY* deviceBitmap)(HDEV) = nullptr;  // optional
    bool Bind(HMODULE engine);
};

class HostDc {
public:
    ~HostDc();
    // Opens the printer and its driver; NULL (last error set) when the printer is not one the host runs.
    static std::unique_ptr<HostDc> Create(const WCHAR* printer, const DEVMODEW* devmode);

    HDC Dc() const { return dc_; }
    int StartDoc(const DOCINFOW* info);
    int StartPage();
    int EndPage();
    int EndDoc();
    int AbortDoc();
    bool Reset(const DEVMODEW* devmode);
    int Escape(int escape, int cjIn, const void* in, int cjOut, void* out);
    int DeviceCaps(int index, bool* answered) const;
    // Ends what is open (an unfinished document is aborted) and unloads the driver; the DC itself is left to
    // the caller (gdi32's DeleteDC).
    void Delete();

private:
    HostDc() = default;
    bool LoadDriver(const DRIVER_INFO_2W& info);
    bool EnableDriver();
    bool EnableDevice(const std::vector<BYTE>& devmode, DHPDEV* pdev, HDEV* hdev);
    bool EnableSurface();
    void DisableSurface();
    bool MakePage();
    HBITMAP DriverBitmap(SIZEL size);
    void FreePage();
    INT Event(INT code, ULONG cbIn, PVOID in, ULONG cbOut = 0, PVOID out = nullptr);
    void DefaultDevmode();
    PFN Hook(ULONG index) const;
    void PropagateAbort();

    std::u16string printer_;
    HANDLE printerHandle_ = nullptr;
    HMODULE ui_ = nullptr;
    HMODULE graphics_ = nullptr;
    EngineApi engine_;
    PFN_DrvDocumentEvent documentEvent_ = nullptr;
    DRVENABLEDATA enable_{};
    std::vector<BYTE> devmode_;
    GDIINFO gdi_{};
    DEVINFO devinfo_{};
    DHPDEV pdev_ = nullptr;
    HDEV hdev_ = nullptr;
    HSURF surface_ = nullptr;
    SURFOBJ* surfaceObj_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP pageBitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    BYTE* pageBits_ = nullptr;  // the host's own page; NULL while the application draws on the driver's bitmap
    SIZEL pageSize_{};
    LONG pageStride_ = 0;
    HBITMAP pageSurface_ = nullptr;
    SURFOBJ* pageObj_ = nullptr;
    DWORD jobId_ = 0;
    bool inDoc_ = false;
    bool inPage_ = false;
    bool driverEnabled_ = false;
};

// The host DC behind an HDC, or NULL for every other DC.
HostDc* FindHostDc(HDC dc);

}  // namespace qo::spool
