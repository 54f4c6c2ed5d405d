// The picture button, the printer list with links and the hyperlink label in a real dialog, driven through
// the messages the system sends them. The bitmaps come from the English status library of the stage.
#include "qotest.h"
#include "ControlsTestRes.h"
#include "GifTestData.h"
#include "HyperlinkStatic.h"
#include "ListCtrlLink.h"
#include "PictureButton.h"
#include "QoWide.h"
#include "StatusRes.h"

#include <cstdlib>
#include <vector>

namespace {

// Every target handed to RecordOpen, in call order; it is global across tests, so the hyperlink
// test clears it first.
std::vector<std::u16string> g_opened;
// Installed with SetOpener so that activating the link records its target here.
void RecordOpen(LPCWSTR target) { g_opened.push_back(qo::U16(target)); }

// Modeless dialog built from IDD_CONTROLS; DoDataExchange binds the four members to their controls
// by ID, and each WM_LINK_CLICKED appends its wParam to linkClicks so the tests can see which link
// fired.
class LinkDialog : public CDialog {
public:
    LinkDialog() : CDialog(IDD_CONTROLS) {}
    CPictureButton button;
    CPictureButton other;
    CListCtrlLink list;
    CHyperlinkStatic link;
    std::vector<WPARAM> linkClicks;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_BUTTON, button);
        DDX_Control(dx, IDC_OTHER, other);
        DDX_Control(dx, IDC_LIST, list);
        DDX_Control(dx, IDC_LINK, link);
    }
    // The list test expects 0 here after activating the link of item 0.
    LRESULT OnLinkClicked(WPARAM wParam, LPARAM)
    {
        linkClicks.push_back(wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(LinkDialog, CDialog)
    ON_MESSAGE(WM_LINK_CLICKED, &LinkDialog::OnLinkClicked)
END_MESSAGE_MAP()

class ButtonListLinkTest : public ::testing::Test {
protected:
    // Common controls are registered before the dialog is created so its list view class exists; a
    // failed ASSERT here ends the test before its body runs.
    void SetUp() override
    {
        INITCOMMONCONTROLSEX icc = { sizeof(icc), ICC_WIN95_CLASSES };
        InitCommonControlsEx(&icc);
        m_strings = LoadLibraryW(qo::W(giftest::StagePath("qocedarsmenus.dll")));
        ASSERT_TRUE(m_strings);
        ASSERT_TRUE(dialog.Create(IDD_CONTROLS));
        dialog.ShowWindow(SW_SHOWNOACTIVATE);
        Pump();
    }
    void TearDown() override
    {
        // The dialog goes before the library is freed; m_strings is null when LoadLibraryW failed.
        dialog.DestroyWindow();
        if (m_strings)
            FreeLibrary(m_strings);
    }
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // RDW_UPDATENOW paints synchronously, so the drawn bitmap can be checked right after the call.
    static void Repaint(CWnd& wnd) { ::RedrawWindow(wnd.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

    HMODULE m_strings = nullptr;
    LinkDialog dialog;
};

// Screen coordinates mapped into the parent's client area, so the comparison does not depend on
// where the dialog sits on screen.
RECT RectInParent(CWnd& wnd)
{
    RECT r;
    wnd.GetWindowRect(&r);
    ::MapWindowPoints(nullptr, ::GetParent(wnd.m_hWnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Heap-allocated for SetItemData; the caller owns it and the list test deletes each one before
// clearing the list. The name is cut to 260 characters.
LinkItemData* NewItem(const char16_t* name, BOOL isLink)
{
    auto* data = new LinkItemData{};
    lstrcpynW(data->printerName, reinterpret_cast<LPCWSTR>(name), 260);
    data->isLink = isLink;
    return data;
}

}  // namespace

TEST_F(ButtonListLinkTest, PictureButtonTakesItsBitmapSizeAndFollowsTheMouse)
{
    // While the scope lasts, the bitmap IDs are loaded from the stage's library.
    qo::afx::ResourceScope scope(m_strings);
    EXPECT_EQ(dialog.button.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    RECT before = RectInParent(dialog.button);
    // SetBitmaps resizes the button to the bitmap, 64 by 20 here, and keeps its top-left corner.
    ASSERT_TRUE(dialog.button.SetBitmaps(IDB_OK_NORMAL, IDB_OK_PRESSED, IDB_OK_HOVER));
    RECT after = RectInParent(dialog.button);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, 64);
    EXPECT_EQ(after.bottom - after.top, 20);

    Repaint(dialog.button);
    EXPECT_EQ(dialog.button.GetDrawnBitmap(), static_cast<UINT>(IDB_OK_NORMAL));
    // The bitmap's corner has the key colour: the dialog shows through; its middle is the button.
    HDC dc = ::GetDC(dialog.button.m_hWnd);
    EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNFACE));
    // (32, 10) is the centre of the 64 by 20 bitmap.
    EXPECT_NE(GetPixel(dc, 32, 10), GetSysColor(COLOR_BTNFACE));
    ::ReleaseDC(dialog.button.m_hWnd, dc);

    const struct {
        UINT message;
        WPARAM wParam;
        UINT shown;
    } steps[] = {
        { WM_MOUSEHOVER, 0, IDB_OK_HOVER },
        { WM_LBUTTONDOWN, MK_LBUTTON, IDB_OK_PRESSED },
        { WM_LBUTTONUP, 0, IDB_OK_HOVER },    // still over it
        { WM_MOUSELEAVE, 0, IDB_OK_NORMAL },  // the "clicked" bitmap, which is the normal one
    };
    // Each step sends its message at client point (5, 5), drains the queue, repaints and checks
    // which bitmap was drawn.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.message);
        dialog.button.SendMessage(step.message, step.wParam, MAKELPARAM(5, 5));
        Pump();
        Repaint(dialog.button);
        EXPECT_EQ(dialog.button.GetDrawnBitmap(), step.shown);
    }
    // Losing focus to the other button brings back the normal bitmap.
    dialog.other.SetFocus();
    Repaint(dialog.button);
    EXPECT_EQ(dialog.button.GetDrawnBitmap(), static_cast<UINT>(IDB_OK_NORMAL));

    // A picture button without bitmaps draws nothing.
    Repaint(dialog.other);
    EXPECT_EQ(dialog.other.GetDrawnBitmap(), 0u);
}

TEST_F(ButtonListLinkTest, OnlyTheNameOfAReachablePrinterIsALink)
{
    CListCtrlLink& list = dialog.list;
    list.InsertColumn(0, L"Printer", LVCFMT_LEFT, 150);
    list.InsertColumn(1, L"Status", LVCFMT_LEFT, 170);
    list.InsertColumn(2, L"Port", LVCFMT_LEFT, 40);
    const char16_t* names[] = { u"Cedar PCL6", u"Cedar Office" };
    for (int i = 0; i < 2; ++i) {
        list.InsertItem(i, reinterpret_cast<LPCWSTR>(names[i]));
        list.SetItemText(i, 1, L"Ready");
        list.SetItemText(i, 2, L"IP_192.168.100.200");
        list.SetItemData(i, reinterpret_cast<DWORD_PTR>(NewItem(names[i], i == 0)));
    }
    // A negative height asks for a character height of 15 pixels, so a row is expected to be 15 +
    // 4 pixels high.
    HFONT font = CreateFontW(-15, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    list.SetFont(font);
    Pump();
    RECT item0;
    list.GetItemRect(0, &item0, LVIR_BOUNDS);
    EXPECT_EQ(item0.bottom - item0.top, 15 + 4);
    Repaint(list);

    auto* data0 = reinterpret_cast<LinkItemData*>(list.GetItemData(0));
    ASSERT_GT(data0->linkRect.right, data0->linkRect.left + 10);
    // The link must end inside the 150-pixel name column.
    EXPECT_LT(data0->linkRect.right, 150);
    int y = (item0.top + item0.bottom) / 2;
    RECT item1;
    list.GetItemRect(1, &item1, LVIR_BOUNDS);
    int y1 = (item1.top + item1.bottom) / 2;

    // Pressing and releasing 5 pixels inside item 0's link rect sends one WM_LINK_CLICKED with 0.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(data0->linkRect.left + 5, y));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(data0->linkRect.left + 5, y));
    EXPECT_EQ(dialog.linkClicks, (std::vector<WPARAM>{ 0 }));
    // Right of the name, in the same column: no link.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(data0->linkRect.right + 3, y));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(data0->linkRect.right + 3, y));
    // The unreachable printer's name: no link either.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, y1));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, y1));
    EXPECT_EQ(dialog.linkClicks, (std::vector<WPARAM>{ 0 }));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 1);

    // Enter on the focused item activates its link only when it has one.
    MSG key = { list.m_hWnd, WM_KEYDOWN, VK_RETURN, 0 };
    list.PreTranslateMessage(&key);
    EXPECT_EQ(dialog.linkClicks.size(), 1u);
    list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    key.wParam = VK_SPACE;
    list.PreTranslateMessage(&key);
    EXPECT_EQ(dialog.linkClicks, (std::vector<WPARAM>{ 0, 0 }));

    // The test allocated the item data with NewItem, so it frees each one before the items are
    // deleted.
    for (int i = 0; i < list.GetItemCount(); ++i)
        delete reinterpret_cast<LinkItemData*>(list.GetItemData(i));
    list.DeleteAllItems();
    DeleteObject(font);
}

TEST_F(ButtonListLinkTest, HyperlinkOpensItsTargetOnlyFromItsCaption)
{
    g_opened.clear();
    CHyperlinkStatic& link = dialog.link;
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    EXPECT_EQ(link.GetCaption(), u"Open the site");
    link.SetLinkTarget(L"https://support.quorel.example/cedarfx");
    link.SetOpener(&RecordOpen);
    Repaint(link);

    // (3, 3) lies on the caption text and opens the target once.
    link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    link.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(g_opened, (std::vector<std::u16string>{ u"https://support.quorel.example/cedarfx" }));
    RECT r;
    link.GetClientRect(&r);
    // A click near the right edge of the client area, past the caption text, opens nothing more.
    link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right - 3, 3));
    link.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.right - 3, 3));
    EXPECT_EQ(g_opened.size(), 1u);
}
