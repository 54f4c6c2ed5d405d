/*
 * Shared helpers of the property pages. They mark the profile unsaved, ask the spooler whether a
 * printer is local, tell the sheet a page changed, answer the sheet notifications common to all
 * pages, map a tray to a default paper source and open HTML help.
 */
#include "SheetPlumbing.h"

#include "EditText.h"
#include "Pcl6Support.h"
#include "QoSpoolerQuery.h"
#include "SheetLinks.h"

#include <prsht.h>
#include <htmlhelp.h>
#include <winspool.h>

#include <vector>

void MarkProfileUnsaved(DriverUiContext* ctx)
{
    WCHAR name[kProfileNameChars];
    GetDefaultProfileName(ctx, name);
    if (!name[0])
        lstrcpyW(name, L"Untitled");
    // The name is cut to 23 characters plus the terminator; an empty default name becomes
    // "Untitled".
    lstrcpynW(ctx->privatePart->FavoriteName, name, 24);
}

bool IsLocalPrinter(HANDLE printer)
{
    std::vector<BYTE> block;
    if (!printer || !qo::AskSpooler(&block, [&](BYTE* data, DWORD size, DWORD* needed) {
            return GetPrinterW(printer, 2, data, size, needed);
        }) || block.size() < sizeof(PRINTER_INFO_2W))
        return false;
    // A local printer's PRINTER_INFO_2 has no server name. A null handle or a failed query counts
    // as not local.
    return reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pServerName == nullptr;
}

void SendPageChanged(HWND page, bool changed)
{
    SendMessageW(GetParent(page), changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
}

bool HandleSheetNotify(HWND page, DriverUiContext* ctx, const NMHDR* header, UINT helpTopic)
{
    switch (header->code) {
    case PSN_KILLACTIVE:
        SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE);
        return true;
    case PSN_APPLY:
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        // The result is set before committing, and CommitUiContext writes the same code and tells
        // the sheet the page is unchanged.
        CommitUiContext(page, ctx);
        return true;
    case PSN_RESET:
        ctx->commitDone = 0;
        return true;
    case PSN_HELP:
        ShowPageHelp(page, helpTopic, ctx->driverName);
        return true;
    default:
        return false;
    }
}

void SetDefaultSourceFromTray(int tray, DriverUiContext* ctx)
{
    // Trays 0, 1 and 2 map to the automatic, manual and upper bins; any other tray leaves the
    // source alone.
    static const short kBins[] = {DMBIN_AUTO, DMBIN_MANUAL, DMBIN_UPPER};
    if (ctx && ctx->publicPart && tray >= 0 && tray <= 2)
        ctx->publicPart->dmDefaultSource = kBins[tray];
}

int ShowPageHelp(HWND window, UINT topic, const WCHAR* driverName)
{
    WCHAR path[MAX_PATH];
    BuildHelpFilePath(driverName, path);
    HtmlHelpW(window, path, HH_HELP_CONTEXT, topic);
    return 1;
}

void ShowControlHelp(HWND window, const HELPINFO* info, const HelpTopic* topics, int count, const WCHAR* driverName)
{
    if (!info)
        return;
    // The first row for the control opens its topic; a control without a row gets no help.
    for (int i = 0; i < count; ++i)
        if (topics[i].controlId == info->iCtrlId) {
            ShowPageHelp(window, topics[i].topic, driverName);
            return;
        }
}
