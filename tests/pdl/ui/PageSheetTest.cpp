// The document sheet of the installed printer with its real pages, in this process: the library loaded from
// the driver folder shows its pages in a modeless property sheet of the test's thread, the test works the
// controls and applies, and the DEVMODE the caller receives is decoded by devmode.py. The quick settings
// are read and written by cfgfile.py in the user's settings file; then the same through sheethost.exe.
#include "DialogDriver.h"   // first: it holds a std::deque, which the min and max macros of windows.h break
#include "ContextTestSupport.h"
#include "Pcl6TestSupport.h"

#include "DriverUiContext.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "QoPrinterUi.h"
#include "SheetHost.h"
#include "TestPrinters.h"
#include "UserSettingsFile.h"

#include <commctrl.h>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

using namespace pcl6test;

namespace {

// Used to open the printer, to name it in each header, and to find the sheethost window by its
// caption.
constexpr WCHAR kPrinter[] = L"Quorel CedarFX Series PCL6";

using SheetsFn = LONG(WINAPI*)(PROPSHEETUI_INFO*, LPARAM);

// The modeless sheets live on the test's thread, so only this loop dispatches their messages.
// Three rounds with 10 ms pauses also handle messages posted while earlier ones were handled.
void Pump()
{
    MSG msg;
    for (int round = 0; round < 3; ++round) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
}

// One document sheet: the caller's header and output buffer, the service's side, and the sheet window.
struct DocumentSheet {
    // Passed to the library as the callback context in info; tests read the pages it collects and
    // its result.
    SheetHost host;
    // Holds kPcl6DevmodeSize bytes plus 64 guard bytes, all filled with 0xEE. The library is told
    // only kPcl6DevmodeSize, so a changed guard byte shows a write past the caller's buffer.
    std::vector<BYTE> out = std::vector<BYTE>(kPcl6DevmodeSize + 64, 0xEE);
    DOCUMENTPROPERTYHEADER header = {};
    PROPSHEETUI_INFO info = {};
    HWND window = nullptr;
    // Makes Destroy run once, so TearDown skips a sheet a test already destroyed.
    bool destroyed = false;

    // A property sheet creates a page's window when the page is first selected. The pump lets that
    // creation and activation finish before the current page's handle is read.
    HWND Page(int index)
    {
        SendMessageW(window, PSM_SETCURSEL, index, 0);
        Pump();
        return reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
    }
    // The UserData that the INIT call left in info, read as the driver's context.
    DriverUiContext* Context() { return reinterpret_cast<DriverUiContext*>(info.UserData); }
};

class PageSheets : public ::testing::Test {
protected:
    // The library is loaded once for the whole suite. LOAD_WITH_ALTERED_SEARCH_PATH makes the
    // library's own folder the first place its dependencies are searched. Both exports must be
    // present, or every test would fail on a null call.
    static void SetUpTestSuite()
    {
        module = LoadLibraryExW(qo::W(DriverFolder() + u"\\qorowanPCL6UI.dll"), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        ASSERT_NE(module, nullptr);
        document = reinterpret_cast<SheetsFn>(GetProcAddress(module, "DrvDocumentPropertySheets"));
        device = reinterpret_cast<SheetsFn>(GetProcAddress(module, "DrvDevicePropertySheets"));
        ASSERT_TRUE(document && device);
    }
    void SetUp() override
    {
        // Each test starts without a settings file, so quick settings and watermarks from an
        // earlier test are gone.
        DeleteFileW(qo::W(SettingsPath()));
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(kPrinter), &printer, nullptr));
    }
    void TearDown() override
    {
        for (auto& sheet : sheets)
            Destroy(*sheet);
        ClosePrinter(printer);
    }

    // Sheets are held through unique_ptr, so the reference returned stays valid when later Opens
    // grow the vector. The INIT call must return 1 and add at least three pages before the sheet
    // window is shown.
    DocumentSheet& Open(DWORD extraMode = 0)
    {
        sheets.push_back(std::make_unique<DocumentSheet>());
        DocumentSheet& sheet = *sheets.back();
        sheet.header = {sizeof sheet.header, 0, printer, const_cast<WCHAR*>(kPrinter)};
        sheet.header.pdmOut = reinterpret_cast<DEVMODEW*>(sheet.out.data());
        // cbOut is the record size, not out.size(), which keeps the guard bytes outside the
        // caller's buffer.
        sheet.header.cbOut = kPcl6DevmodeSize;
        sheet.header.fMode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT | extraMode;
        sheet.info = {sizeof(PROPSHEETUI_INFO), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                      &sheet.host, SheetHost::ComPropSheet, reinterpret_cast<LPARAM>(&sheet.header)};
        EXPECT_EQ(document(&sheet.info, 0), 1);
        EXPECT_GE(sheet.host.pages.size(), 3u);
        sheet.window = sheet.host.Show(kPrinter);
        EXPECT_NE(sheet.window, nullptr);
        Pump();
        return sheet;
    }
    // The window is destroyed and pumped first, so the pages handle their destruction before the
    // DESTROY call. That call reuses the same info, carrying the UserData from INIT.
    void Destroy(DocumentSheet& sheet)
    {
        if (sheet.destroyed)
            return;
        sheet.destroyed = true;
        if (sheet.window)
            DestroyWindow(sheet.window);
        Pump();
        sheet.info.Reason = PROPSHEETUI_REASON_DESTROY;
        EXPECT_EQ(document(&sheet.info, 0), 1);
    }
    // The current page is marked changed before Apply is pressed, so the sheet has a changed page
    // to apply.
    void Apply(DocumentSheet& sheet)
    {
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet.window, PSM_GETCURRENTPAGEHWND, 0, 0));
        SendMessageW(sheet.window, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        SendMessageW(sheet.window, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
        Pump();
    }
    // Sends the WM_COMMAND a control would send to its page, with the id, the code and the
    // control's handle.
    static void Command(HWND page, int id, int code)
    {
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    static void Choose(HWND page, int combo, int index)
    {
        SendDlgItemMessageW(page, combo, CB_SETCURSEL, index, 0);
        Command(page, combo, CBN_SELCHANGE);
    }
    // Chooses the first item whose data matches. When none does, ADD_FAILURE records a non-fatal
    // failure and the test goes on.
    static void ChooseData(HWND page, int combo, LRESULT data)
    {
        const LRESULT count = SendDlgItemMessageW(page, combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i)
            if (SendDlgItemMessageW(page, combo, CB_GETITEMDATA, i, 0) == data) {
                Choose(page, combo, static_cast<int>(i));
                return;
            }
        ADD_FAILURE() << "no item " << data << " in combo box " << combo;
    }
    // The page is sent EN_KILLFOCUS after the text is set, as when focus leaves the copies edit.
    static void Copies(HWND basic, const WCHAR* text)
    {
        SetDlgItemTextW(basic, IDC_BASIC_COPIES_EDIT, text);
        Command(basic, IDC_BASIC_COPIES_EDIT, EN_KILLFOCUS);
    }
    // The record the caller received, checked by devmode.py against FIELD=VALUE pairs.
    static int CheckOutput(const DocumentSheet& sheet, const std::vector<std::string>& fields)
    {
        // Returns -1 on any changed guard byte, so a caller's EXPECT_EQ(…, 0) fails without
        // running devmode.py.
        for (size_t i = kPcl6DevmodeSize; i < sheet.out.size(); ++i)
            if (sheet.out[i] != 0xEE)
                return -1;   // written past the caller's buffer
        // Only the caller's kPcl6DevmodeSize bytes go to the temporary file. devmode.py gets
        // "record", the file's path and the FIELD=VALUE pairs, and its result is returned as
        // RunPython gives it.
        const std::u16string file = TempPath(u"qo-pagesheet.bin");
        if (!WriteBytes(qo::W(file), std::string(sheet.out.begin(), sheet.out.begin() + kPcl6DevmodeSize)))
            return -1;
        std::vector<std::string> args = {"record", UnixPath(qo::W(file))};
        args.insert(args.end(), fields.begin(), fields.end());
        const int result = RunPython("devmode.py", args);
        DeleteFileW(qo::W(file));
        return result;
    }

    // Shared by every test of the suite and set only in SetUpTestSuite.
    static inline HMODULE module;
    static inline SheetsFn document, device;
    HANDLE printer = nullptr;
    std::vector<std::unique_ptr<DocumentSheet>> sheets;
};

// The settings are changed on three pages, then the test applies and reads the record. Long edge
// shows as dmDuplex=2, and 4 per sheet brings PageOrder 2. DMPAPER_LEGAL is recorded as size 5 of
// 2159 by 3556. After the changes the favourite name is the library's untitled string.
TEST_F(PageSheets, BasicThenPaperThenLayoutThenApply)
{
    DocumentSheet& sheet = Open();
    HWND basic = sheet.Page(0);
    ASSERT_NE(GetDlgItem(basic, IDC_BASIC_COPIES_EDIT), nullptr) << "the Basic page is the real one";
    Copies(basic, L"3");
    SendDlgItemMessageW(basic, IDC_BASIC_LONG_EDGE, BM_CLICK, 0, 0);
    SendDlgItemMessageW(basic, IDC_BASIC_COLLATE, BM_CLICK, 0, 0);
    HWND paper = sheet.Page(1);
    ASSERT_NE(GetDlgItem(paper, IDC_PAPER_SIZE_COMBO), nullptr) << "the Paper page is the real one";
    ChooseData(paper, IDC_PAPER_SIZE_COMBO, DMPAPER_LEGAL);
    HWND layout = sheet.Page(2);
    ASSERT_NE(GetDlgItem(layout, IDC_LAYOUT_PAGES_COMBO), nullptr) << "the Layout page is the real one";
    SendDlgItemMessageW(layout, IDC_LAYOUT_LANDSCAPE, BM_CLICK, 0, 0);
    Choose(layout, IDC_LAYOUT_PAGES_COMBO, 2);
    Choose(layout, IDC_LAYOUT_FRAME_COMBO, 1);
    Apply(sheet);
    EXPECT_EQ(sheet.host.result, CPSUI_OK);
    EXPECT_EQ(CheckOutput(sheet, {"dmCopies=3", "dmCollate=1", "dmDuplex=2", "Duplex=1", "dmMediaType=1",
                                  "dmOrientation=2", "MultipleUp=4", "PageOrder=2", "PageBorder=1", "Scale=100",
                                  "dmPaperSize=5", "dmPaperWidth=2159", "dmPaperLength=3556"}),
              0);
    const DriverUiContext* ctx = sheet.Context();
    WCHAR untitled[64] = {};
    LoadStringW(ctx->resourceLibrary, IDS_UNTITLED, untitled, 64);
    EXPECT_EQ(qo::U16(ctx->privatePart->FavoriteName), qo::U16(untitled));
}

// The first sheet saves "Five" with 5 copies, and cfgfile.py adds a damaged record "Damaged" with
// 7 copies. The second sheet, opened after the first is gone, reads the file. Choosing "Damaged"
// keeps its 7 copies but falls back to one per sheet and to a known paper.
TEST_F(PageSheets, QuickSettingsCrossTheFileBothWays)
{
    DocumentSheet& first = Open();
    HWND basic = first.Page(0);
    Copies(basic, L"5");
    SetDlgItemTextW(basic, IDC_BASIC_PROFILE_COMBO, L"Five");
    Command(basic, IDC_BASIC_PROFILE_COMBO, CBN_EDITCHANGE);
    SendDlgItemMessageW(basic, IDC_BASIC_SAVE, BM_CLICK, 0, 0);
    Pump();
    const std::string file = UnixPath(qo::W(SettingsPath()));
    EXPECT_EQ(RunPython("cfgfile.py", {"check-profile", file, "Five", "copies=5"}), 0);
    // A record written elsewhere: damaged sizes, 3 pages per sheet, a paper the printer does not know.
    ASSERT_EQ(RunPython("cfgfile.py", {"add-profile", file, "Damaged", "Five", "dmsize=0xF000", "driverextra=0x100",
                                       "multipleup=3", "papersize=600", "copies=7"}),
              0);
    Destroy(first);

    DocumentSheet& second = Open();
    basic = second.Page(0);
    const int index = static_cast<int>(
        SendDlgItemMessageW(basic, IDC_BASIC_PROFILE_COMBO, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(L"Damaged")));
    ASSERT_GE(index, 0);
    Choose(basic, IDC_BASIC_PROFILE_COMBO, index);
    EXPECT_EQ(SendDlgItemMessageW(second.Page(2), IDC_LAYOUT_PAGES_COMBO, CB_GETCURSEL, 0, 0), 0) << "one page per sheet";
    Apply(second);
    // The fallback paper depends on the country: size 9 of 2100 by 2970 where metric, otherwise
    // size 1 of 2159 by 2794.
    const int paper = IsMetricCountry() ? 9 : 1;
    EXPECT_EQ(CheckOutput(second, {"dmCopies=7", "MultipleUp=1", "dmPaperSize=" + std::to_string(paper),
                                   paper == 9 ? "dmPaperWidth=2100" : "dmPaperWidth=2159",
                                   paper == 9 ? "dmPaperLength=2970" : "dmPaperLength=2794"}),
              0);
}

// Two sheets share the test's thread. Each keeps its own copies count, and the second still works
// and applies after the first is destroyed.
TEST_F(PageSheets, SecondSheetOnTheThreadAppliesAfterTheFirstIsDestroyed)
{
    DocumentSheet& first = Open();
    DocumentSheet& second = Open();
    Copies(first.Page(0), L"2");
    HWND basic = second.Page(0);
    Copies(basic, L"9");
    // Both Layout pages are created while both sheets exist, so two instances of the page are
    // alive at once.
    first.Page(2);
    second.Page(2);
    Destroy(first);
    basic = second.Page(0);
    SendDlgItemMessageW(basic, IDC_BASIC_QUALITY_CHECK, BM_CLICK, 0, 0);
    EXPECT_EQ(GetDlgItemInt(basic, IDC_BASIC_COPIES_EDIT, nullptr, FALSE),
              9u) << "the second sheet keeps its own page";
    Choose(second.Page(2), IDC_LAYOUT_PAGES_COMBO, 1);
    Apply(second);
    EXPECT_EQ(CheckOutput(second, {"dmCopies=9", "MultipleUp=2"}), 0);
    EXPECT_EQ(second.Context()->privatePart->QualityCheck, 1);
}

TEST_F(PageSheets, ReadOnlySheetDisablesTheEditingControls)
{
    // 0x20 is added to fMode. Page 1 is selected before each page under test, so that page is
    // reached by switching from another one and is activated anew. Each control must exist (a
    // fatal check) and be disabled.
    DocumentSheet& sheet = Open(0x20);
    const struct {
        int index;
        std::vector<int> controls;
    } pages[] = {
        {0, {IDC_BASIC_PROFILE_COMBO, IDC_BASIC_SAVE, IDC_BASIC_DELETE, IDC_BASIC_COPIES_EDIT,
             IDC_BASIC_COPIES_SPIN, IDC_BASIC_COLLATE, IDC_BASIC_RES600, IDC_BASIC_RES1200, IDC_BASIC_QUALITY_CHECK,
             IDC_BASIC_ONE_SIDED, IDC_BASIC_LONG_EDGE, IDC_BASIC_SHORT_EDGE, IDC_BASIC_OPPOSITE,
             IDC_RESTORE_DEFAULTS}},
        {2, {IDC_LAYOUT_PORTRAIT, IDC_LAYOUT_LANDSCAPE, IDC_LAYOUT_PAGES_COMBO, IDC_LAYOUT_ORDER_COMBO,
             IDC_LAYOUT_FRAME_COMBO, IDC_LAYOUT_SCALE_EDIT, IDC_LAYOUT_BOOKLET_CHECK, IDC_LAYOUT_ROTATE_CHECK,
             IDC_LAYOUT_TONER_CHECK, IDC_LAYOUT_DENSITY_COMBO, IDC_RESTORE_DEFAULTS}},
    };
    for (const auto& page : pages) {
        sheet.Page(1);
        HWND window = sheet.Page(page.index);
        for (int id : page.controls) {
            ASSERT_NE(GetDlgItem(window, id), nullptr) << "page " << page.index << " control " << id;
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, id))) << "page " << page.index << " control " << id;
        }
    }
}

// A sheethost.exe process showing the printer's document sheet, with the window of its sheet.
struct SheetProcess {
    PROCESS_INFORMATION process = {};
    HWND sheet = nullptr;
    // A process still running is ended with exit code 3 before its handle is closed; the thread
    // handle is already closed in StartSheetHost.
    ~SheetProcess()
    {
        if (process.hProcess) {
            if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(process.hProcess, 3);
            CloseHandle(process.hProcess);
        }
    }
    // The process's exit code once it ended (99 when it does not end within a minute).
    DWORD Wait()
    {
        DWORD code = 99;
        if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &code);
        return code;
    }
    // The first top-level window of the process with the caption (any caption when null) for which has is
    // true, waited for up to a minute.
    HWND Find(const WCHAR* caption, const std::function<bool(HWND)>& has = nullptr) const
    {
        // Up to 600 rounds 100 ms apart, about a minute. Search holds a pointer to has, so the
        // callback can test whether the std::function is empty.
        Search search = {process.dwProcessId, caption, &has, nullptr};
        for (int i = 0; i < 600 && !search.found; ++i) {
            EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
            if (!search.found)
                Sleep(100);
        }
        return search.found;
    }

private:
    struct Search {
        DWORD pid;
        const WCHAR* caption;
        const std::function<bool(HWND)>* has;
        HWND found;
    };
    // Returning TRUE goes on to the next window, and FALSE stops EnumWindows at the first match. A
    // window is skipped when it belongs to another process, is hidden, has another caption (when
    // one is given) or is refused by has.
    static BOOL CALLBACK Visit(HWND window, LPARAM lParam)
    {
        auto* s = reinterpret_cast<Search*>(lParam);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid != s->pid || !IsWindowVisible(window) || (s->caption && WindowText(window) != qo::U16(s->caption)) ||
            (*s->has && !(*s->has)(window)))
            return TRUE;
        s->found = window;
        return FALSE;
    }
};

// Starts sheethost.exe on the installed printer's document sheet; its DEVMODE goes to out (none when empty).
void StartSheetHost(SheetProcess& host, const std::u16string& out)
{
    // Without QO_BINARY_DIR the directory is ".". The path gets the "Z:" prefix and its forward
    // slashes become backslashes.
    const char* binary = getenv("QO_BINARY_DIR");
    std::u16string program = u"Z:" + qo::Widen(std::string(binary ? binary : ".") + "/tests/pdl/ui/bin/sheethost.exe");
    for (char16_t& c : program)
        if (c == u'/')
            c = u'\\';
    // The program and DLL paths and the printer name are quoted, so spaces in them stay in one
    // argument; the printer name comes last.
    std::u16string command = u"\"" + program + u"\" --dll \"" + DriverFolder() + u"\\qorowanPCL6UI.dll\" ";
    if (!out.empty())
        command += u"--devmode-out \"" + out + u"\" ";
    command += u"\"" + qo::U16(kPrinter) + u"\"";
    STARTUPINFOW startup = {sizeof startup};
    ASSERT_TRUE(CreateProcessW(nullptr, qo::W(command), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &host.process));
    // Only the process handle is needed (for Wait and the destructor), so the thread handle is
    // closed at once.
    CloseHandle(host.process.hThread);
    // The sheet is found by the caption "<printer> Printing Preferences", waiting up to a minute
    // for the process to show it.
    host.sheet = host.Find(qo::W(qo::U16(kPrinter) + u" Printing Preferences"));
    ASSERT_NE(host.sheet, nullptr);
}

// Chooses 1200 in the other process's Basic page and closes its sheet with OK. The process must
// exit with 0. The file may hold more than one record, so only its last kPcl6DevmodeSize bytes are
// checked.
TEST_F(PageSheets, SheetHostShowsTheRealPagesAndCommits)
{
    const std::u16string out = TempPath(u"qo-pagesheet-host.bin");
    DeleteFileW(qo::W(out));
    SheetProcess process;
    StartSheetHost(process, out);
    HWND sheet = process.sheet;
    HWND basic = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(basic, nullptr);
    SendMessageW(basic, WM_COMMAND, MAKEWPARAM(IDC_BASIC_RES1200, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(basic, IDC_BASIC_RES1200)));
    // Posted so this thread does not wait while the sheet closes; Wait then waits for the process
    // to end.
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_EQ(process.Wait(), 0u);
    const std::string copies = ReadBytes(qo::W(out));
    ASSERT_GE(copies.size(), size_t(kPcl6DevmodeSize));
    const std::u16string last = TempPath(u"qo-pagesheet-last.bin");
    ASSERT_TRUE(WriteBytes(qo::W(last), copies.substr(copies.size() - kPcl6DevmodeSize)));
    EXPECT_EQ(RunPython("devmode.py", {"record", UnixPath(qo::W(last)), "dmPrintQuality=1200"}), 0);
    DeleteFileW(qo::W(out));
    DeleteFileW(qo::W(last));
}

// Two programs' print dialogs at once, each a sheethost process: both open a new text watermark before
// either stores it, then each edits its own. Both watermarks are kept, each under an id of its own, and each
// edit changes only its own record (checked by cfgfile.py in the file).
TEST_F(PageSheets, TwoSheetProcessesKeepBothWatermarksAndEditOnlyTheirOwn)
{
    // Each process gets its own sheet, and up to eight pages are walked to find the one with the
    // watermark list.
    SheetProcess hosts[2];
    HWND pages[2] = {};
    for (int i = 0; i < 2; ++i) {
        StartSheetHost(hosts[i], u"");
        // A failed ASSERT inside StartSheetHost returns only from that function, so the test stops
        // here.
        ASSERT_FALSE(HasFatalFailure());
        for (int index = 0; index < 8 && !pages[i]; ++index) {
            SendMessageW(hosts[i].sheet, PSM_SETCURSEL, index, 0);
            HWND page = reinterpret_cast<HWND>(SendMessageW(hosts[i].sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            if (page && GetDlgItem(page, IDC_WM_LIST))
                pages[i] = page;
        }
        ASSERT_NE(pages[i], nullptr) << "no Watermark page";
    }
    auto textDialog = [&](int i) {
        return hosts[i].Find(nullptr, [](HWND window) { return GetDlgItem(window, IDC_TEXTWM_TEXT) != nullptr; });
    };
    // Opens sheet i's text watermark dialog with the button (the dialog is modal in the sheet's process).
    auto open = [&](int i, int button) {
        // Posted, because the button opens a modal dialog; a sent message would not return until
        // that dialog closed.
        PostMessageW(pages[i], WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(pages[i], button)));
        HWND dialog = textDialog(i);
        EXPECT_NE(dialog, nullptr);
        return dialog;
    };
    auto type = [](HWND dialog, const WCHAR* text) {
        SendMessageW(GetDlgItem(dialog, IDC_TEXTWM_TEXT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    };
    // The text of a control of the other process (GetWindowTextW would not ask it).
    auto text = [](HWND dialog) {
        WCHAR buffer[128] = {};
        SendMessageW(GetDlgItem(dialog, IDC_TEXTWM_TEXT), WM_GETTEXT, 128, reinterpret_cast<LPARAM>(buffer));
        return qo::U16(buffer);
    };
    // Waits up to 30 seconds for the confirmed dialog to close.
    auto ok = [](HWND dialog) {
        PostClick(dialog, IDOK);
        for (int i = 0; i < 300 && IsWindow(dialog); ++i)
            Sleep(100);
        EXPECT_FALSE(IsWindow(dialog)) << "the dialog stayed open";
    };
    const std::string file = UnixPath(qo::W(SettingsPath()));
    // The three built-in watermarks with ids 0 to 2 are always expected first, followed by each
    // call's own entries.
    auto marks = [&](std::vector<std::string> own) {
        std::vector<std::string> args = {"check-watermarks", file, "0|[No Watermark]", "1|Confidential", "2|Watermark"};
        args.insert(args.end(), own.begin(), own.end());
        return RunPython("cfgfile.py", args);
    };

    // Both dialogs are open before either is confirmed, so both watermarks are new at the same
    // time; the file must then hold them under ids 3 and 4.
    HWND alpha = open(0, IDC_WM_NEW_TEXT), beta = open(1, IDC_WM_NEW_TEXT);
    ASSERT_TRUE(alpha && beta);
    type(alpha, L"Alpha");
    type(beta, L"Beta");
    ok(alpha);
    ok(beta);
    EXPECT_EQ(marks({"3|Alpha|Alpha", "4|Beta|Beta"}), 0) << "each new watermark takes an id of its own";

    // Each edit dialog must show its own sheet's watermark, and the file must show only that
    // record changed.
    HWND edit = open(1, IDC_WM_EDIT);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(text(edit), u"Beta");
    type(edit, L"Beta two");
    ok(edit);
    EXPECT_EQ(marks({"3|Alpha|Alpha", "4|Beta two|Beta two"}), 0) << "editing Beta left Alpha alone";
    edit = open(0, IDC_WM_EDIT);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(text(edit), u"Alpha");
    type(edit, L"Alpha two");
    ok(edit);
    EXPECT_EQ(marks({"3|Alpha two|Alpha two", "4|Beta two|Beta two"}), 0) << "editing Alpha left Beta alone";

    // Each sheet is closed with OK and must exit with code 0.
    for (SheetProcess& host : hosts) {
        PostMessageW(host.sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        EXPECT_EQ(host.Wait(), 0u);
    }
}

// A settings file damaged so that whole records stood where no shelf is read, lost their names or their
// header's key words, or a file (or its temporary file) another program holds, through the real sheet: every
// whole record is listed on its page, and the message says what happened, counting what is listed.
TEST_F(PageSheets, DamagedOrHeldSettingsListEveryWholeRecordAndSaySo)
{
    using Bytes = std::string;
    // Cuts the name out of a record's header, so "<object:Secret,type:binary" becomes
    // "<object:,type:binary".
    auto eraseName = [](Bytes& bytes, const std::string& name) {
        bytes.erase(bytes.find("<object:" + name + ",type:binary") + strlen("<object:"), name.size());
    };
    // Adds by to the childobjs count of the shelf's header; for example "childobjs:5" with -1
    // becomes "childobjs:4".
    auto recount = [](Bytes& bytes, const std::string& shelf, int by) {
        const std::string key = "<object:" + shelf + ",type:null,len:0,childobjs:";
        const size_t at = bytes.find(key) + key.size();
        const size_t end = bytes.find('>', at);
        bytes.replace(at, end - at, std::to_string(std::stoi(bytes.substr(at, end - at)) + by));
    };
    // The whole record of that name in the shelf, taken out of it.
    auto takeOut = [&](Bytes& bytes, const std::string& shelf, const std::string& name) {
        // The record is searched from the shelf's header onward. Its end is the '>' after its
        // childobjs, then len payload bytes, then "<endobj>\n". The shelf's count is lowered by
        // one, so the file still counts what it holds.
        const size_t at = bytes.find("<object:" + name + ",type:binary", bytes.find("<object:" + shelf + ","));
        const size_t length = std::stoul(bytes.substr(bytes.find(",len:", at) + 5));
        const size_t end = bytes.find('>', bytes.find(",childobjs:", at)) + 1 + length + strlen("<endobj>\n");
        const Bytes record = bytes.substr(at, end - at);
        bytes.erase(at, end - at);
        recount(bytes, shelf, -1);
        return record;
    };
    // Moves the record to just before the file's last "<endobj>\n" and raises the cfgobj count, so
    // it stands at the root among the shelves.
    auto underRoot = [&](const std::string& shelf, const std::string& name) {
        return [=](Bytes& bytes) {
            const Bytes record = takeOut(bytes, shelf, name);
            recount(bytes, "cfgobj", +1);
            bytes.insert(bytes.size() - strlen("<endobj>\n"), record);
        };
    };
    const std::u16string file = SettingsPath(), temp = file + u".tmp";
    struct Case {
        std::string what;
        std::function<void(Bytes&)> damage;
        std::u16string held;   // the file another program holds with all sharing, or the temporary file
    } cases[] = {
        {"two watermarks' names lost", [&](Bytes& b) { eraseName(b, "Secret"), eraseName(b, "Void"); }, u""},
        {"quick settings under the root", underRoot("savesetting", "Draft"), u""},
        {"custom paper under the root", underRoot("cuspapersetting", "Label"), u""},
        {"watermark under the root", underRoot("watermarksetting", "Internal"), u""},
        {"current settings under the root", underRoot("cursetting", "Poster"), u""},
        {"quick settings in with the current settings",
         [&](Bytes& b) {
             // Photo is moved into the current settings' shelf, right after that shelf's header
             // line, and the shelf's count is raised by one.
             const Bytes record = takeOut(b, "savesetting", "Photo");
             recount(b, "cursetting", +1);
             b.insert(b.find('\n', b.find("<object:cursetting,")) + 1, record);
         },
         u""},
        {"quick settings inside the current settings' record",
         [&](Bytes& b) {
             // Poster's childobjs is set to 1, and Photo's record is inserted 5784 bytes past the
             // '>' of Poster's header.
             const Bytes record = takeOut(b, "savesetting", "Photo");
             const size_t at = b.find("<object:Poster,type:binary", b.find("<object:cursetting,"));
             const size_t count = b.find(",childobjs:", at) + strlen(",childobjs:");
             b.replace(count, 1, "1");
             // The character at offset 8 of ",type:binary" is the 'n', so the type reads "bi,ary".
             b.insert(b.find('>', count) + 1 + 5784, record);
         },
         u""},
        {"len misspelt", [](Bytes& b) { b.replace(b.find(",len:", b.find("<object:Office,")) + 1, 3, "lem"); }, u""},
        {"type made 'bi,ary'", [](Bytes& b) { b[b.find(",type:binary", b.find("<object:Card,")) + 8] = ','; }, u""},
        {"held with all sharing", nullptr, file},
        {"temporary file held, names lost", [&](Bytes& b) { eraseName(b, "Secret"); }, temp},
    };
    const WCHAR* profiles[] = {L"Office", L"Draft", L"Photo", L"Booklet", L"Poster"};
    const WCHAR* marks[] = {L"[No Watermark]", L"Confidential", L"Watermark", L"Secret", L"Draft copy", L"Internal", L"Void", L"Sample"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsDamageNotice waiting;
        TakeSettingsDamageNotice(&waiting);
        // Every sprucesettings.dat* file, damaged copies and temporary files included, is removed.
        // Full settings are then stored: five quick settings, five custom papers and eight
        // watermarks.
        RemoveSettingsFiles(u"sprucesettings.dat*");
        StoreFullSettings();
        Bytes bytes = ReadBytes(qo::W(file));
        if (c.damage) {
            c.damage(bytes);
            ASSERT_TRUE(WriteBytes(qo::W(file), bytes));
        }
        HANDLE held = INVALID_HANDLE_VALUE;
        if (!c.held.empty()) {
            // The settings file is held with all sharing and the temporary file with none.
            // OPEN_ALWAYS creates either one when it is absent.
            held = CreateFileW(qo::W(c.held), GENERIC_READ | GENERIC_WRITE,
                               c.held == file ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0, nullptr,
                               OPEN_ALWAYS, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        DialogDriver driver;
        DocumentSheet& sheet = Open();
        // Twenty pumps give at least 600 ms of pauses, so work posted while the sheet read the
        // file is done before counting.
        for (int round = 0; round < 20; ++round)
            Pump();
        HWND basic = sheet.Page(0), paper = sheet.Page(1), watermark = sheet.Page(3);
        int profilesShown = 0, papersShown = 0, marksShown = 0;
        for (const WCHAR* name : profiles)
            profilesShown += SendDlgItemMessageW(basic, IDC_BASIC_PROFILE_COMBO, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(name)) != CB_ERR;
        const LRESULT items = SendDlgItemMessageW(paper, IDC_PAPER_SIZE_COMBO, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < items; ++i)
            papersShown += SendDlgItemMessageW(paper, IDC_PAPER_SIZE_COMBO, CB_GETITEMDATA, i, 0) >= 288;
        for (const WCHAR* name : marks)
            marksShown += SendDlgItemMessageW(watermark, IDC_WM_LIST, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(name)) != LB_ERR;
        Destroy(sheet);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        // A one-line summary: the message box's title, then either the counts from "Quick
        // settings: " to the next blank line or the path from "sprucesettings" to its line's end.
        std::string told = driver.tips.empty() ? "nothing" : qo::Narrow(driver.tips[0].title);
        if (!driver.tips.empty()) {
            const std::u16string& text = driver.tips[0].text;
            const size_t counts = text.find(u"Quick settings: ");
            const size_t path = text.find(u"sprucesettings");
            told += " (" + (counts != std::u16string::npos ? qo::Narrow(text.substr(counts, text.find(u"\n\n", counts) - counts))
                                                           : path != std::u16string::npos ? qo::Narrow(text.substr(path, text.find(u'\n', path) - path))
                                                                                          : std::string("")) + ")";
            for (char& ch : told)
                if (ch == '\n')
                    ch = ' ';
        }
        printf("%-45s listed: quick settings %d of 5, custom papers %d of 5, watermarks %d of 8; told: %s\n",
               c.what.c_str(), profilesShown, papersShown, marksShown, told.c_str());
        EXPECT_EQ(profilesShown, 5);
        EXPECT_EQ(papersShown, 5);
        EXPECT_EQ(marksShown, 8);
        EXPECT_EQ(driver.tips.size(), 1u) << "told once";
        if (driver.tips.empty())
            continue;
        const std::u16string& text = driver.tips[0].text;
        // A damaged file must be reported with all three counts and kept once as a damaged copy. A
        // held file gives "Settings Not Saved" with the held path on a line of its own.
        if (c.held.empty()) {
            EXPECT_NE(text.find(u"Quick settings: 5\nCustom papers: 5\nWatermarks: 8"), std::u16string::npos) << qo::Narrow(text);
            EXPECT_EQ(SettingsFiles(u"sprucesettings.dat.damaged-*").size(), 1u) << "the damaged file kept once";
        } else {
            EXPECT_EQ(driver.tips[0].title, u"Settings Not Saved");
            EXPECT_NE(text.find(c.held + u"\n"), std::u16string::npos) << qo::Narrow(text);
        }
    }
    // Runs after the last case, so no settings file made by this test is left for the next.
    SettingsDamageNotice waiting;
    TakeSettingsDamageNotice(&waiting);
    RemoveSettingsFiles(u"sprucesettings.dat*");
}

// The device sheet, shown and closed as the printer's properties are, frees everything it made: its context,
// the page's object and the store that holds it. The library allocates them with the C++ heap (glibc's).
TEST_F(PageSheets, DeviceSheetOpenedAndClosedAHundredTimesKeepsTheHeapFlat)
{
    // The printer's driver on a file port, so that the page never waits for a device.
    constexpr WCHAR kFilePrinter[] = L"QoTest Device Sheet Heap";
    // The file printer is given the installed printer's driver name, read from level 2 into an 8
    // KB buffer.
    WCHAR driver[MAX_PATH] = {};
    {
        BYTE buffer[8192];
        DWORD needed = 0;
        ASSERT_TRUE(GetPrinterW(printer, 2, buffer, sizeof buffer, &needed));
        lstrcpynW(driver, reinterpret_cast<PRINTER_INFO_2W*>(buffer)->pDriverName, MAX_PATH);
    }
    ASSERT_TRUE(WritePrinterKey(kFilePrinter, u"FILE:", qo::U16(driver)));
    HANDLE filePrinter = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(kFilePrinter), &filePrinter, nullptr));
    // Each round needs exactly one device page, checks it is the device settings page, then
    // destroys the window before the DESTROY call.
    auto openAndClose = [&] {
        SheetHost host;
        DEVICEPROPERTYHEADER header = {sizeof header, 0, filePrinter, const_cast<WCHAR*>(kFilePrinter)};
        PROPSHEETUI_INFO info = {sizeof(PROPSHEETUI_INFO), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE,
                                 PROPSHEETUI_REASON_INIT, &host, SheetHost::ComPropSheet,
                                 reinterpret_cast<LPARAM>(&header)};
        ASSERT_EQ(device(&info, 0), 1);
        ASSERT_EQ(host.pages.size(), 1u);
        HWND window = host.Show(kFilePrinter);
        ASSERT_NE(window, nullptr);
        Pump();
        HWND page = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
        ASSERT_NE(GetDlgItem(page, IDC_DEVICE_DRIVER_NAME), nullptr) << "the device settings page is the real one";
        DestroyWindow(window);
        Pump();
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        ASSERT_EQ(device(&info, 0), 1);
    };
    for (int i = 0; i < 5; ++i)   // what the first sheets keep for the process (classes, caches)
        openAndClose();
    // uordblks is the number of bytes glibc's heap has in use.
    const size_t before = mallinfo2().uordblks;
    // The loop stops at a fatal failure, since an ASSERT in the lambda returns only from the
    // lambda.
    for (int i = 0; i < 100 && !HasFatalFailure(); ++i)
        openAndClose();
    const size_t after = mallinfo2().uordblks;
    ClosePrinter(filePrinter);
    // The file printer's registry key is deleted, so the next run writes it afresh.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(u"System\\CurrentControlSet\\Control\\Print\\Printers\\" +
                                             qo::U16(kFilePrinter)));
    // The limit is 100 × 64 = 6400 bytes, under 64 bytes per sheet on average.
    EXPECT_LT(after, before + 100 * 64) << "the heap grew by " << (after - before) << " bytes in 100 device sheets";
}

}  // namespace
