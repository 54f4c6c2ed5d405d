// The status pop-ups (qocedarsd.exe) as the monitor sees them: started from the monitor's own folder with
// the printer name, found across processes by their window class "ShowDlg" and their title (the printer
// name followed by string IDS_POPUP_TITLE_SUFFIX), and closed when the monitor ends.
#pragma once
#include <windows.h>

#include <string>

extern const WCHAR kPopupWindowClass[];
extern const WCHAR kPopupProgram[];

// The pop-up's title for a printer: its name followed by string IDS_POPUP_TITLE_SUFFIX, at most 259
// characters.
std::u16string PopupWindowTitle(const std::u16string& printerName);
// The printer's pop-up window, or nullptr.
HWND FindPopup(const std::u16string& printerName);
// Starts qocedarsd.exe from the monitor's folder for the printer; FALSE when the shell could not.
BOOL StartPopup(const std::u16string& printerName);
// Posts WM_POPUP_CLOSE (wParam 1) once to every open pop-up and waits up to waitMs for all of them to go.
// TRUE when none is left.
BOOL CloseAllPopups(DWORD waitMs);
