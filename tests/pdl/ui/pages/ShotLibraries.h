// The libraries of the picture programs, chosen as the installed driver chooses them in the prefix they run
// in: the resource library after the driver's "Suffix" (else the user's language) from the driver folder, and
// the pictures from the picture library, or from the resource library when that one is right to left.
#pragma once
#include "DriverUiContext.h"
#include "Pcl6Support.h"
#include "QoStrSafe.h"

#include <winspool.h>

inline bool LoadInstalledLibraries(DriverUiContext* ctx)
{
    WCHAR path[MAX_PATH];
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(path), sizeof path, &needed) ||
        FAILED(StringCchCatW(path, MAX_PATH, L"\\3\\qorowanPCL6UI.dll")))
        return false;
    // The core names the libraries after its module: here the installed driver library.
    HMODULE driver = LoadLibraryW(path);
    if (!driver)
        return false;
    SetPcl6Module(driver);
    LoadResourceDll(ctx->driverName, &ctx->resourceLibrary);
    if (IsRightToLeft())
        ctx->imageLibrary = ctx->resourceLibrary;
    else if (BuildImageDllPath(path))
        ctx->imageLibrary = LoadLibraryW(path);
    return ctx->resourceLibrary && ctx->imageLibrary;
}
