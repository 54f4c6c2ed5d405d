// Shows one of the address book's dialogs with a sample phone book, for screenshots:
//   faxaddr_showdialogs compact|full|entry|group
// The dialog stays up until it is closed.
#include "EntryDialogs.h"
#include "FaxAddressDlg.h"
#include "FaxAddressGlobals.h"
#include "FaxAddressRes.h"
#include "QoWide.h"
#include <cstring>

namespace {

// The main dialog with the sample phone book already read from the device.
class CSampleDlg : public CFaxAddressDlg {
public:
    explicit CSampleDlg(const char* what) : m_what(what) {}

protected:
    BOOL OnInitDialog() override
    {
        BOOL r = CFaxAddressDlg::OnInitDialog();
        // Kills the TIMER_TOPMOST timer right after the base setup, so that timer does not run
        // while the dialog is up for a screenshot.
        KillTimer(TIMER_TOPMOST);
        // Marks the phone book as loaded so the group filter, the list and the buttons fill from
        // g_phoneBook as if it had been read from the device; Sample must have filled it before
        // DoModal.
        SetPhoneBookLoaded(true);
        FillGroupFilterList();
        RefreshPhoneBookList();
        UpdatePhoneBookButtons();
        // dup and full only receive AddRecipient's outputs, and their values are not used here.
        bool dup = true, full = true;
        AddRecipient(u"Alice Chen", u"+86-10-5550-1001", &dup, &full);
        // A second recipient with an empty name and only a number.
        AddRecipient(u"", u"8008", &dup, &full);
        // Every mode except "compact" opens the phone-book pane, including an unknown argument.
        if (std::strcmp(m_what, "compact") != 0)
            TogglePhoneBookPane();
        // The nested dialog is opened through a posted WM_APP, so it appears only once the main
        // dialog's modal loop runs and the main dialog is already on screen behind it.
        if (std::strcmp(m_what, "entry") == 0 || std::strcmp(m_what, "group") == 0)
            PostMessage(WM_APP);
        return r;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP) {
            if (std::strcmp(m_what, "entry") == 0) {
                CAddItemDlg dlg(this, true);
                dlg.m_number = u"2";
                dlg.m_name = u"Bob Li";
                dlg.m_fax = u"010-5550-2002";
                dlg.DoModal();
            } else {
                // Only "entry" and "group" post WM_APP, so this branch is the group-name dialog.
                CGroupNameSetDlg dlg(this, true, u"Sales");
                dlg.DoModal();
            }
            return 0;
        }
        return CFaxAddressDlg::WindowProc(message, wParam, lParam);
    }

private:
    const char* m_what;
};

void Sample()
{
    const char16_t* names[] = {u"Alice Chen", u"Bob Li", u"Carol Wang", u"David Zhang", u"Eve Liu"};
    const char16_t* faxes[] = {u"+86-10-5550-1001", u"010-5550-2002", u"021-5550-3003", u"8008", u"0755-5550-5005"};
    for (int i = 0; i < 5; ++i)
        g_phoneBook.AddPhoneEntry(i + 1, names[i], faxes[i], u"未分组");
    g_phoneBook.CreateGroup(u"Sales");
    g_phoneBook.CreateGroup(u"Support");
    bool full = true;
    for (int n : {1, 2, 4})
        g_phoneBook.SetGroupMembership(u"Sales", n, true, &full);
    g_phoneBook.SetGroupMembership(u"Support", 2, true, &full);
}

}  // namespace

int main(int argc, char** argv)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), 0xFF};
    InitCommonControlsEx(&icc);
    Sample();
    CSampleDlg dlg(argc > 1 ? argv[1] : "full");
    dlg.DoModal();
    return 0;
}
