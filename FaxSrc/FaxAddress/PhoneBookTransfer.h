// Reading the phone book from the device and writing it to the device: the requests, the reply handling,
// the transfer timers and what the user sees. Runs on the dialog's thread; the device link delivers the
// replies there.
#pragma once
#include <windows.h>
#include <vector>
#include "DeviceLink.h"
#include "PhoneBook.h"

#define TIMER_WRITE_TRANSFER 4
#define TIMER_READ_TRANSFER 5

// What a transfer asks of the main dialog.
class IDeviceTransferView {
public:
    virtual ~IDeviceTransferView() = default;
    virtual HWND TransferWindow() = 0;  // owns the transfer timers
    virtual bool Confirm(UINT textId, UINT titleId) = 0;
    // Shows the progress box modally; it returns when the box is closed.
    virtual void ShowProgress(UINT textId, UINT titleId) = 0;
    virtual bool IsProgressUp() = 0;
    virtual void ShowOutcome(UINT textId, bool success) = 0;
    virtual void OnTransferStarted() = 0;      // Read, Write and Send disabled
    virtual void OnTransferEnded() = 0;        // Read, Write and Send enabled by the dialog's rules
    virtual void OnPhoneBookLoaded() = 0;      // lists refreshed, editing controls enabled
    virtual bool IsLoaded() = 0;
    virtual void SetLoaded() = 0;
    virtual void SetModified(bool modified) = 0;
};

class CPhoneBookTransfer {
public:
    CPhoneBookTransfer(CDeviceLink& link, CPhoneBook& book, IDeviceTransferView& view)
        : link_(link), book_(book), view_(view) {}

    void OnReadButton();
    void OnWriteButton();
    void BeginDeviceTransfer(int command);
    // The link's messages and the transfer timers; each returns true when it handled the message.
    void OnDeviceReply(WPARAM wParam, LPARAM lParam);
    void OnLinkFailed(WPARAM wParam, LPARAM lParam);
    void OnSocketMessage(WPARAM wParam, LPARAM lParam);
    bool OnTimer(UINT_PTR id);
    int Pending() const { return pending_; }

    UINT timeoutMs = 20000;

private:
    void EndDeviceTransfer(int command);
    void Fail(int command, UINT readText, UINT writeText);
    void ShowOutcome(UINT textId, bool success);

    CDeviceLink& link_;
    CPhoneBook& book_;
    IDeviceTransferView& view_;
    int pending_ = 0;  // 15 or 16 while a transfer runs; 0 once it ended (late replies are ignored)
    bool haveSpeedDials_ = false;
    std::vector<Tag_PhoneInfo> speedDials_;  // a read's entries, kept until its groups arrived too
};
