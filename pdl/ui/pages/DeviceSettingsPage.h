// The page of the printer's properties: the driver's name and version, the font substitution dialog, and for
// a USB printer of this computer and an administrator the settings kept in the device itself (sleep time,
// silent printing, automatic shutdown).
#pragma once
#include "DriverUiContext.h"
#include "PageObjects.h"

#include <windows.h>

class DeviceSettingsPage {
public:
    static constexpr int kPageSlot = kDeviceSettingsPageSlot;

    HWND page = nullptr;
    // The device controls are shown and the apply may talk to the device: a USB port, a printer of this
    // computer and an administrator.
    bool deviceAccess = false;
    int values[5] = {};               // sleep time, silent, shutdown enabled, shutdown time and condition
    bool shutdownChanged[2] = {};     // time, condition: the choice differs from the device's and is not sent yet
    bool sleepChosen = false;         // the user chose a sleep time in this sheet
    bool silentChosen = false;        // the user clicked silent printing in this sheet
    // What the page showed of the device at open (and after an apply the device took): the sleep time in
    // minutes and silent printing 0 or 1. A choice that differs from it is sent even when this computer stored
    // the same value last time, as the device may have been changed elsewhere since.
    int shownSleep = 0;
    int shownSilent = 0;
    // The device answered the query at open: the page shows its values, not the defaults. Without it the apply
    // sends only what the user chose in this sheet, so that the defaults never replace the device's values.
    bool deviceRead = false;
};

// Selects the row of the combo box whose item data is value and returns its index; otherwise row 0 and -1.
int SelectComboByData(HWND page, int control, int value);
// The selected row's item data; -2 without a page window, CB_ERR without a selection.
int GetComboData(HWND page, int control);

// The address that the support web site button opens: "SupportAddress" under HKLM "Software\<driver name>" when it is an
// http or https address, else the built-in one. address holds kMakerAddressChars characters.
constexpr int kMakerAddressChars = 512;
void GetMakerAddress(const WCHAR* driverName, WCHAR* address);

INT_PTR CALLBACK DeviceSettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
