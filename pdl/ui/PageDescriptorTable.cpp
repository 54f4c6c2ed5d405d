/*
 * Holds each document page's and the device page's dialog template, title string and dialog
 * procedure, plus a generic procedure for pages with nothing of their own. At WM_INITDIALOG that
 * procedure keeps the sheet's DriverUiContext, taken from the PROPSHEETPAGEW, in DWLP_USER. Every
 * later message reads the context back from there, so the page works only after its WM_INITDIALOG.
 */
#include "PageDescriptorTable.h"

#include "BasicPage.h"
#include "DriverUiContext.h"
#include "LayoutPage.h"
#include "PaperPage.h"
#include "PropertySheets.h"
#include "DeviceSettingsPage.h"
#include "SecurePrintPage.h"
#include "WatermarkPage.h"

#include <commctrl.h>
#include <prsht.h>

namespace {

// This gives one DLGPROC per page number; the number is a template argument because a dialog
// procedure has no parameter to carry it.
template <int Page>
INT_PTR CALLBACK Placeholder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PlaceholderPageProc(window, message, wParam, lParam, Page);
}

// Returning TRUE keeps EnumChildWindows going, so every child and descendant of the page is
// disabled.
BOOL CALLBACK DisableChild(HWND child, LPARAM)
{
    EnableWindow(child, FALSE);
    return TRUE;
}

}  // namespace

const PageDescriptor PageDescriptorTable[kDocumentPageCount] = {
    {111, 106, BasicPageProc},         // Basic
    {693, 216, PaperPageProc},         // Paper
    {626, 126, LayoutPageProc},        // Layout
    {645, 142, WatermarkPageProc},     // Watermark
    {1069, 178, SecurePrintPageProc},  // Secure print
};

const PageDescriptor DevicePageDescriptor = {651, 274, DeviceSettingsPageProc};  // Device settings

INT_PTR PlaceholderPageProc(HWND window, UINT message, WPARAM, LPARAM lParam, int page)
{
    auto* ctx = reinterpret_cast<DriverUiContext*>(GetWindowLongPtrW(window, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
        return TRUE;
    case WM_SHOWWINDOW:
        if (ctx && ctx->readOnly)
            EnumChildWindows(window, DisableChild, 0);
        return FALSE;
    case WM_NOTIFY:
        switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
        case PSN_SETACTIVE:
            // The device page passes 0, which leaves ActivePage as the last document page set it.
            if (ctx && page)
                ctx->ActivePage = page;
            SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
            return TRUE;
        case PSN_KILLACTIVE:
            SetWindowLongPtrW(window, DWLP_MSGRESULT, FALSE);
            return TRUE;
        case PSN_APPLY:
            return CommitUiContext(window, ctx) ? TRUE : FALSE;
        case PSN_RESET:
            if (ctx)
                ctx->commitDone = 0;
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
