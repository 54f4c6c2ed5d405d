/*
 * Finds, starts and closes the status pop-ups through window class and title, which works across
 * processes. FindPopup matches the exact title built by PopupWindowTitle. CloseAllPopups
 * enumerates every window of the class, whatever its title.
 */
#include "PopupWindows.h"

#include <shellapi.h>

#include <vector>

#include "QoAfx.h"
#include "QoWide.h"
#include "StatusLanguage.h"
#include "StatusMessages.h"
#include "StatusMonitorRes.h"

const WCHAR kPopupWindowClass[] = L"ShowDlg";
const WCHAR kPopupProgram[] = L"qocedarsd.exe";

namespace {

// FindWindowEx continues after the previous hit, so each top-level window of the class is
// collected once.
std::vector<HWND> OpenPopups()
{
    std::vector<HWND> popups;
    HWND w = nullptr;
    while ((w = FindWindowExW(nullptr, w, kPopupWindowClass, nullptr)) != nullptr)
        popups.push_back(w);
    return popups;
}

}  // namespace

std::u16string PopupWindowTitle(const std::u16string& printerName)
{
    std::u16string title = printerName + AfxLoadString(IDS_POPUP_TITLE_SUFFIX);
    // The title is cut to 259 characters, so it fits a MAX_PATH buffer with its terminator.
    if (title.size() > MAX_PATH - 1)
        title.resize(MAX_PATH - 1);
    return title;
}

HWND FindPopup(const std::u16string& printerName)
{
    return FindWindowW(kPopupWindowClass, qo::W(PopupWindowTitle(printerName)));
}

BOOL StartPopup(const std::u16string& printerName)
{
    // The program is started from the monitor's folder, and the printer name is the whole
    // parameter text.
    std::u16string program = OwnFolder() + qo::U16(kPopupProgram);
    HINSTANCE result = ShellExecuteW(nullptr, nullptr, qo::W(program), qo::W(printerName), nullptr, SW_SHOWNORMAL);
    // ShellExecute returns a value above 32 on success; 32 or less is an error code.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

BOOL CloseAllPopups(DWORD waitMs)
{
    // Once each: a pop-up that is slow to go is not flooded, and one that never goes cannot hold the exit.
    for (HWND popup : OpenPopups())
        PostMessageW(popup, WM_POPUP_CLOSE, 1, 0);
    DWORD start = GetTickCount();
    for (;;) {
        if (OpenPopups().empty())
            return TRUE;
        // Unsigned subtraction keeps the elapsed time correct across a tick-count wrap. With
        // waitMs 3000, the loop gives up on the first check after 3 s has passed.
        if (GetTickCount() - start >= waitMs)
            return FALSE;
        // Keep this thread's windows answering while the pop-ups go.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_SENDMESSAGE);
        MSG msg;
        // Only sent messages are processed, so cross-thread sends from closing windows are
        // answered while posted input stays queued.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_SENDMESSAGE)) {
        }
    }
}
