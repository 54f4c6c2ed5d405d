// The address book's link object until the device link is joined to the main dialog: Send writes the job
// files the fax graphics driver reads (the cover page when it is chosen, then the info file) and Cancel
// writes the empty info file; the phone-book exchange with the device does nothing yet.
#include "FaxAddressLink.h"

#include "AddrTrace.h"
#include "CoverPage.h"
#include "FaxAddressDlg.h"
#include "FaxAddressGlobals.h"
#include "FaxJobFiles.h"

namespace {

class CJobFilesLink : public IFaxAddressLink {
public:
    void OnSend(CFaxAddressDlg& dlg) override
    {
        TraceLine(u"OnSend", TRACE_ENTER);
        const std::u16string& folder = g_faxAddr.FaxWorkFolder;
        int jobId = JobIdNumber();
        bool cover = false;
        if (dlg.UseCover()) {
            CoverContent content;
            cover = RenderCoverToFile(FaxCoverPath(folder, jobId), g_faxAddr.PaperIndex, g_faxAddr.ResolutionIndex,
                                      content, g_faxAddr.RightToLeftLanguage);
            if (!cover) TraceLine(u"cover page not written: the fax goes without it");
        }
        // A job whose info file could not be written stays open, so the user can try again or cancel.
        if (WriteFaxJobInfoFile(folder, jobId, dlg.RecipientNumbers(), cover))
            dlg.EndDialog(IDOK);
        else
            TraceLine(u"job info file not written");
        TraceLine(u"OnSend", TRACE_LEAVE);
    }

    void OnCancelJob(CFaxAddressDlg&) override
    {
        if (!WriteNullJobInfoFile(g_faxAddr.FaxWorkFolder, JobIdNumber())) TraceLine(u"cancel marker not written");
    }
};

}  // namespace

IFaxAddressLink& FaxAddressLink()
{
    static CJobFilesLink link;
    return link;
}
