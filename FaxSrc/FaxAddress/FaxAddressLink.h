// What the main dialog hands to the job files, the cover page and the device link. The dialog calls these
// at the documented points; the module that implements the device link, the job files and the cover page
// derives from IFaxAddressLink and answers FaxAddressLink() with its object.
#pragma once
#include <windows.h>

class CFaxAddressDlg;

class IFaxAddressLink {
public:
    virtual ~IFaxAddressLink() = default;

    // Start-up, after the work folder and the help file path are known: load the cover defaults.
    virtual void LoadCoverDefaults(CFaxAddressDlg&) {}
    // Start-up: create the link's events and start its threads.
    virtual void StartDeviceLink(CFaxAddressDlg&) {}
    // WM_DESTROY, in this order: stop the link's threads, then save the cover defaults.
    virtual void StopDeviceLink(CFaxAddressDlg&) {}
    virtual void SaveCoverDefaults(CFaxAddressDlg&) {}

    // Read (IDC_PB_READ) and Write (IDC_PB_WRITE) buttons.
    virtual void OnReadPhoneBook(CFaxAddressDlg&) {}
    virtual void OnWritePhoneBook(CFaxAddressDlg&) {}
    // WM_USER+201 (a complete device message), WM_USER+202 (the socket is readable) and WM_USER+203 (the
    // link could not be opened or broke).
    virtual LRESULT OnDeviceMessage(CFaxAddressDlg&, UINT, WPARAM, LPARAM) { return 0; }
    // Command IDC_USB_READ_ARM: arm the USB reader.
    virtual void OnUsbReadArm(CFaxAddressDlg&) {}
    // Timers other than the dialog's own topmost timer (6): the transfer time-outs 4 and 5.
    virtual void OnTransferTimer(CFaxAddressDlg&, UINT_PTR) {}

    // Send (IDC_SEND): write the job files and, when they were written, end the dialog with IDOK.
    virtual void OnSend(CFaxAddressDlg& dlg);
    // Cancel, before the dialog ends with IDCANCEL: write the empty job info file.
    virtual void OnCancelJob(CFaxAddressDlg&) {}
    // Cover settings (IDC_COVER_SETTINGS): the cover page settings dialog, modal.
    virtual void OnCoverSettings(CFaxAddressDlg&) {}
};

// The program's link object.
IFaxAddressLink& FaxAddressLink();
