// The address book's link object: Send and Cancel write the job files the fax graphics driver reads, the
// cover defaults come from and go back to "phonebook.dat", and the phone book is read from and written to
// the device over the device link, shown to the user through the main dialog.
#include <winsock2.h>
#include "FaxAddressLink.h"

#include "AddrTrace.h"
#include "CoverDefaults.h"
#include "CoverPage.h"
#include "CoverSetDlg.h"
#include "DeviceLink.h"
#include "FaxAddressDlg.h"
#include "FaxAddressGlobals.h"
#include "FaxJobFiles.h"
#include "MsgTipDlg.h"
#include "PhoneBookTransfer.h"
#include "QoWide.h"
#include <algorithm>
#include <memory>

namespace {

class CDialogTransferView;

// The progress box of a transfer. An outcome that came before the box was up is shown as soon as it is.
class CTransferProgressDlg : public CMsgTipDlg {
public:
    CTransferProgressDlg(CDialogTransferView& view, UINT textId, UINT titleId, CWnd* parent)
        : CMsgTipDlg(LoadResString(textId), LoadResString(titleId), FALSE, FALSE, parent), m_view(view)
    {
    }

protected:
    BOOL OnInitDialog() override;

private:
    CDialogTransferView& m_view;
};

// A transfer's view of the main dialog: its buttons, its lists and the progress box.
class CDialogTransferView : public IDeviceTransferView {
public:
    // device: where the link goes, named under the message of a link that could not be opened.
    CDialogTransferView(CFaxAddressDlg& dlg, std::u16string device) : m_dlg(dlg), m_device(std::move(device)) {}

    HWND TransferWindow() override { return m_dlg.m_hWnd; }
    bool Confirm(UINT textId, UINT titleId) override { return ShowTip(textId, titleId, TRUE, &m_dlg) == TIP_OK; }

    void ShowProgress(UINT textId, UINT titleId) override
    {
        CTransferProgressDlg box(*this, textId, titleId, &m_dlg);
        m_box = &box;
        m_queuedText = 0;
        box.DoModal();
        m_box = nullptr;
    }

    bool IsProgressUp() override { return m_box != nullptr; }

    void ShowOutcome(UINT textId, bool success) override
    {
        int outcome = success ? TIP_SUCCESS
                              : (textId == IDS_READ_TIMEOUT || textId == IDS_WRITE_TIMEOUT) ? TIP_TIMEOUT : TIP_FAILURE;
        if (m_box && m_box->m_hWnd) {
            m_box->SetTipResultText(OutcomeText(textId), outcome);
        } else {
            m_queuedText = textId;
            m_queuedOutcome = outcome;
        }
    }

    // The box is up: shows an outcome that arrived while it was being created.
    void ShowQueuedOutcome()
    {
        if (m_box && m_queuedText) {
            m_box->SetTipResultText(OutcomeText(m_queuedText), m_queuedOutcome);
            m_queuedText = 0;
        }
    }

    void OnTransferStarted() override { m_dlg.DisableTransferButtons(); }
    void OnTransferEnded() override { m_dlg.EnableAfterTransfer(); }

    void OnPhoneBookLoaded() override
    {
        // The device's book replaces the shown one whole: every row again, no search filter, phone-book order.
        m_dlg.FillGroupFilterList();
        m_dlg.RefreshPhoneBookList();
        m_dlg.UpdatePhoneBookButtons();
    }

    bool IsLoaded() override { return m_dlg.PhoneBookLoaded(); }
    void SetLoaded() override { m_dlg.SetPhoneBookLoaded(true); }
    void SetModified(bool modified) override
    {
        m_dlg.SetPhoneBookModified(modified);
        m_dlg.UpdateWriteButton();
    }

private:
    // "The device is not connected" and a transfer that timed out say, on a line of their own, which device
    // was tried.
    std::u16string OutcomeText(UINT textId) const
    {
        std::u16string text = LoadResString(textId);
        if ((textId == IDS_READ_NO_DEVICE || textId == IDS_WRITE_NO_DEVICE || textId == IDS_READ_TIMEOUT ||
             textId == IDS_WRITE_TIMEOUT) &&
            !m_device.empty())
            text += u"\n" + m_device;
        return text;
    }

    CFaxAddressDlg& m_dlg;
    std::u16string m_device;
    CTransferProgressDlg* m_box = nullptr;
    UINT m_queuedText = 0;
    int m_queuedOutcome = TIP_FAILURE;
};

BOOL CTransferProgressDlg::OnInitDialog()
{
    BOOL result = CMsgTipDlg::OnInitDialog();
    m_view.ShowQueuedOutcome();
    return result;
}

class CAddressBookLink : public IFaxAddressLink {
public:
    void LoadCoverDefaults(CFaxAddressDlg&) override { ::LoadCoverDefaults(g_faxAddr.FaxWorkFolder, g_coverSettings); }

    void SaveCoverDefaults(CFaxAddressDlg& dlg) override
    {
        if (!::SaveCoverDefaults(g_faxAddr.FaxWorkFolder, g_coverSettings))
            ShowTip(IDS_SAVE_DEFAULTS_FAILED, IDS_SEND_FAX, FALSE, &dlg);
    }

    void StartDeviceLink(CFaxAddressDlg& dlg) override
    {
        CDeviceLink::Target target;
        target.usb = g_faxAddr.LinkType == LINK_USB;
        target.host = g_faxAddr.PortText;
        target.printerName = g_faxAddr.PrinterName;
        m_link = std::make_unique<CDeviceLink>();
        if (!m_link->Start(dlg.m_hWnd, target)) TraceLine(u"Device link threads not started");
        m_view = std::make_unique<CDialogTransferView>(
            dlg, target.usb ? u"USB (" + target.printerName + u")" : target.host + u":" + qo::Widen(DEVICE_TCP_PORT));
        m_transfer = std::make_unique<CPhoneBookTransfer>(*m_link, g_phoneBook, *m_view);
    }

    void StopDeviceLink(CFaxAddressDlg&) override
    {
        m_transfer.reset();
        m_view.reset();
        if (!m_link) return;
        // Pending device I/O is cancelled, so the threads end at once even inside a blocked read.
        m_link->Stop();
        if (m_link->ThreadsRunning()) (void)m_link.release();  // a thread still uses it; the process ends soon
        else m_link.reset();
    }

    void OnReadPhoneBook(CFaxAddressDlg&) override
    {
        if (m_transfer) m_transfer->OnReadButton();
    }

    void OnWritePhoneBook(CFaxAddressDlg&) override
    {
        if (m_transfer) m_transfer->OnWriteButton();
    }

    LRESULT OnDeviceMessage(CFaxAddressDlg&, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (!m_transfer) return 0;
        switch (message) {
        case WM_DEVICE_REPLY: m_transfer->OnDeviceReply(wParam, lParam); break;
        case WM_DEVICE_SOCKET: m_transfer->OnSocketMessage(wParam, lParam); break;
        case WM_DEVICE_LINKFAILED: m_transfer->OnLinkFailed(wParam, lParam); break;
        }
        return 0;
    }

    void OnUsbReadArm(CFaxAddressDlg&) override
    {
        if (m_link) m_link->ArmUsbRead();
    }

    void OnTransferTimer(CFaxAddressDlg&, UINT_PTR id) override
    {
        if (m_transfer) m_transfer->OnTimer(id);
    }

    void OnSend(CFaxAddressDlg& dlg) override
    {
        TraceLine(u"发送传真", TRACE_ENTER);
        const std::u16string& folder = g_faxAddr.FaxWorkFolder;
        int jobId = JobIdNumber();
        std::vector<std::u16string> numbers = dlg.RecipientNumbers();
        if (numbers.empty() && !dlg.FaxNumberText().empty()) numbers.push_back(dlg.FaxNumberText());
        bool cover = dlg.UseCover();
        // A job whose files could not all be written stays open, so the user can try again or cancel. Without
        // the work folder nothing is written at all: the files would land in whatever folder is current.
        auto writeCover = [&] {
            return RenderCoverToFile(FaxCoverPath(folder, jobId), g_faxAddr.PaperIndex, g_faxAddr.ResolutionIndex,
                                     CoverContentOf(g_coverSettings, g_faxAddr.LanguageName),
                                     g_faxAddr.RightToLeftLanguage);
        };
        const char16_t* failure = nullptr;
        if (folder.empty())
            failure = u"no work folder: job files not written";
        else if (cover && !writeCover())
            failure = u"cover page not written";
        else if (!WriteFaxJobInfoFile(folder, jobId, numbers, cover))
            failure = u"job info file not written";
        if (!failure) {
            int count = static_cast<int>(std::min<size_t>(numbers.size(), FAXINFO_MAX_NUMBERS));
            TraceLine(qo::Format(cover ? L"有封面；传真号码个数 = %d" : L"无封面；传真号码个数 = %d", count));
            TraceLine(u"OnOK：0");
            TraceLine(u"发送传真", TRACE_LEAVE);
            dlg.EndDialog(IDOK);
            return;
        }
        TraceLine(failure);
        TraceLine(u"发送传真", TRACE_LEAVE);
        ShowTip(IDS_WRITE_FILE_FAILED, IDS_SEND_FAX, FALSE, &dlg);
    }

    // The settings of OK serve this job's cover; "phonebook.dat" keeps them only when they are marked as default.
    void OnCoverSettings(CFaxAddressDlg& dlg) override { RunCoverSettingsDialog(&dlg, g_coverSettings); }

    void OnCancelJob(CFaxAddressDlg&) override
    {
        bool written = WriteNullJobInfoFile(g_faxAddr.FaxWorkFolder, JobIdNumber());
        TraceLine(written ? u"WriteNullFileToUI: TRUE" : u"WriteNullFileToUI: FALSE");
    }

private:
    std::unique_ptr<CDeviceLink> m_link;
    std::unique_ptr<CDialogTransferView> m_view;
    std::unique_ptr<CPhoneBookTransfer> m_transfer;
};

}  // namespace

IFaxAddressLink& FaxAddressLink()
{
    static CAddressBookLink link;
    return link;
}
