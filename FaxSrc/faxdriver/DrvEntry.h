// The driver's entry points the engine calls (the drawing hooks are in DrawHooks.h), and the page steps of
// DrvSendPage, DrvEndDoc and DrvResetPDEV, reached by tests as well.
#pragma once
#include "FaxDriver.h"

extern "C" {
BOOL APIENTRY DrvEnableDriver(ULONG, ULONG, DRVENABLEDATA*);
VOID APIENTRY DrvDisableDriver(void);
BOOL APIENTRY DrvQueryDriverInfo(DWORD, PVOID, DWORD, PDWORD);
DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE);
BOOL APIENTRY DrvResetPDEV(DHPDEV, DHPDEV);
VOID APIENTRY DrvCompletePDEV(DHPDEV, HDEV);
VOID APIENTRY DrvDisablePDEV(DHPDEV);
HSURF APIENTRY DrvEnableSurface(DHPDEV);
VOID APIENTRY DrvDisableSurface(DHPDEV);
BOOL APIENTRY DrvStartDoc(SURFOBJ*, LPWSTR, DWORD);
BOOL APIENTRY DrvEndDoc(SURFOBJ*, FLONG);
BOOL APIENTRY DrvStartPage(SURFOBJ*);
BOOL APIENTRY DrvSendPage(SURFOBJ*);
BOOL APIENTRY DrvStartBanding(SURFOBJ*, POINTL*);
BOOL APIENTRY DrvNextBand(SURFOBJ*, POINTL*);
ULONG APIENTRY DrvQueryPerBandInfo(SURFOBJ*, PERBANDINFO*);
ULONG APIENTRY DrvEscape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
}

// The page turned (landscape) and sized for sending; the start of DrvSendPage.
SendPage QoSendPage(FaxPdev* pdev);
// Sends the page (or, N-up, the sheet when it is complete) into the job.
BOOL SendEntiePage(FaxPdev* pdev, SendKind kind, const SendPage& page);
