// The cover page settings dialog and its preview in this process: the dialog is driven through its
// controls' messages, the preview is asked to print itself and compared with the cover file the renderer
// writes for the same settings.
#include "qotest.h"
#include "CoverDefaults.h"
#include "CoverPage.h"
#include "CoverSetDlg.h"
#include "DialogDriver.h"
#include "FaxAddressGlobals.h"
#include "FaxAddressRes.h"
#include "FaxJobFiles.h"
#include "QoWide.h"
#include "TestSupport.h"
#include <commctrl.h>
#include <fstream>
#include <iterator>

namespace {

SYSTEMTIME Day(int year, int month, int day)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    return t;
}

void SetText(HWND dialog, int id, const char16_t* text)
{
    SetWindowTextW(GetDlgItem(dialog, id), qo::W(text));  // the edit notifies EN_CHANGE
}

void Choose(HWND dialog, int comboId, int row)
{
    HWND combo = GetDlgItem(dialog, comboId);
    SendMessageW(combo, CB_SETCURSEL, row, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

void ChooseDate(HWND dialog, const SYSTEMTIME& date)
{
    HWND picker = GetDlgItem(dialog, IDC_COVER_DATE);
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
    NMDATETIMECHANGE change{};
    change.nmhdr = {picker, IDC_COVER_DATE, DTN_DATETIMECHANGE};
    change.dwFlags = GDT_VALID;
    change.st = date;
    SendMessageW(dialog, WM_NOTIFY, IDC_COVER_DATE, reinterpret_cast<LPARAM>(&change));
}

int Selected(HWND dialog, int comboId)
{
    return static_cast<int>(SendMessageW(GetDlgItem(dialog, comboId), CB_GETCURSEL, 0, 0));
}

std::vector<uint8_t> ReadAll(const std::u16string& path)
{
    std::ifstream f(qotest::UnixPath(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The cover file the renderer writes for content.
std::vector<uint8_t> RenderedPage(const CoverContent& content)
{
    std::u16string folder;
    GetFaxWorkFolder(folder);
    std::u16string path = folder + u"coverdlg-testCover";
    if (!RenderCoverToFile(path, g_faxAddr.PaperIndex, g_faxAddr.ResolutionIndex, content, false))
        return {};
    std::vector<uint8_t> page = ReadAll(path);
    DeleteFileW(qo::W(path));
    return page;
}

// What the preview window shows, one byte per pixel: 1 ink (dark), 0 paper.
std::vector<uint8_t> PrintPreview(CPreviewStatic& preview)
{
    SIZE view = preview.ViewSize();
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), view.cx, -view.cy, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    memset(bits, 0x80, static_cast<size_t>(view.cx) * view.cy * 4);  // neither ink nor paper
    preview.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    std::vector<uint8_t> ink(static_cast<size_t>(view.cx) * view.cy);
    const uint32_t* px = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < ink.size(); ++i)
        ink[i] = (px[i] & 0xFF) < 0x80 ? 1 : 0;
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return ink;
}

// Compares the preview with the page: a preview pixel (x, y) at zoomed size Z and pan P shows the page
// area [(x + P) * W / Z, (x + 1 + P) * W / Z) (and the same for y). Every ink pixel of either side must
// have ink within one preview pixel on the other side. Answers the number of pixels that do not.
int Mismatches(const std::vector<uint8_t>& previewInk, CPreviewStatic& preview, const std::vector<uint8_t>& page,
               std::string* where)
{
    SIZE view = preview.ViewSize(), zoom = preview.ZoomedSize();
    POINT pan = preview.Pan();
    int pw = preview.PageWidth(), ph = preview.PageHeight();
    // The page shrunk the way the preview shrinks it: a pixel is ink when its page area has any ink. One
    // pixel more on every side, so that a pixel at the view's edge is compared with its neighbours too.
    int ew = view.cx + 2, eh = view.cy + 2;
    std::vector<uint8_t> expected(static_cast<size_t>(ew) * eh, 0);
    for (int y = -1; y <= view.cy; ++y) {
        int y0 = static_cast<int>(static_cast<long long>(y + pan.y) * ph / zoom.cy);
        int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + pan.y + 1) * ph / zoom.cy));
        for (int x = -1; x <= view.cx; ++x) {
            int x0 = static_cast<int>(static_cast<long long>(x + pan.x) * pw / zoom.cx);
            int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + pan.x + 1) * pw / zoom.cx));
            bool any = false;
            for (int sy = std::max(y0, 0); sy < y1 && sy < ph && !any; ++sy)
                for (int sx = std::max(x0, 0); sx < x1 && sx < pw && !any; ++sx)
                    any = page[static_cast<size_t>(sy) * pw + sx] == 0;
            expected[static_cast<size_t>(y + 1) * ew + x + 1] = any;
        }
    }
    auto expectedAt = [&](int x, int y) { return expected[static_cast<size_t>(y + 1) * ew + x + 1] != 0; };
    auto previewAt = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < view.cx && y < view.cy && previewInk[static_cast<size_t>(y) * view.cx + x];
    };
    auto inkNear = [&](auto at, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (at(x + dx, y + dy))
                    return true;
        return false;
    };
    int bad = 0;
    for (int y = 0; y < view.cy; ++y)
        for (int x = 0; x < view.cx; ++x) {
            if ((previewAt(x, y) && !inkNear(expectedAt, x, y)) || (expectedAt(x, y) && !inkNear(previewAt, x, y))) {
                if (bad++ == 0 && where)
                    *where = "first at " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    return bad;
}

int InkCount(const std::vector<uint8_t>& ink)
{
    int n = 0;
    for (uint8_t v : ink)
        n += v;
    return n;
}

class CoverDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_faxAddr.PaperIndex = 0;
        g_faxAddr.ResolutionIndex = 1;
        g_faxAddr.LanguageName = u"English";
    }
    void TearDown() override { g_faxAddr.LanguageName.clear(); }
};

}  // namespace

TEST_F(CoverDialogTest, OkStoresWhatWasChosenAndCancelChangesNothing)
{
    CoverSettings settings;
    settings.recipient = u"Old recipient";
    settings.date = Day(2024, 12, 24);
    DialogDriver driver{IDC_TIP_TEXT, IDC_TIP_OK};
    driver.Then([](HWND dlg) {
        SetText(dlg, IDC_COVER_RECIPIENT, u"Zhang Wei, Purchasing");
        SetText(dlg, IDC_COVER_SENDER, u"Quorel Cedar Office");
        SetText(dlg, IDC_COVER_SUBJECT, u"报价单");  // stays UTF-16 in memory whatever the code page
        SetText(dlg, IDC_COVER_REMARKS, u"Two pages follow.\r\nPlease call back.");
        Choose(dlg, IDC_COVER_STYLE, 2);      // business
        Choose(dlg, IDC_COVER_LANGUAGE, 11);  // Arabic
        ChooseDate(dlg, Day(2025, 3, 3));
        SendMessageW(GetDlgItem(dlg, IDC_COVER_SAVE_DEFAULT), BM_CLICK, 0, 0);
        PostClick(dlg, IDOK);
    });
    ASSERT_TRUE(RunCoverSettingsDialog(nullptr, settings));
    EXPECT_EQ(settings.recipient, u"Zhang Wei, Purchasing");
    EXPECT_EQ(settings.sender, u"Quorel Cedar Office");
    EXPECT_EQ(settings.subject, u"报价单");
    EXPECT_EQ(settings.remarks, u"Two pages follow.\r\nPlease call back.");
    EXPECT_EQ(settings.style, COVER_STYLE_BUSINESS);
    EXPECT_EQ(settings.language, COVER_LANGUAGE_ARABIC);
    EXPECT_EQ(settings.date.wYear, 2025);
    EXPECT_EQ(settings.date.wMonth, 3);
    EXPECT_EQ(settings.date.wDay, 3);
    EXPECT_TRUE(settings.saveAsDefault);

    // The job's cover is drawn from what OK stored: Arabic captions, business layout, the date as Arabic
    // covers write it.
    CoverContent content = CoverContentOf(settings, u"English");
    EXPECT_EQ(content.date, u"03/03/2025");
    CoverContent expected;
    expected.style = COVER_STYLE_BUSINESS;
    expected.language = COVER_LANGUAGE_ARABIC;
    expected.recipient = u"Zhang Wei, Purchasing";
    expected.sender = u"Quorel Cedar Office";
    expected.subject = u"报价单";
    expected.remarks = u"Two pages follow.\r\nPlease call back.";
    expected.date = u"03/03/2025";
    std::vector<uint8_t> page = RenderedPage(content);
    ASSERT_FALSE(page.empty());
    EXPECT_TRUE(page == RenderedPage(expected));

    // Cancel after changing everything leaves the settings as they were.
    CoverSettings before = settings;
    driver.Then([](HWND dlg) {
        SetText(dlg, IDC_COVER_RECIPIENT, u"Someone else");
        SetText(dlg, IDC_COVER_REMARKS, u"");
        Choose(dlg, IDC_COVER_STYLE, 1);
        Choose(dlg, IDC_COVER_LANGUAGE, 0);
        ChooseDate(dlg, Day(2030, 1, 1));
        SendMessageW(GetDlgItem(dlg, IDC_COVER_SAVE_DEFAULT), BM_CLICK, 0, 0);
        PostClick(dlg, IDCANCEL);
    });
    EXPECT_FALSE(RunCoverSettingsDialog(nullptr, settings));
    EXPECT_EQ(settings.recipient, before.recipient);
    EXPECT_EQ(settings.remarks, before.remarks);
    EXPECT_EQ(settings.style, before.style);
    EXPECT_EQ(settings.language, before.language);
    EXPECT_EQ(settings.date.wYear, 2025);
    EXPECT_TRUE(settings.saveAsDefault);
}

TEST_F(CoverDialogTest, OpensOnTheSettingsAndTheDefaults)
{
    struct Case {
        const char* what;
        int style, language;
        const char16_t* uiLanguage;
        int wantStyleRow, wantLanguageRow, wantLanguage;
        bool remarksEnabled;
    };
    const Case cases[] = {
        {"nothing chosen: standard, the interface language", 0, 0, u"German", 0, 2, 3, true},
        {"simple style disables the remarks on opening", 15, 12, u"English", 1, 10, 12, false},
        {"business in Polish", 16, 11, u"English", 2, 9, 11, true},
        {"a Japanese interface shows row 0 and keeps 10", 0, 0, u"Japanese", 0, 0, 10, true},
    };
    for (const Case& c : cases) {
        g_faxAddr.LanguageName = c.uiLanguage;
        CoverSettings settings;
        settings.style = c.style;
        settings.language = c.language;
        settings.recipient = u"R";
        CCoverSetDlg dlg(settings);
        ASSERT_TRUE(dlg.Create(IDD_COVERSET)) << c.what;
        EXPECT_EQ(Selected(dlg.m_hWnd, IDC_COVER_STYLE), c.wantStyleRow) << c.what;
        EXPECT_EQ(Selected(dlg.m_hWnd, IDC_COVER_LANGUAGE), c.wantLanguageRow) << c.what;
        EXPECT_EQ(dlg.Preview().m_content.language, c.wantLanguage) << c.what;
        EXPECT_EQ(dlg.Preview().m_content.recipient, u"R") << c.what;
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_COVER_REMARKS)) != FALSE, c.remarksEnabled) << c.what;
        // OK without touching anything keeps the language the dialog opened with.
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_EQ(settings.language, c.wantLanguage) << c.what;
        EXPECT_EQ(settings.style, c.style ? c.style : COVER_STYLE_STANDARD) << c.what;
        dlg.DestroyWindow();
    }
}

TEST_F(CoverDialogTest, StyleAndLanguageChangesReachThePreviewAtOnce)
{
    CoverSettings settings;
    settings.date = Day(2025, 3, 3);
    CCoverSetDlg dlg(settings);
    ASSERT_TRUE(dlg.Create(IDD_COVERSET));
    HWND h = dlg.m_hWnd;
    struct Case {
        int row;
        const char16_t* date;
    };
    const Case dates[] = {{2, u"03.03.2025"}, {4, u"03/03/2025"}, {0, u"2025/03/03"}, {11, u"03/03/2025"}};
    for (const Case& c : dates) {
        Choose(h, IDC_COVER_LANGUAGE, c.row);
        EXPECT_EQ(dlg.Preview().m_content.language, g_coverLanguages[c.row].number);
        EXPECT_EQ(dlg.Preview().m_content.date, c.date) << c.row;
    }
    ChooseDate(h, Day(2025, 3, 14));
    EXPECT_EQ(dlg.Preview().m_content.date, u"14/03/2025");

    Choose(h, IDC_COVER_STYLE, 1);
    EXPECT_EQ(dlg.Preview().m_content.style, COVER_STYLE_SIMPLE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, IDC_COVER_REMARKS)));
    Choose(h, IDC_COVER_STYLE, 2);
    EXPECT_EQ(dlg.Preview().m_content.style, COVER_STYLE_BUSINESS);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, IDC_COVER_REMARKS)));
    SetText(h, IDC_COVER_SUBJECT, u"Angebot");
    EXPECT_EQ(dlg.Preview().m_content.subject, u"Angebot");

    // The edits take at most 128 and 750 characters.
    EXPECT_EQ(SendMessageW(GetDlgItem(h, IDC_COVER_RECIPIENT), EM_GETLIMITTEXT, 0, 0), 128);
    EXPECT_EQ(SendMessageW(GetDlgItem(h, IDC_COVER_REMARKS), EM_GETLIMITTEXT, 0, 0), 750);
    dlg.DestroyWindow();
}

TEST_F(CoverDialogTest, PreviewShowsTheRenderedPageFittedZoomedAndPanned)
{
    struct Case {
        const char* what;
        int styleRow, languageRow;
    };
    const Case cases[] = {
        {"English standard", 0, 4},
        {"Arabic business, mirrored", 2, 11},
        {"Chinese simple", 1, 0},
    };
    for (const Case& c : cases) {
        CoverSettings settings;
        settings.date = Day(2025, 3, 3);
        settings.recipient = u"Zhang Wei, Purchasing";
        settings.sender = u"Quorel Cedar Office";
        settings.subject = u"Quarterly figures";
        settings.remarks = u"Please find the figures attached.";
        CCoverSetDlg dlg(settings);
        ASSERT_TRUE(dlg.Create(IDD_COVERSET)) << c.what;
        Choose(dlg.m_hWnd, IDC_COVER_STYLE, c.styleRow);
        Choose(dlg.m_hWnd, IDC_COVER_LANGUAGE, c.languageRow);
        CPreviewStatic& preview = dlg.Preview();
        std::vector<uint8_t> page = RenderedPage(preview.m_content);
        ASSERT_EQ(page.size(), static_cast<size_t>(preview.PageWidth()) * preview.PageHeight()) << c.what;

        // Fitted into the frame at the paper's proportions.
        SIZE view = preview.ViewSize();
        ASSERT_GT(view.cx, 100) << c.what;
        EXPECT_NEAR(view.cy, view.cx * 1.4142857, 2.0) << c.what;
        std::string where;
        std::vector<uint8_t> ink = PrintPreview(preview);
        EXPECT_GT(InkCount(ink), 100) << c.what;
        EXPECT_EQ(Mismatches(ink, preview, page, &where), 0) << c.what << " fitted, " << where;

        // Three wheel steps in, then a drag up and to the left shows a part further right and down.
        HWND pw = preview.m_hWnd;
        for (int i = 0; i < 3; ++i)
            SendMessageW(pw, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
        EXPECT_EQ(preview.ZoomedSize().cx, view.cx + 300) << c.what;
        SendMessageW(pw, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 200));
        SendMessageW(pw, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 120));
        SendMessageW(pw, WM_LBUTTONUP, 0, MAKELPARAM(150, 120));
        EXPECT_EQ(preview.Pan().x, 50) << c.what;
        EXPECT_EQ(preview.Pan().y, 80) << c.what;
        ink = PrintPreview(preview);
        EXPECT_EQ(Mismatches(ink, preview, page, &where), 0) << c.what << " zoomed, " << where;

        // A drag past the edge stops at it; moving without the button pressed pans nothing.
        SendMessageW(pw, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        SendMessageW(pw, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-2000, -2000));
        SendMessageW(pw, WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
        EXPECT_EQ(preview.Pan().x, 300) << c.what;
        EXPECT_EQ(preview.Pan().y, 300) << c.what;
        SendMessageW(pw, WM_MOUSEMOVE, 0, MAKELPARAM(500, 500));
        EXPECT_EQ(preview.Pan().x, 300) << c.what;

        // Zooming back out returns exactly to the fitted size, with the view inside the page.
        for (int i = 0; i < 5; ++i)
            SendMessageW(pw, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
        EXPECT_EQ(preview.ZoomedSize().cx, view.cx) << c.what;
        EXPECT_EQ(preview.ZoomedSize().cy, view.cy) << c.what;
        EXPECT_EQ(preview.Pan().x, 0) << c.what;
        EXPECT_EQ(preview.Pan().y, 0) << c.what;
        dlg.DestroyWindow();
    }
}

TEST_F(CoverDialogTest, LayoutFollowsTheWindowSize)
{
    CoverSettings settings;
    CCoverSetDlg dlg(settings);
    ASSERT_TRUE(dlg.Create(IDD_COVERSET));
    // The window cannot be made smaller than 840 x 520.
    MINMAXINFO limits{};
    dlg.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 840);
    EXPECT_EQ(limits.ptMinTrackSize.y, 520);

    // A client area of 1000 x 700: the right column moves by 160, the preview frame grows by 205.
    dlg.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(1000, 700));
    auto rectOf = [&](int id) {
        RECT r;
        GetWindowRect(GetDlgItem(dlg.m_hWnd, id), &r);
        MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    RECT frame = rectOf(IDC_COVER_PREVIEW_FRAME);
    EXPECT_EQ(frame.left, 21);
    EXPECT_EQ(frame.right - frame.left, 160 + 371);
    EXPECT_EQ(frame.bottom - frame.top, 205 + 460);
    EXPECT_EQ(rectOf(IDOK).left, 160 + 607);
    EXPECT_EQ(rectOf(IDOK).top, 205 + 449);
    EXPECT_EQ(rectOf(IDC_COVER_REMARKS).bottom - rectOf(IDC_COVER_REMARKS).top, 205 + 141);
    // The preview sits in the frame: full frame height less 40, centred across.
    RECT preview;
    GetWindowRect(dlg.Preview().m_hWnd, &preview);
    MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&preview), 2);
    EXPECT_EQ(preview.top, frame.top + 20);
    EXPECT_EQ(preview.bottom - preview.top, 665 - 40);
    EXPECT_EQ(preview.right - preview.left, static_cast<int>(625 * 0.7070707));
    EXPECT_EQ(preview.left - frame.left, (531 - (preview.right - preview.left)) / 2);
    dlg.DestroyWindow();
}
