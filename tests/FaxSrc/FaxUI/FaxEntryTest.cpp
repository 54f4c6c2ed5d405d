// The staged fax UI library through its exported entry points, as the spooler and the printing
// preferences call them.
#include "FaxUiTestSupport.h"
#include "FaxUIRes.h"
#include "QoPrinterUi.h"
#include "QoWide.h"
#include <commctrl.h>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The whole fax DEVMODE in bytes: DC_SIZE 220 plus DC_EXTRA 4844 equals 5064.
constexpr DWORD kSize = 5064;

// Loads the staged UI library once per test; any export that is missing leaves its pointer null,
// and SetUp checks only the module and printerEvent.
struct FaxUi {
    HMODULE module = nullptr;
    decltype(&DrvConvertDevMode) convert = nullptr;
    decltype(&DrvDeviceCapabilities) capabilities = nullptr;
    decltype(&DrvDevicePropertySheets) deviceSheets = nullptr;
    decltype(&DrvDocumentPropertySheets) documentSheets = nullptr;
    decltype(&DrvPrinterEvent) printerEvent = nullptr;

    FaxUi() {
        // As a print host loads a driver library: its own folder is searched for what it imports.
        module = LoadLibraryExW(qo::W(faxtest::DriverFolder() + u"\\qocedarfaxui.dll"), nullptr,
                                LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!module)
            return;
        // The exports by their ordinals.
        convert = reinterpret_cast<decltype(convert)>(GetProcAddress(module, MAKEINTRESOURCEA(1)));
        capabilities = reinterpret_cast<decltype(capabilities)>(GetProcAddress(module, MAKEINTRESOURCEA(2)));
        deviceSheets = reinterpret_cast<decltype(deviceSheets)>(GetProcAddress(module, MAKEINTRESOURCEA(3)));
        documentSheets = reinterpret_cast<decltype(documentSheets)>(GetProcAddress(module, MAKEINTRESOURCEA(5)));
        printerEvent = reinterpret_cast<decltype(printerEvent)>(GetProcAddress(module, MAKEINTRESOURCEA(6)));
    }
};

// Every control of the page's dialog lies inside the page as the sheet shows it, and the controls are centred
// across it: the margins left and right of them differ by no more than the template's own (7 and 15 units).
void ExpectControlsCentredInPage(HWND dialog) {
    // The page is the dialog's parent, so control rectangles are mapped into the page's client
    // area.
    HWND page = GetParent(dialog);
    RECT pageRect;
    GetClientRect(page, &pageRect);
    RECT controls = {};
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(child, &r);
        // MapWindowPoints with a count of 2 converts both corners of the RECT from screen to page
        // coordinates.
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_GE(r.left, 0) << "control " << GetDlgCtrlID(child);
        EXPECT_LE(r.right, pageRect.right) << "control " << GetDlgCtrlID(child);
        EXPECT_LE(r.bottom, pageRect.bottom) << "control " << GetDlgCtrlID(child);
        UnionRect(&controls, &controls, &r);  // an empty rectangle takes no part
    }
    // MapDialogRect turns 16 horizontal dialog units into pixels of the dialog's font, and that
    // becomes the tolerance below.
    RECT units = {0, 0, 16, 1};
    MapDialogRect(dialog, &units);
    // The left margin is controls.left and the right margin is pageRect.right - controls.right;
    // their difference must stay within the tolerance.
    EXPECT_LE(std::abs((pageRect.right - controls.right) - controls.left), units.right)
        << controls.left << " left, " << pageRect.right - controls.right << " right of " << pageRect.right;
}

class FaxEntryPoints : public ::testing::Test {
protected:
    void SetUp() override {
        printer = faxtest::OpenFaxPrinter();
        ASSERT_NE(printer, nullptr);
        ASSERT_NE(ui.module, nullptr);
        ASSERT_NE(ui.printerEvent, nullptr);
    }
    void TearDown() override {
        if (printer)
            ClosePrinter(printer);
    }
    HANDLE printer = nullptr;
    FaxUi ui;
};

TEST_F(FaxEntryPoints, CapabilityAnswersAndLists) {
    struct Case {
        WORD capability;
        LONG answer;
    } scalars[] = {{DC_FIELDS, 0x12D0F},  {DC_BINS, 0},        {DC_DUPLEX, 0},         {DC_SIZE, 220},
                   {DC_EXTRA, 4844},      {DC_VERSION, 0x401}, {DC_DRIVER, 0x500},     {DC_BINNAMES, 0},
                   {DC_ORIENTATION, 90},  {DC_COPIES, 1},      {DC_BINADJUST, 0},      {DC_COLLATE, 0},
                   {DC_PRINTRATE, -1},    {DC_PRINTRATEUNIT, -1}, {DC_STAPLE, 0},      {DC_PRINTRATEPPM, 0},
                   {DC_COLORDEVICE, 0},   {DC_MINEXTENT, -1},  {DC_PAPERS, 3},         {DC_PAPERSIZE, 3},
                   {DC_PAPERNAMES, 3},    {DC_ENUMRESOLUTIONS, 4}};
    for (const Case& c : scalars)
        EXPECT_EQ((LONG)ui.capabilities(printer, const_cast<WCHAR*>(faxtest::kFaxPrinter), c.capability, nullptr,
                                        nullptr),
                  c.answer)
            << "capability " << c.capability;

    // The lists, decoded from the raw output buffers.
    std::vector<BYTE> out(64 * 2 * 8, 0xCC);
    auto query = [&](WORD capability) {
        std::fill(out.begin(), out.end(), 0xCC);
        return (LONG)ui.capabilities(printer, const_cast<WCHAR*>(faxtest::kFaxPrinter), capability, out.data(), nullptr);
    };
    // Little-endian reads of 16- and 32-bit values from the raw buffer.
    auto u16 = [&](size_t at) { return (int)(out[at] | out[at + 1] << 8); };
    auto i32 = [&](size_t at) { return (int)(out[at] | out[at + 1] << 8 | out[at + 2] << 16 | out[at + 3] << 24); };

    ASSERT_EQ(query(DC_PAPERS), 3);
    // DC_PAPERS gives WORD paper ids: 9, 1 and 5 are DMPAPER_A4, DMPAPER_LETTER and DMPAPER_LEGAL.
    // Byte 6 still holding 0xCC shows that exactly three were written.
    EXPECT_EQ(u16(0), 9);
    EXPECT_EQ(u16(2), 1);
    EXPECT_EQ(u16(4), 5);
    EXPECT_EQ(out[6], 0xCC);

    ASSERT_EQ(query(DC_PAPERSIZE), 3);
    // Width and height pairs in tenths of a millimetre: A4 2100×2970, Letter 2159×2794, Legal
    // 2159×3556.
    int sizes[] = {2100, 2970, 2159, 2794, 2159, 3556};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i32(4 * i), sizes[i]) << i;

    ASSERT_EQ(query(DC_ENUMRESOLUTIONS), 4);
    // Four x,y LONG pairs: 200×100, 200×200, 200×400 and 300×300.
    int resolutions[] = {200, 100, 200, 200, 200, 400, 300, 300};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(i32(4 * i), resolutions[i]) << i;

    ASSERT_EQ(query(DC_PAPERNAMES), 3);
    const char16_t* names[] = {u"A4", u"Letter", u"Legal"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(qo::U16(reinterpret_cast<const WCHAR*>(out.data() + 128 * i)), names[i]);
    EXPECT_EQ(out[3 * 128], 0xCC);
}

TEST_F(FaxEntryPoints, ConvertDevModeSizesAndResult) {
    std::vector<BYTE> out(kSize, 0);
    auto* dmOut = reinterpret_cast<DEVMODEW*>(out.data());
    // A buffer one byte short is refused, and the required size kSize is written back through
    // size.
    LONG size = kSize - 1;
    EXPECT_FALSE(ui.convert(const_cast<WCHAR*>(faxtest::kFaxPrinter), nullptr, dmOut, &size, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, (LONG)kSize);

    // A null size pointer is rejected with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(ui.convert(const_cast<WCHAR*>(faxtest::kFaxPrinter), nullptr, dmOut, nullptr, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

    EXPECT_FALSE(ui.convert(const_cast<WCHAR*>(L"No Such Fax"), nullptr, dmOut, &size, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);

    // Another driver's DEVMODE asking for Legal and landscape becomes a whole fax DEVMODE.
    DEVMODEW in = {};
    lstrcpyW(in.dmDeviceName, L"Other");
    in.dmSize = sizeof(DEVMODEW);
    in.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    in.dmOrientation = DMORIENT_LANDSCAPE;
    in.dmPaperSize = DMPAPER_LEGAL;
    EXPECT_TRUE(ui.convert(const_cast<WCHAR*>(faxtest::kFaxPrinter), &in, dmOut, &size, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), 0u);
    // The converted DEVMODE is the whole kSize: the public part plus the driver's private part.
    EXPECT_EQ(dmOut->dmSize + dmOut->dmDriverExtra, (int)kSize);
    EXPECT_EQ(dmOut->dmPaperSize, DMPAPER_LEGAL);
    // 3556 tenths of a millimetre is Legal's length, filled in from the paper id alone.
    EXPECT_EQ(dmOut->dmPaperLength, 3556);
    EXPECT_EQ(dmOut->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(qo::U16(dmOut->dmDeviceName), u"Quorel CedarFX Fax");
}

TEST_F(FaxEntryPoints, PrinterInitializationStoresTheDefault) {
    // Printer initialisation writes the default DEVMODE as REG_BINARY "PrivateData"; the
    // PRINTER_EVENT_DELETE at the end is the matching teardown.
    EXPECT_TRUE(ui.printerEvent(const_cast<WCHAR*>(faxtest::kFaxPrinter), PRINTER_EVENT_INITIALIZE, 0, 0));
    std::vector<BYTE> data(kSize + 100);
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(printer, const_cast<WCHAR*>(L"PrivateData"), &type, data.data(), (DWORD)data.size(),
                              &needed),
              (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    ASSERT_EQ(needed, kSize);
    auto* dm = reinterpret_cast<DEVMODEW*>(data.data());
    EXPECT_EQ(dm->dmFields, 0x12D0Fu);
    EXPECT_EQ(dm->dmYResolution, 200);
    EXPECT_TRUE(ui.printerEvent(const_cast<WCHAR*>(faxtest::kFaxPrinter), PRINTER_EVENT_DELETE, 0, 0));
}

TEST_F(FaxEntryPoints, SettingsPageAppliesPaperResolutionAndOrientation) {
    std::vector<BYTE> out(kSize, 0);
    // DM_PROMPT is what makes the library add its page; without it, no page is added (see
    // DocumentPropertiesWithoutPromptOrSheet).
    DOCUMENTPROPERTYHEADER header = {sizeof(header), 0, printer, const_cast<WCHAR*>(faxtest::kFaxPrinter), nullptr,
                                     reinterpret_cast<DEVMODEW*>(out.data()), kSize,
                                     DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT};
    SheetHost host;
    PROPSHEETUI_INFO info = {sizeof(info), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                             &host, &SheetHost::ComPropSheet, reinterpret_cast<LPARAM>(&header)};
    ASSERT_EQ(ui.documentSheets(&info, 0), TRUE);
    ASSERT_EQ(host.pages.size(), 1u);
    HWND sheet = host.Show(faxtest::kFaxPrinter);
    ASSERT_NE(sheet, nullptr);
    HWND dialog = faxtest::PageDialog(sheet);
    ASSERT_NE(dialog, nullptr);
    ExpectControlsCentredInPage(dialog);

    // The English resource library's texts and the configured lists.
    EXPECT_EQ(faxtest::ItemText(dialog, IDC_LANDSCAPE), u"Landscape");
    HWND paper = GetDlgItem(dialog, IDC_PAPER_COMBO), resolution = GetDlgItem(dialog, IDC_RES_COMBO);
    ASSERT_EQ(SendMessageW(paper, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(faxtest::ComboItem(paper, 2), u"Legal");
    ASSERT_EQ(SendMessageW(resolution, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageW(resolution, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_PORTRAIT), (UINT)BST_CHECKED);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_PORTRAIT_PIC)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_LANDSCAPE_PIC)));

    // The user picks Legal, 300 x 300 dpi and landscape, then applies.
    SendMessageW(paper, CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification a user's pick would cause is sent
    // by hand.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PAPER_COMBO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(paper));
    SendMessageW(resolution, CB_SETCURSEL, 3, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_RES_COMBO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(resolution));
    // BM_CLICK sends the click notification as well, which swaps the orientation pictures.
    SendMessageW(GetDlgItem(dialog, IDC_LANDSCAPE), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_LANDSCAPE_PIC)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_PORTRAIT_PIC)));
    // PSM_APPLY returns TRUE only when the page accepts the apply and writes the DEVMODE into the
    // output buffer.
    EXPECT_TRUE(SendMessageW(sheet, PSM_APPLY, 0, 0));
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_LEGAL);
    // Choosing Legal also sets the width to 2159 and the length to 3556.
    EXPECT_EQ(dm->dmPaperWidth, 2159);
    EXPECT_EQ(dm->dmPaperLength, 3556);
    EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm->dmPrintQuality, 300);
    EXPECT_EQ(dm->dmYResolution, 300);
    EXPECT_EQ(host.result, CPSUI_OK);

    // Refused applies write nothing, set no result, and OK keeps the sheet on its page.
    struct {
        const char* why;
        int resolution;
        DWORD cbOut;
    } refusals[] = {{"no resolution", -1, kSize}, {"an output buffer one byte short", 3, kSize - 1}};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.why);
        // Filling with 0xEE reveals any write made by a refused apply.
        memset(out.data(), 0xEE, out.size());
        header.cbOut = r.cbOut;
        host.result = -1;
        SendMessageW(resolution, CB_SETCURSEL, (WPARAM)r.resolution, 0);
        EXPECT_FALSE(SendMessageW(sheet, PSM_APPLY, 0, 0));
        // OK on a refused page must keep the sheet open on the same page dialog.
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        EXPECT_EQ(faxtest::PageDialog(sheet), dialog);
        EXPECT_EQ(out, std::vector<BYTE>(out.size(), 0xEE));
        EXPECT_EQ(host.result, -1);
    }
    // Taken, OK ends the sheet.
    header.cbOut = kSize;
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_EQ(dm->dmYResolution, 300);
    EXPECT_EQ(host.result, CPSUI_OK);
    // Once the sheet has ended, it has no current page, so the message returns 0.
    EXPECT_EQ(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), 0);

    DestroyWindow(sheet);
    // Ends the sheet session; the library answers 1 for the destroy reason.
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(ui.documentSheets(&info, 0), 1);
}

// Answers FALSE to every message, so the dialog runs only on default handling; it is created only
// to measure its template's layout.
INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Where a label's text lies across its control, measured in the dialog's font: {left, right}.
std::pair<LONG, LONG> LabelText(HWND dialog, int id) {
    HWND label = GetDlgItem(dialog, id);
    RECT r;
    GetWindowRect(label, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    WCHAR text[128] = {};
    const int length = GetWindowTextW(label, text, 128);
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, length, &size);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    EXPECT_LE(size.cx, r.right - r.left) << "label " << id << " is cut";
    // The text's position follows the static's alignment. For example, a right-aligned label
    // spanning 100–200 with text 60 wide gives {140, 200}, and a centred one gives {120, 180}.
    switch (GetWindowLongW(label, GWL_STYLE) & SS_TYPEMASK) {
    case SS_RIGHT: return {r.right - size.cx, r.right};
    case SS_CENTER: return {(r.left + r.right - size.cx) / 2, (r.left + r.right + size.cx) / 2};
    default: return {r.left, r.left + size.cx};
    }
}

// The labels of the paper size and of the resolution end alike before their lists, clear of their group's frame by
// the usual margin, in the library's own (Chinese) template and in the English library's.
TEST_F(FaxEntryPoints, SettingsLabelsLineUpInsideTheirGroups) {
    HMODULE english = LoadLibraryExW(qo::W(faxtest::DriverFolder() + u"\\qocedarfaxenus.dll"), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    // Both the library's own template and the English library's template must pass the same
    // checks.
    for (HMODULE module : {ui.module, english}) {
        SCOPED_TRACE(module == english ? "English" : "built-in");
        HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(IDD_FAX_SETTINGS), parent, QuietDialog, 0);
        ASSERT_NE(dialog, nullptr);
        // Six horizontal dialog units in pixels, the smallest gap allowed between a label's text
        // and its group frame.
        RECT margin = {0, 0, 6, 0};
        MapDialogRect(dialog, &margin);
        std::pair<LONG, LONG> texts[2];
        const int labels[2] = {IDC_SIZE_LABEL, IDC_RES_LABEL}, groups[2] = {IDC_PAPER_GROUP, IDC_QUALITY_GROUP};
        for (int i = 0; i < 2; ++i) {
            texts[i] = LabelText(dialog, labels[i]);
            RECT group;
            GetWindowRect(GetDlgItem(dialog, groups[i]), &group);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&group), 2);
            EXPECT_GE(texts[i].first - group.left, margin.right) << "label " << labels[i] << " against its frame";
        }
        // Both label texts must end at the same x.
        EXPECT_EQ(texts[0].second, texts[1].second) << "the labels end alike";
        DestroyWindow(dialog);
    }
    DestroyWindow(parent);
    FreeLibrary(english);
}

TEST_F(FaxEntryPoints, DocumentPropertiesWithoutPromptOrSheet) {
    // Without fMode or an output buffer, this header asks only for the DEVMODE size.
    DOCUMENTPROPERTYHEADER header = {sizeof(header), 0, printer, const_cast<WCHAR*>(faxtest::kFaxPrinter)};
    // No sheet information: the DEVMODE operation, here a size query.
    EXPECT_EQ(ui.documentSheets(nullptr, reinterpret_cast<LPARAM>(&header)), (LONG)kSize);
    EXPECT_EQ(header.cbOut, kSize);
    // Sheet information without the prompt flag: 1, and no page is added.
    SheetHost host;
    header.fMode = DM_IN_BUFFER | DM_OUT_BUFFER;
    PROPSHEETUI_INFO info = {sizeof(info), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                             &host, &SheetHost::ComPropSheet, reinterpret_cast<LPARAM>(&header)};
    EXPECT_EQ(ui.documentSheets(&info, 0), 1);
    EXPECT_TRUE(host.pages.empty());
}

TEST_F(FaxEntryPoints, AboutPageShowsDriverAndVersion) {
    DEVICEPROPERTYHEADER header = {sizeof(header), 0, printer, const_cast<WCHAR*>(faxtest::kFaxPrinter)};
    SheetHost host;
    PROPSHEETUI_INFO info = {sizeof(info), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                             &host, &SheetHost::ComPropSheet, reinterpret_cast<LPARAM>(&header)};
    // Device properties add a single About page through the host's ComPropSheet callback.
    ASSERT_EQ(ui.deviceSheets(&info, 0), TRUE);
    ASSERT_EQ(host.pages.size(), 1u);
    HWND sheet = host.Show(faxtest::kFaxPrinter);
    HWND dialog = faxtest::PageDialog(sheet);
    ASSERT_NE(dialog, nullptr);
    ExpectControlsCentredInPage(dialog);
    EXPECT_EQ(faxtest::ItemText(dialog, IDC_DRIVER_NAME), u"Quorel CedarFX Fax");
    EXPECT_EQ(faxtest::ItemText(dialog, IDC_VERSION), u"2.4.1.5");
    EXPECT_EQ(faxtest::ItemText(dialog, IDC_SUPPORT), u"Quorel support on the web");
    DestroyWindow(sheet);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    // The destroy reason is answered with 1, as for the document sheet.
    EXPECT_EQ(ui.deviceSheets(&info, 0), 1);
}

}  // namespace
