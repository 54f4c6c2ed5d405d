// A property page of the PCL6 library in this process: the page made from the installed template on a
// context of the driver's defaults, inside a stand-in of the property sheet that counts PSM_CHANGED and
// PSM_UNCHANGED, and driven through its own messages. Help requests go to the recording stand-in of HTML Help (helprec/) that the
// page tests link ahead of Wine's.
#pragma once
#include "ContextTestSupport.h"
#include "Pcl6TestSupport.h"

#include "DriverUiContext.h"
#include "PageObjects.h"

#include <commctrl.h>
#include <ddk/compstui.h>
#include <cstdlib>
#include <memory>
#include <prsht.h>
#include <string>
#include <vector>

extern "C" int WINAPI HelpRecEvents(WCHAR* buffer, int cch);

namespace pcl6test {

// The topics of the help requests since the last call, in order (each line "help FILE 15 TOPIC").
inline std::vector<int> HelpTopicsAsked()
{
    WCHAR buffer[4096] = {};
    HelpRecEvents(buffer, 4096);
    std::vector<int> topics;
    const std::string events = qo::Narrow(qo::U16(buffer));
    for (size_t at = 0; (at = events.find(" 15 ", at)) != std::string::npos; at += 4)
        topics.push_back(atoi(events.c_str() + at + 4));
    return topics;
}

// The common property sheet's callback of the test context: counts the OK results the commit hands it.
struct SheetResults {
    static LONG_PTR CALLBACK Callback(HANDLE, UINT function, LPARAM, LPARAM result)
    {
        if (function == CPSFUNC_SET_RESULT && result == CPSUI_OK)
            ++committed;
        return 1;
    }

    static inline int committed = 0;
};

// The page on a test context: the driver's defaults, the installed libraries and the recording callback of
// the sheet.
class PageTest : public ::testing::Test, protected StandInSheet {
protected:
    void SetUp() override
    {
        InitCommonControls();
        ctx = NewContext();
        ctx->pfnComPropSheet = reinterpret_cast<void*>(&SheetResults::Callback);
        SheetResults::committed = 0;
        ctx->resourceLibrary = LoadLibraryW(qo::W(StageFile("qorowanPCL6UIenus.dll")));
        ctx->imageLibrary = LoadLibraryW(qo::W(StageFile("qorowanPCL6UIResBmp.dll")));
        ASSERT_NE(ctx->resourceLibrary, nullptr);
        ASSERT_NE(ctx->imageLibrary, nullptr);
        ctx->publicPart->dmPaperSize = 9;
        changed = unchanged = 0;
    }
    void TearDown() override
    {
        Close();
        ReleasePageObjects(ctx.get());
    }

    // Creates the page and, unless told otherwise, activates it as the sheet does when the page is shown.
    void OpenPage(int templateId, DLGPROC proc, bool activate = true)
    {
        page = OpenStandInPage(ctx->resourceLibrary, templateId, proc, ctx.get(), StandInSheet::Proc, &sheet);
        ASSERT_NE(page, nullptr);
        if (activate)
            Notify(PSN_SETACTIVE);
        changed = unchanged = 0;
    }
    void Close() { CloseStandInPage(&page, &sheet); }
    LRESULT Notify(UINT code)
    {
        NMHDR header = {sheet, 0, code};
        SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        return GetWindowLongPtrW(page, DWLP_MSGRESULT);
    }
    void Choose(int combo, int index)
    {
        SendDlgItemMessageW(page, combo, CB_SETCURSEL, index, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, combo)));
    }
    void Click(int button) { SendDlgItemMessageW(page, button, BM_CLICK, 0, 0); }
    int Selected(int combo) { return static_cast<int>(SendDlgItemMessageW(page, combo, CB_GETCURSEL, 0, 0)); }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(page, id)); }
    bool Checked(int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
    std::u16string Text(int id)
    {
        WCHAR text[256] = {};
        GetDlgItemTextW(page, id, text, 256);
        return qo::U16(text);
    }
    std::u16string String(UINT id)
    {
        WCHAR text[1024] = {};
        LoadStringW(ctx->resourceLibrary, id, text, 1024);
        return qo::U16(text);
    }
    PrivateDevmode& Priv() { return *ctx->privatePart; }
    DEVMODEW& Pub() { return *ctx->publicPart; }

    std::unique_ptr<DriverUiContext> ctx;
    HWND sheet = nullptr, page = nullptr;
};

}  // namespace pcl6test
