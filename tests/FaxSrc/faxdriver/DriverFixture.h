// Helpers for driving the fax driver in-process: FaxDevmode records, device records on the engine, the
// job's hand-off files and the job stream as the device would read it.
#pragma once
#include "DrawHooks.h"
#include "DrvEntry.h"
#include "FakeSpooler.h"
#include "FaxDriver.h"

#include <cstdint>
#include <string>
#include <vector>

// A FaxDevmode: 220 public bytes and the 4844-byte private part (zeros unless set).
struct FaxDevmode {
    DEVMODEW dm;
    BYTE priv[priv::kSize];
};
static_assert(sizeof(DEVMODEW) == 220, "public DEVMODE");

inline FaxDevmode MakeDevmode(short paper, short yRes, short orientation = DMORIENT_PORTRAIT)
{
    FaxDevmode d{};
    d.dm.dmSize = sizeof(DEVMODEW);
    d.dm.dmDriverExtra = priv::kSize;
    d.dm.dmSpecVersion = 0x401;
    d.dm.dmDriverVersion = 0x500;
    d.dm.dmPaperSize = paper;
    d.dm.dmYResolution = yRes;
    d.dm.dmOrientation = orientation;
    d.dm.dmScale = 100;
    d.dm.dmCopies = 1;
    return d;
}

template <typename T> T PrivField(const FaxDevmode& d, int offset)
{
    T v;
    memcpy(&v, d.priv + offset, sizeof v);
    return v;
}
template <typename T> void SetPrivField(FaxDevmode& d, int offset, T v) { memcpy(d.priv + offset, &v, sizeof v); }

// One device record with its surface, as the print host sets it up.
struct Device {
    explicit Device(FaxDevmode d, HANDLE printer = reinterpret_cast<HANDLE>(0x77))
        : devmode(d)
    {
        dhpdev = DrvEnablePDEV(&devmode.dm, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof devinfo,
                               &devinfo, nullptr, nullptr, printer);
        if (!dhpdev) return;
        hdev = EngQoCreateDevice(dhpdev);
        DrvCompletePDEV(dhpdev, hdev);
        hsurf = DrvEnableSurface(dhpdev);
        so = hsurf ? EngLockSurface(hsurf) : nullptr;
    }
    ~Device()
    {
        if (!dhpdev) return;
        DrvDisableSurface(dhpdev);
        DrvDisablePDEV(dhpdev);
        EngQoDeleteDevice(hdev);
    }
    FaxPdev* pdev() const { return reinterpret_cast<FaxPdev*>(dhpdev); }
    // Paints the whole surface one gray level.
    void Fill(BYTE gray) const
    {
        for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
            memset(pdev()->surfaceBits + size_t(y) * pdev()->surfaceStride, gray, so->sizlBitmap.cx);
    }
    BYTE* Row(int y) const { return pdev()->surfaceBits + size_t(y) * pdev()->surfaceStride; }

    FaxDevmode devmode;
    GDIINFO gdi{};
    DEVINFO devinfo{};
    DHPDEV dhpdev = nullptr;
    HDEV hdev = nullptr;
    HSURF hsurf = nullptr;
    SURFOBJ* so = nullptr;
};

// The job's hand-off files in the fax work folder.
std::string WorkFolder();
std::string InfoFile(const std::vector<std::string>& numbers, BYTE coverFlag, const std::string& coverName);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// The job stream read as the device reads it.
struct JobStream {
    bool ok = false;
    std::string error;
    uint32_t settingsHead[8] = {}, tiffHead[8] = {};
    BYTE resolution = 0;
    std::vector<std::string> numbers;
    std::string tiff;
};
JobStream ParseJobStream(const std::string& bytes);

// Runs a program and returns what it printed (stdout and stderr).
std::string RunTool(const std::string& command);
// A file under /tmp, seen from Windows through drive Z:.
struct TempFile {
    explicit TempFile(const std::string& name);
    ~TempFile();
    std::string unixPath, winPath;
};
