// The address book as the fax driver's user interface starts it: a real process with the launcher's
// command line, driven through its windows from a test.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The driver folder of the test prefix, where the stage is installed.
std::u16string DriverFolder();

struct AddressBook {
    PROCESS_INFORMATION pi = {};
    HWND dialog = nullptr;

    ~AddressBook();
    // Starts the program with the launcher's command line "<folder>\qocedarfaxaddr.exe -<fields>".
    bool Start(const std::u16string& fields);
    // The first visible top-level window of the process that has the given control, within timeoutMs.
    HWND WaitForWindowWith(int controlId, HWND except = nullptr, DWORD timeoutMs = 30000);
    // The main dialog once its start-up is complete (it puts the focus into the fax-number edit at the end).
    bool WaitForDialog();
    HWND Focus() const;
    HWND Item(int id) const { return GetDlgItem(dialog, id); }
    // The exit code, or 1000 when the process is still running after 30 s. After PressEscape, an Escape that
    // left the dialog up for 10 s is posted once more (a posted key was seen lost now and then under Wine).
    int WaitForExit();
    // Posts Escape to the fax-number edit once the dialog takes input again (no box of its own is up: a key
    // posted while a modal box runs its loop reaches a disabled dialog and is lost).
    void PressEscape();
    // Clicks a button of a box of the program and waits until the box is gone and the dialog takes input
    // again, at most 10 s; false when it did not.
    bool CloseBox(HWND box, int button);

private:
    bool escapePosted_ = false;
};

// WM_GETTEXT: GetWindowTextW does not read a control of another process.
std::u16string WindowText(HWND h);
// A string of the English library the program loads in this prefix (the system language is English).
std::u16string EnglishString(UINT id);
