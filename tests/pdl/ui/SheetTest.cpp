// The PCL6 property sheets as the property-sheet service drives them: the library loaded from the driver
// folder, its pages taken from a test resource library chosen by "Suffix" (placeholder templates), the DEVMODE
// size query and conversion, the sheet reasons and the commit; then real sheets shown by sheethost.exe.
#include "Pcl6TestSupport.h"

#include "DriverUiContext.h"
#include "Pcl6UiRes.h"
#include "QoPrinterUi.h"

#include <commctrl.h>
#include <cstring>
#include <utility>
#include <vector>

using namespace pcl6test;

namespace {

// The series printer and the plain printer share the qaPH library but have different drivers; only
// the series driver adds Secure print as a fifth page.
constexpr char16_t kSeriesPrinter[] = u"QoTest Sheets Series";     // driver of the series: five pages
constexpr char16_t kSeriesDriver[] = u"Quorel Cedar QA PCL6";
constexpr char16_t kPlainPrinter[] = u"QoTest Sheets Plain";       // another driver: four pages
constexpr char16_t kPlainDriver[] = u"QA Plain PCL6";
// The qaGP library has no Layout template, so this printer's sheet skips Layout and shows four
// pages (see PagesShownByDriverAndLibrary).
constexpr char16_t kGapPrinter[] = u"QoTest Sheets Gap";           // its library lacks the Layout template
constexpr char16_t kGapDriver[] = u"Quorel Cedar QA Gap PCL6";
// Its suffix is arSA, which is not one of the two libraries that InstallTestLibraries copies.
constexpr char16_t kArabicPrinter[] = u"QoTest Sheets Arabic";   // the Arabic library, as on an Arabic system
constexpr char16_t kArabicDriver[] = u"Quorel Cedar QA Arabic PCL6";

std::u16string BuildPath(const std::string& relative)
{
    // QO_BINARY_DIR names the build tree; when it is not set, paths are taken relative to the
    // current directory.
    const char* binary = getenv("QO_BINARY_DIR");
    return WindowsPath(std::string(binary ? binary : ".") + "/" + relative);
}

void SetText(HKEY key, const WCHAR* name, const std::u16string& text)
{
    // The byte count includes the terminating null: "RAW" is (3 + 1) * 2 = 8 bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

// A printer of the given driver whose resource library is the test library of that suffix.
void DefinePrinter(const std::u16string& name, const std::u16string& driver, const char16_t* suffix)
{
    HKEY key;
    // The printer key holds the name, port, driver, print processor, datatype and attributes of a
    // local printer on FILE:.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + name),
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    SetText(key, L"Name", name);
    SetText(key, L"Port", u"FILE:");
    SetText(key, L"Printer Driver", driver);
    SetText(key, L"Print Processor", u"winprint");
    SetText(key, L"Datatype", u"RAW");
    DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
    RegSetValueExW(key, L"Attributes", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&attributes), 4);
    RegCloseKey(key);
    // The driver's own key under Software holds Suffix, which chooses the resource library the
    // pages come from.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(u"Software\\" + driver), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    SetText(key, L"Suffix", suffix);
    RegCloseKey(key);
}

// The status monitor lists every printer of the series: the test's printers go when its tests are done.
void RemovePrinters()
{
    const std::pair<const char16_t*, const char16_t*> printers[] = {
        {kSeriesPrinter, kSeriesDriver}, {kPlainPrinter, kPlainDriver}, {kGapPrinter, kGapDriver},
        {kArabicPrinter, kArabicDriver}};
    // For each printer, both the printer key and its driver's Software key are deleted.
    for (const auto& [printer, driver] : printers) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                       qo::W(u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + std::u16string(printer)));
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(u"Software\\" + std::u16string(driver)));
    }
}

// The test libraries lie beside the PCL6 library, as a language library would.
void InstallTestLibraries()
{
    // Both fixtures call this function; with the flag, a second call in the same process does
    // nothing.
    static bool installed = false;   // once loaded, a library cannot be replaced
    if (installed)
        return;
    installed = true;
    for (const char* suffix : {"qaPH", "qaGP"}) {
        std::string file = std::string("qorowanPCL6UI") + suffix + ".dll";
        std::u16string from = BuildPath("tests/pdl/ui/" + file);
        std::u16string to = DriverFolder() + u"\\" + qo::Widen(file);
        // The FALSE argument lets the copy overwrite a file that is already there.
        ASSERT_TRUE(CopyFileW(qo::W(from), qo::W(to), FALSE)) << file << " error " << GetLastError();
    }
}

// One page as the service saw it in CPSFUNC_ADD_PROPSHEETPAGEW.
struct RecordedPage {
    // The low word of pszTemplate, which is the resource id when the template is given by number.
    WORD templateId;
    std::u16string title;
    DWORD flags;
    HANDLE actCtx;
    // The page's lParam; the tests compare it with the info.UserData that the library set.
    DriverUiContext* ctx;
};

// The property-sheet service's side of the calls: what the library adds and reports.
struct Service {
    std::vector<RecordedPage> pages;
    std::vector<LPARAM> results;
    // With the default of 1000, no page is refused for these sheets of at most five pages.
    int refuseFrom = 1000;   // refuses the page with this index and every later one

    static LONG_PTR CALLBACK Call(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2)
    {
        // The handle is the hComPropSheet that Info passes, which here is the Service itself.
        auto* service = static_cast<Service*>(handle);
        if (function == CPSFUNC_ADD_PROPSHEETPAGEW) {
            // Returning 0 tells the library that the page was not added.
            if (static_cast<int>(service->pages.size()) >= service->refuseFrom)
                return 0;
            auto* page = reinterpret_cast<PROPSHEETPAGEW*>(lParam1);
            service->pages.push_back({LOWORD(reinterpret_cast<ULONG_PTR>(page->pszTemplate)),
                                      (page->dwFlags & PSP_USETITLE) ? qo::U16(page->pszTitle) : u"", page->dwFlags,
                                      page->hActCtx, reinterpret_cast<DriverUiContext*>(page->lParam)});
            // Success returns the page's 1-based position, which is never 0.
            return static_cast<LONG_PTR>(service->pages.size());
        }
        if (function == CPSFUNC_SET_RESULT) {
            // lParam2 holds the result the library reports; ResultCommitsCopyAndReportOnlyWhatFits
            // compares this list with what it expects.
            service->results.push_back(lParam2);
            return 1;
        }
        // Every other function is answered with 0.
        return 0;
    }
};

using SheetsFn = LONG(WINAPI*)(PROPSHEETUI_INFO*, LPARAM);

class SheetEntry : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InstallTestLibraries();
        DefinePrinter(kSeriesPrinter, kSeriesDriver, u"qaPH");
        DefinePrinter(kPlainPrinter, kPlainDriver, u"qaPH");
        // With LOAD_WITH_ALTERED_SEARCH_PATH, the library's dependencies are resolved from the
        // driver folder, not from the test's folder.
        module = LoadLibraryExW(qo::W(DriverFolder() + u"\\qorowanPCL6UI.dll"), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        ASSERT_NE(module, nullptr);
        document = reinterpret_cast<SheetsFn>(GetProcAddress(module, "DrvDocumentPropertySheets"));
        device = reinterpret_cast<SheetsFn>(GetProcAddress(module, "DrvDevicePropertySheets"));
        ASSERT_TRUE(document && device);
    }
    static void TearDownTestSuite() { RemovePrinters(); }
    void SetUp() override
    {
        // Each test opens fresh printer handles, and TearDown closes both.
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(qo::W(std::u16string(kSeriesPrinter))), &series, nullptr));
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(qo::W(std::u16string(kPlainPrinter))), &plain, nullptr));
    }
    void TearDown() override
    {
        ClosePrinter(series);
        ClosePrinter(plain);
    }
    PROPSHEETUI_INFO Info(Service* service, void* header)
    {
        // The fields in order: cbSize, Version, Flags, Reason (INIT), hComPropSheet,
        // pfnComPropSheet, and lParamInit set to the header. UserData and Result start at zero.
        return {sizeof(PROPSHEETUI_INFO), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, PROPSHEETUI_REASON_INIT,
                service, Service::Call, reinterpret_cast<LPARAM>(header)};
    }
    static LONG Reason(SheetsFn sheets, PROPSHEETUI_INFO* info, DWORD reason, LPARAM lParam = 0)
    {
        // Setting Reason here lets one info record go through INIT, GET_INFO_HEADER, SET_RESULT
        // and DESTROY in turn, as the property-sheet service does.
        info->Reason = reason;
        return sheets(info, lParam);
    }
    static inline HMODULE module;
    static inline SheetsFn document, device;
    HANDLE series = nullptr, plain = nullptr;
};

TEST_F(SheetEntry, SizeQueryAndConversionWriteOnlyWhatFits)
{
    // A public-only record of another device: dmDriverExtra is 0, so its whole size is 220 bytes.
    DEVMODEW foreign = {};
    foreign.dmSize = sizeof foreign;
    foreign.dmSpecVersion = 0x401;
    foreign.dmFields = DM_COPIES;
    foreign.dmCopies = 3;
    lstrcpyW(foreign.dmDeviceName, L"Another printer");
    DEVMODEW stub = foreign;
    // 40 bytes is less than the 72-byte header that dmSize must cover.
    stub.dmSize = 40;   // too short to size anything
    // The table covers these cases. A null pdmIn with cbOut 0 is a size query that returns 5272
    // (220 public + 5052 private). DM_COPY into 5272 bytes returns 1 and writes the whole record;
    // one byte less fails with ERROR_INSUFFICIENT_BUFFER and writes nothing. A foreign record is
    // copied at its own 220 bytes, whatever the buffer size.
    struct Case {
        const char* what;
        DWORD fMode;
        bool withOut;
        DWORD cbOut;
        const DEVMODEW* pdmIn;
        LONG result;
        DWORD written;      // bytes of pdmOut expected changed from the fill
        DWORD error;
        WORD extra;         // the written record's dmDriverExtra
    } cases[] = {
        {"size query", 0, true, 0, nullptr, 5272, 0, 0, 0},
        {"no buffer", DM_COPY, false, 5272, nullptr, 5272, 0, 0, 0},
        {"whole record", DM_COPY, true, 5272, nullptr, 1, 5272, 0, 5052},
        {"one byte short", DM_COPY, true, 5271, nullptr, -1, 0, ERROR_INSUFFICIENT_BUFFER, 0},
        // The caller's record is the measure of its buffer: another driver's public record gets its own size.
        {"another driver's record, its size", DM_COPY, true, 220, &foreign, 1, 220, 0, 0},
        {"another driver's record, our size", DM_COPY, true, 5272, &foreign, 1, 220, 0, 0},
        {"short header measures nothing", DM_COPY, true, 5272, &stub, -1, 0, ERROR_INVALID_PARAMETER, 0},
        {"prompt only copies nothing", DM_PROMPT, true, 5272, nullptr, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The buffer is 64 bytes longer than the record and filled with 0xEE, so any byte written
        // past the expected length shows up.
        std::vector<BYTE> out(kPcl6DevmodeSize + 64, 0xEE);
        // The fields in order: cbSize, Reserved, hPrinter and pszPrinterName.
        DOCUMENTPROPERTYHEADER header = {sizeof header, 0, series, const_cast<WCHAR*>(L"x")};
        header.pdmIn = const_cast<DEVMODEW*>(c.pdmIn);
        header.pdmOut = c.withOut ? reinterpret_cast<DEVMODEW*>(out.data()) : nullptr;
        header.cbOut = c.cbOut;
        header.fMode = c.fMode;
        SetLastError(0);
        // The PROPSHEETUI_INFO pointer is null and the header comes in lParam: this is the
        // DEVMODE-only path, so no sheet is shown even with DM_PROMPT.
        EXPECT_EQ(document(nullptr, reinterpret_cast<LPARAM>(&header)), c.result);
        // cbOut is set to the full record size on every path, including the failing ones.
        EXPECT_EQ(header.cbOut, 5272u);
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        size_t changed = 0;
        // changed ends one past the last byte that is not 0xEE; a whole copy gives 5272, leaving
        // the last 64 bytes untouched.
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] != 0xEE)
                changed = i + 1;
        EXPECT_LE(changed, c.written) << "nothing past what was written";
        if (c.written) {
            auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
            EXPECT_EQ(dm->dmSize, 220);
            EXPECT_EQ(dm->dmDriverExtra, c.extra);
            // The private part follows the 220-byte public part and starts with PRIV; it is
            // present only when all 5052 private bytes were written.
            EXPECT_EQ(memcmp(out.data() + 220, "PRIV", 4) == 0, c.extra == 5052);
        }
    }
}

TEST_F(SheetEntry, PagesFollowTheTableAndTheSeries)
{
    struct Case {
        HANDLE* printer;
        std::vector<WORD> templates;
        std::vector<std::u16string> titles;
    } cases[] = {
        {&series,
         {IDD_BASIC, IDD_PAPER, IDD_LAYOUT, IDD_WATERMARK, IDD_SECURE_PRINT},
         {u"Basic", u"Paper", u"Layout", u"Watermark", u"Secure Print"}},
        {&plain, {IDD_BASIC, IDD_PAPER, IDD_LAYOUT, IDD_WATERMARK}, {u"Basic", u"Paper", u"Layout", u"Watermark"}},
    };
    for (const Case& c : cases) {
        Service service;
        DOCUMENTPROPERTYHEADER header = {sizeof header, 0, *c.printer, const_cast<WCHAR*>(L"x")};
        PROPSHEETUI_INFO info = Info(&service, &header);
        // INIT adds every page through Service::Call before it returns 1.
        ASSERT_EQ(Reason(document, &info, PROPSHEETUI_REASON_INIT), 1);
        std::vector<WORD> templates;
        std::vector<std::u16string> titles;
        for (const RecordedPage& page : service.pages) {
            templates.push_back(page.templateId);
            titles.push_back(page.title);
            // Every page must have the icon, help, title and fusion-context flags; other flags may
            // differ from page to page.
            EXPECT_EQ(page.flags & (PSP_USEICONID | PSP_HASHELP | PSP_USETITLE | PSP_USEFUSIONCONTEXT),
                      DWORD(PSP_USEICONID | PSP_HASHELP | PSP_USETITLE | PSP_USEFUSIONCONTEXT));
            EXPECT_EQ(page.actCtx, service.pages[0].actCtx) << "one activation context for every page";
            // Every page's lParam is the same context that the library keeps in info.UserData.
            EXPECT_EQ(page.ctx, reinterpret_cast<DriverUiContext*>(info.UserData));
        }
        EXPECT_EQ(templates, c.templates);
        EXPECT_EQ(titles, c.titles);
        EXPECT_NE(service.pages[0].actCtx, INVALID_HANDLE_VALUE) << "made from the library's manifest 2";
        // Only the first page carries the callback flag; the second page stands for the rest.
        EXPECT_TRUE(service.pages[0].flags & PSP_USECALLBACK);
        EXPECT_FALSE(service.pages[1].flags & PSP_USECALLBACK);
        const DriverUiContext* ctx = service.pages[0].ctx;
        EXPECT_EQ(ctx->deviceSheet, 0);
        EXPECT_EQ(ctx->header, &header);
        EXPECT_EQ(memcmp(ctx->privatePart->signature, "PRIV", 4), 0);

        PROPSHEETUI_INFO_HEADER caption = {sizeof caption};
        // The title is read from pszPrinterName at GET_INFO_HEADER, so a name changed after INIT
        // shows up in the caption.
        header.pszPrinterName = const_cast<WCHAR*>(L"Printer caption");
        ASSERT_EQ(Reason(document, &info, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&caption)), 1);
        EXPECT_EQ(caption.Flags, PSUIHDRF_PROPTITLE);
        EXPECT_EQ(qo::U16(caption.pTitle), u"Printer caption");
        EXPECT_EQ(caption.IconID, 64082u);
        EXPECT_NE(caption.hInst, nullptr);
        EXPECT_EQ(Reason(document, &info, PROPSHEETUI_REASON_DESTROY), 1);
        // DESTROY frees the context and clears UserData.
        EXPECT_EQ(info.UserData, 0u);
    }
}

TEST_F(SheetEntry, ReadOnlyComesFromTheCallersMode)
{
    // The same call is made with and without the 0x20 bit of fMode, and the context's readOnly
    // must follow that bit.
    for (DWORD fMode : {DWORD(DM_PROMPT), DWORD(DM_PROMPT | 0x20)}) {
        Service service;
        DOCUMENTPROPERTYHEADER header = {sizeof header, 0, plain, const_cast<WCHAR*>(L"x")};
        header.fMode = fMode;
        PROPSHEETUI_INFO info = Info(&service, &header);
        ASSERT_EQ(Reason(document, &info, PROPSHEETUI_REASON_INIT), 1);
        EXPECT_EQ(service.pages[0].ctx->readOnly, (fMode & 0x20) ? 1 : 0);
        Reason(document, &info, PROPSHEETUI_REASON_DESTROY);
    }
}

TEST_F(SheetEntry, ResultCommitsCopyAndReportOnlyWhatFits)
{
    // Three cases. A document sheet with the whole buffer reports CPSUI_OK through
    // CPSFUNC_SET_RESULT and copies the record. With only 1000 bytes, it neither reports nor
    // writes. A device sheet has no DEVMODE to hand back, so it reports nothing.
    struct Case {
        const char* what;
        SheetsFn* sheets;
        DWORD cbOut;
        std::vector<LPARAM> reported;
        bool copied;
    } cases[] = {
        {"document sheet", &document, 5272, {CPSUI_OK}, true},
        {"document sheet, small buffer", &document, 1000, {}, false},
        {"device sheet", &device, 5272, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Service service;
        std::vector<BYTE> out(kPcl6DevmodeSize + 16, 0xEE);
        DOCUMENTPROPERTYHEADER docHeader = {sizeof docHeader, 0, series, const_cast<WCHAR*>(L"x")};
        docHeader.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
        docHeader.cbOut = c.cbOut;
        docHeader.fMode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT;
        DEVICEPROPERTYHEADER devHeader = {sizeof devHeader, 0, series, const_cast<WCHAR*>(L"x")};
        const bool isDevice = c.sheets == &device;
        // Document and device sheets take different header types as lParamInit.
        PROPSHEETUI_INFO info = Info(&service, isDevice ? static_cast<void*>(&devHeader) : &docHeader);
        ASSERT_EQ(Reason(*c.sheets, &info, PROPSHEETUI_REASON_INIT), 1);
        if (isDevice) {
            ASSERT_EQ(service.pages.size(), 1u);
            EXPECT_EQ(service.pages[0].templateId, IDD_DEVICE_SETTINGS);
            EXPECT_EQ(service.pages[0].title, u"Device Settings");
            EXPECT_EQ(service.pages[0].ctx->deviceSheet, 1);
        }
        SETRESULT_INFO result = {sizeof result, 0, nullptr, CPSUI_OK};
        // SET_RESULT returns 1 and leaves info.Result at CPSUI_OK in all three cases, even when
        // nothing was copied.
        EXPECT_EQ(Reason(*c.sheets, &info, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&result)), 1);
        EXPECT_EQ(info.Result, CPSUI_OK);
        EXPECT_EQ(service.results, c.reported);
        // commitDone is set whether or not the copy took place.
        EXPECT_EQ(service.pages[0].ctx->commitDone, 1);
        EXPECT_EQ(memcmp(out.data() + 220, "PRIV", 4) == 0, c.copied);
        if (!c.copied) {
            EXPECT_EQ(out[0], 0xEE) << "nothing written";
        }
        // No byte past the record may change in any case.
        for (size_t i = kPcl6DevmodeSize; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xEE);
        EXPECT_EQ(Reason(*c.sheets, &info, PROPSHEETUI_REASON_DESTROY), 1);
    }
}

TEST_F(SheetEntry, FailedInitLeavesNothingForLaterReasons)
{
    // A null hPrinter makes INIT fail with -1 for both entry points.
    for (SheetsFn sheets : {document, device}) {
        Service service;
        DOCUMENTPROPERTYHEADER docHeader = {sizeof docHeader, 0, nullptr, const_cast<WCHAR*>(L"x")};
        DEVICEPROPERTYHEADER devHeader = {sizeof devHeader, 0, nullptr, const_cast<WCHAR*>(L"x")};
        PROPSHEETUI_INFO info = Info(&service, sheets == device ? static_cast<void*>(&devHeader) : &docHeader);
        EXPECT_EQ(Reason(sheets, &info, PROPSHEETUI_REASON_INIT), -1) << "no printer to read";
        // After a failed INIT there is no context, so each later reason returns -1 and no result
        // is reported.
        EXPECT_EQ(info.UserData, 0u);
        SETRESULT_INFO result = {sizeof result, 0, nullptr, CPSUI_OK};
        EXPECT_EQ(Reason(sheets, &info, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&result)), -1);
        PROPSHEETUI_INFO_HEADER caption = {sizeof caption};
        EXPECT_EQ(Reason(sheets, &info, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&caption)), -1);
        EXPECT_EQ(Reason(sheets, &info, PROPSHEETUI_REASON_DESTROY), -1);
        EXPECT_TRUE(service.results.empty());
    }
    // A service that refuses the first page: nothing was added, the context is gone.
    Service refusing;
    // With refuseFrom 0, the very first page is refused.
    refusing.refuseFrom = 0;
    DOCUMENTPROPERTYHEADER header = {sizeof header, 0, series, const_cast<WCHAR*>(L"x")};
    PROPSHEETUI_INFO info = Info(&refusing, &header);
    // INIT returns -1 and UserData is 0, so the library dropped its context once the first page
    // failed.
    EXPECT_EQ(Reason(document, &info, PROPSHEETUI_REASON_INIT), -1);
    EXPECT_EQ(info.UserData, 0u);
    // One that refuses the third: the first two stay.
    Service partial;
    // Pages 0 and 1 are accepted and page 2 is refused; INIT still succeeds with two pages.
    partial.refuseFrom = 2;
    info = Info(&partial, &header);
    EXPECT_EQ(Reason(document, &info, PROPSHEETUI_REASON_INIT), 1);
    EXPECT_EQ(partial.pages.size(), 2u);
    EXPECT_EQ(Reason(document, &info, PROPSHEETUI_REASON_DESTROY), 1);
}

// sheethost.exe showing real sheets: what the user sees and what the caller gets back.
class SheetHostProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InstallTestLibraries();
        DefinePrinter(kSeriesPrinter, kSeriesDriver, u"qaPH");
        DefinePrinter(kPlainPrinter, kPlainDriver, u"qaPH");
        DefinePrinter(kGapPrinter, kGapDriver, u"qaGP");
        DefinePrinter(kArabicPrinter, kArabicDriver, u"arSA");
    }
    static void TearDownTestSuite() { RemovePrinters(); }
    void TearDown() override
    {
        // Every process this test started is handled: running ones are ended with code 3, and all
        // handles are closed.
        for (HANDLE process : processes) {
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
                TerminateProcess(process, 3);
            CloseHandle(process);
        }
    }
    // Starts sheethost with the library from the driver folder; returns its process.
    HANDLE Start(const std::u16string& arguments)
    {
        std::u16string command = u"\"" + BuildPath("tests/pdl/ui/bin/sheethost.exe") + u"\" --dll \"" +
                                 DriverFolder() + u"\\qorowanPCL6UI.dll\" " + arguments;
        STARTUPINFOW startup = {sizeof startup};
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(nullptr, qo::W(command), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return nullptr;
        // The thread handle is not needed; the process handle is kept for Finish and TearDown.
        CloseHandle(process.hThread);
        processes.push_back(process.hProcess);
        return process.hProcess;
    }
    // The sheet windows of that caption, waiting until count of them are up (or 60 s have passed).
    struct Search {
        std::u16string caption;
        std::vector<HWND> found;
    };
    static BOOL CALLBACK CollectByCaption(HWND window, LPARAM lParam)
    {
        auto* search = reinterpret_cast<Search*>(lParam);
        WCHAR text[256] = {};
        GetWindowTextW(window, text, 256);
        // The whole caption must match exactly, and a window of any class counts.
        if (IsWindowVisible(window) && qo::U16(text) == search->caption)
            search->found.push_back(window);
        return TRUE;
    }
    static std::vector<HWND> Sheets(const std::u16string& caption, size_t count)
    {
        Search search{caption, {}};
        // 600 tries of 100 ms give the 60 s limit. If fewer than count windows came up by then,
        // what was found is returned anyway.
        for (int i = 0; i < 600; ++i) {
            search.found.clear();
            EnumWindows(CollectByCaption, reinterpret_cast<LPARAM>(&search));
            if (search.found.size() >= count)
                break;
            Sleep(100);
        }
        return search.found;
    }
    static int TabCount(HWND sheet)
    {
        HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
        // Returns -1 when the sheet has no tab control.
        return tabs ? static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : -1;
    }
    // The caption of the page the sheet shows at that index.
    static std::u16string PageText(HWND sheet, int index)
    {
        SendMessageW(sheet, PSM_SETCURSEL, index, 0);
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        // The first Static child of the page; on the placeholder templates it carries the page's
        // text.
        HWND label = page ? FindWindowExW(page, nullptr, L"Static", nullptr) : nullptr;
        WCHAR text[128] = {};
        if (label)
            SendMessageW(label, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text));
        return qo::U16(text);
    }
    // Runs sheethost with the library from the driver folder to its end as a user does from a shell, what it
    // writes to standard output and error into *output; its exit code (137 when it was still running after
    // 20 s, as with a sheet shown: it is then ended by force).
    // Without withDll it loads the library the printer's driver names.
    static int RunToEnd(const std::vector<std::u16string>& arguments, std::string* output, bool withDll = true)
    {
        const char* binary = getenv("QO_BINARY_DIR");
        // timeout sends SIGKILL after 20 s, which the shell reports as exit code 137 (128 + 9).
        std::string command = "timeout -s KILL 20 wine " +
                              Quote(std::string(binary ? binary : ".") + "/tests/pdl/ui/bin/sheethost.exe");
        if (withDll)
            command += " --dll " + Quote(qo::Narrow(DriverFolder() + u"\\qorowanPCL6UI.dll"));
        for (const std::u16string& argument : arguments)
            command += " " + Quote(qo::Narrow(argument));
        // 2>&1 puts standard error into output together with standard output.
        return qotest::RunUnixCommand(command + " 2>&1", output);
    }
    static DWORD Finish(HANDLE process)
    {
        DWORD code = 99;
        if (WaitForSingleObject(process, 60000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process, &code);
        return code;
    }
    std::vector<HANDLE> processes;
};

// Wraps the text in double quotes, so names with spaces stay one argument.
std::u16string Quoted(const std::u16string& text) { return u"\"" + text + u"\""; }
// The document sheet's caption; a device sheet's caption ends in " Properties" instead.
std::u16string Caption(const char16_t* printer) { return std::u16string(printer) + u" Printing Preferences"; }

TEST_F(SheetHostProcess, PagesShownByDriverAndLibrary)
{
    struct Case {
        const char16_t* printer;
        std::vector<std::u16string> pages;
    } cases[] = {
        {kSeriesPrinter, {u"Basic placeholder page", u"Paper placeholder page", u"Layout placeholder page",
                          u"Watermark placeholder page", u"Secure print placeholder page"}},
        {kPlainPrinter, {u"Basic placeholder page", u"Paper placeholder page", u"Layout placeholder page",
                         u"Watermark placeholder page"}},
        {kGapPrinter, {u"Basic placeholder page", u"Paper placeholder page", u"Watermark placeholder page",
                       u"Secure print placeholder page"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qo::Narrow(c.printer));
        // Each printer gets its own sheethost, and Cancel ends it with exit code 1.
        HANDLE process = Start(Quoted(c.printer));
        ASSERT_NE(process, nullptr);
        std::vector<HWND> sheets = Sheets(Caption(c.printer), 1);
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(TabCount(sheets[0]), static_cast<int>(c.pages.size()));
        std::vector<std::u16string> shown;
        for (size_t i = 0; i < c.pages.size(); ++i)
            shown.push_back(PageText(sheets[0], static_cast<int>(i)));
        EXPECT_EQ(shown, c.pages);
        PostMessageW(sheets[0], PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        EXPECT_EQ(Finish(process), 1u);
    }
}

// The caption is in the language of the sheet's pages, whatever the language of the process (the English
// captions: the tests above). The Arabic one is a right-to-left embedding: Wine draws captions left to right,
// and without it the printer's name came first when read from the right.
TEST_F(SheetHostProcess, CaptionInTheSheetsLanguage)
{
    // The expected captions include the U+202B and U+202C embedding characters, and Sheets
    // compares them exactly, so both characters must be present.
    const struct {
        const char16_t* arguments;
        std::u16string caption;
    } cases[] = {
        {u"", u"\u202B" + std::u16string(u"تفضيلات الطباعة لـ ") + kArabicPrinter + u"\u202C"},
        {u"--device ", u"\u202B" + std::u16string(u"خصائص ") + kArabicPrinter + u"\u202C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qo::Narrow(c.caption));
        // The "--device " prefix makes sheethost show the device sheet instead of the document
        // sheet.
        HANDLE process = Start(c.arguments + Quoted(kArabicPrinter));
        ASSERT_NE(process, nullptr);
        std::vector<HWND> sheets = Sheets(c.caption, 1);
        ASSERT_EQ(sheets.size(), 1u);
        PostMessageW(sheets[0], PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        Finish(process);
    }
}

TEST_F(SheetHostProcess, HelpPrintsTheUsage)
{
    std::string output;
    // --help exits 0 and prints the usage text first; an unknown option exits 2 and prints the
    // same usage first.
    EXPECT_EQ(RunToEnd({u"--help"}, &output), 0);
    EXPECT_EQ(output.rfind("usage: sheethost ", 0), 0u) << output;
    EXPECT_NE(output.find("--devmode-in FILE"), std::string::npos) << output;
    EXPECT_EQ(RunToEnd({u"--no-such-option", kSeriesPrinter}, &output), 2);
    EXPECT_EQ(output.rfind("usage: sheethost ", 0), 0u) << output;
}

// A printer whose driver the prefix does not have has no library to load: told, and exit 2 (the second
// question for the driver's size once corrupted the heap).
TEST_F(SheetHostProcess, PrinterWithoutAKnownDriverIsTold)
{
    const std::u16string printer = u"QoTest Sheets No Driver";
    const std::u16string path = u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + printer;
    // The Printer Driver value is tried in four forms: absent, an empty string, a name no prefix
    // knows, and a REG_DWORD.
    for (const char* form : {"missing", "empty", "unknown", "number"}) {
        SCOPED_TRACE(form);
        DefinePrinter(printer, u"QA Driver Nobody Installed", u"qaPH");
        HKEY key;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, qo::W(path), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        const std::string f = form;
        if (f == "missing")
            RegDeleteValueW(key, L"Printer Driver");
        if (f == "empty")
            SetText(key, L"Printer Driver", u"");
        if (f == "number") {
            DWORD number = 7;
            RegSetValueExW(key, L"Printer Driver", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
        }
        RegCloseKey(key);
        std::string output;
        // Without --dll, sheethost has to find the library from the driver name, which fails for
        // each of the four forms.
        EXPECT_EQ(RunToEnd({printer}, &output, false), 2);
        EXPECT_NE(output.find("sheethost: the printer has no driver this prefix knows"), std::string::npos) << output;
        // The printer key is removed each round so the next DefinePrinter starts fresh; the
        // driver's Software key is removed once, after the loop.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(path));
    }
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\QA Driver Nobody Installed");
}

// The driver is given no size with pdmIn and reads the record as its header describes it: a file that does not
// hold that whole record is refused before any sheet is made.
TEST_F(SheetHostProcess, DevmodeFileMustHoldTheWholeRecord)
{
    // The library's own record of the series printer, as a caller would keep it.
    HMODULE library = LoadLibraryExW(qo::W(DriverFolder() + u"\\qorowanPCL6UI.dll"), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(library, nullptr);
    auto document = reinterpret_cast<SheetsFn>(GetProcAddress(library, "DrvDocumentPropertySheets"));
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(qo::W(std::u16string(kSeriesPrinter))), &printer, nullptr));
    std::string record(kPcl6DevmodeSize, '\0');
    DOCUMENTPROPERTYHEADER header = {sizeof header, 0, printer, const_cast<WCHAR*>(L"x")};
    header.pdmOut = reinterpret_cast<DEVMODEW*>(record.data());
    header.cbOut = kPcl6DevmodeSize;
    header.fMode = DM_COPY;
    // A DM_COPY with no pdmIn fills record with the library's default record for the series
    // printer.
    ASSERT_EQ(document(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
    ClosePrinter(printer);

    std::string tooSmall = record;   // a public part smaller than the header that gives its size
    const WORD forty = 40;
    memcpy(&tooSmall[offsetof(DEVMODEW, dmSize)], &forty, sizeof forty);
    // Each case falls short of what the header says. 60 bytes is under the 72-byte header; 219 and
    // 1000 are under 220 + 5052 = 5272; tooSmall has the full length, but its dmSize of 40 is
    // under the header.
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"header cut short", record.substr(0, 60), "60 bytes do not hold a DEVMODE header (72 bytes)"},
        {"public part cut short", record.substr(0, 219), "is 220 + 5052 bytes (dmSize + dmDriverExtra), the file holds 219"},
        {"private part one byte short", record.substr(0, kPcl6DevmodeSize - 1), "the file holds 5271"},
        {"1000 bytes of a longer record", record.substr(0, 1000), "the file holds 1000"},
        {"dmSize smaller than the header", tooSmall, "gives dmSize 40, less than the header itself"},
    };
    const std::u16string file = TempPath(u"qo-sheet-in.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(qo::W(file), c.bytes));
        std::string output;
        EXPECT_EQ(RunToEnd({u"--devmode-in", file, kSeriesPrinter}, &output), 2);
        // The message starts with "sheethost: ", followed by the file's name and a colon.
        EXPECT_NE(output.find("sheethost: " + qo::Narrow(file) + ": "), std::string::npos) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }

    // The whole record is the sheet's start.
    ASSERT_TRUE(WriteBytes(qo::W(file), record));
    // The whole record is accepted: the sheet comes up, and Cancel ends sheethost with 1.
    HANDLE process = Start(u"--devmode-in " + Quoted(file) + u" " + Quoted(kSeriesPrinter));
    std::vector<HWND> sheets = Sheets(Caption(kSeriesPrinter), 1);
    ASSERT_EQ(sheets.size(), 1u);
    PostMessageW(sheets[0], PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    EXPECT_EQ(Finish(process), 1u);
    DeleteFileW(qo::W(file));
}

TEST_F(SheetHostProcess, ReadOnlySheetDisablesThePages)
{
    // Every page runs its own procedure now: the installed printer's real pages, its Basic and Layout pages.
    const char16_t printer[] = u"Quorel CedarFX Series PCL6";
    for (bool readOnly : {false, true}) {
        HANDLE process = Start(std::u16string(readOnly ? u"--read-only " : u"") + Quoted(printer));
        std::vector<HWND> sheets = Sheets(Caption(printer), 1);
        ASSERT_EQ(sheets.size(), 1u);
        // The copies edit on page 0 (Basic) and the pages combo on page 2 (Layout) must be enabled
        // exactly when the sheet is not read-only.
        for (const auto& [index, control] : {std::pair<int, int>{0, IDC_BASIC_COPIES_EDIT},
                                         std::pair<int, int>{2, IDC_LAYOUT_PAGES_COMBO}}) {
            SendMessageW(sheets[0], PSM_SETCURSEL, index, 0);
            HWND page = reinterpret_cast<HWND>(SendMessageW(sheets[0], PSM_GETCURRENTPAGEHWND, 0, 0));
            ASSERT_NE(GetDlgItem(page, control), nullptr) << "page " << index;
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, control)) != 0, !readOnly) << "page " << index;
        }
        PostMessageW(sheets[0], PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        EXPECT_EQ(Finish(process), 1u);
    }
}

TEST_F(SheetHostProcess, ApplyThenOkCopiesOneDevmodeEachTime)
{
    const std::u16string out = TempPath(u"qo-sheet-apply.bin");
    DeleteFileW(qo::W(out));
    HANDLE process = Start(u"--devmode-out " + Quoted(out) + u" " + Quoted(kSeriesPrinter));
    std::vector<HWND> sheets = Sheets(Caption(kSeriesPrinter), 1);
    ASSERT_EQ(sheets.size(), 1u);
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheets[0], PSM_GETCURRENTPAGEHWND, 0, 0));
    // PSM_CHANGED marks the page as changed so that Apply commits. It is sent, not posted, so
    // Apply has finished before OK is posted.
    SendMessageW(sheets[0], PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    SendMessageW(sheets[0], PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
    PostMessageW(sheets[0], PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_EQ(Finish(process), 0u);
    const std::string copies = ReadBytes(qo::W(out));
    // Each commit appends one whole record to the file: Apply and OK give at least two, and the
    // size must be a whole multiple of the record size.
    ASSERT_GE(copies.size(), 2 * kPcl6DevmodeSize) << "Apply and OK each copy the DEVMODE";
    ASSERT_EQ(copies.size() % kPcl6DevmodeSize, 0u);
    const std::string first = copies.substr(0, kPcl6DevmodeSize);
    EXPECT_EQ(first.substr(220, 4), "PRIV");
    for (size_t at = kPcl6DevmodeSize; at < copies.size(); at += kPcl6DevmodeSize)
        EXPECT_EQ(copies.substr(at, kPcl6DevmodeSize), first) << "copy at " << at;
    DeleteFileW(qo::W(out));
}

TEST_F(SheetHostProcess, DeviceSheetNeverCopiesADevmode)
{
    const std::u16string out = TempPath(u"qo-sheet-device.bin");
    DeleteFileW(qo::W(out));
    HANDLE process = Start(u"--device --devmode-out " + Quoted(out) + u" " + Quoted(kSeriesPrinter));
    std::vector<HWND> sheets = Sheets(std::u16string(kSeriesPrinter) + u" Properties", 1);
    ASSERT_EQ(sheets.size(), 1u);
    // A device sheet has just the one device settings page.
    EXPECT_EQ(TabCount(sheets[0]), 1);
    EXPECT_EQ(PageText(sheets[0], 0), u"Device settings placeholder page");
    PostMessageW(sheets[0], PSM_PRESSBUTTON, PSBTN_OK, 0);
    // sheethost exits 0 but writes no file.
    EXPECT_EQ(Finish(process), 0u) << "OK, although the device sheet reports no result";
    EXPECT_EQ(GetFileAttributesW(qo::W(out)), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SheetHostProcess, TwoSheetsOnTwoThreadsEachCommitTheirOwn)
{
    const std::u16string out = TempPath(u"qo-sheet-threads.bin");
    for (const char16_t* suffix : {u".1", u".2"})
        DeleteFileW(qo::W(out + suffix));
    // With --threads 2, sheethost shows two sheets and writes to the output path with the suffixes
    // .1 and .2.
    HANDLE process = Start(u"--threads 2 --devmode-out " + Quoted(out) + u" " + Quoted(kSeriesPrinter));
    std::vector<HWND> sheets = Sheets(Caption(kSeriesPrinter), 2);
    ASSERT_EQ(sheets.size(), 2u);
    // The two sheets belong to different threads.
    EXPECT_NE(GetWindowThreadProcessId(sheets[0], nullptr), GetWindowThreadProcessId(sheets[1], nullptr));
    for (HWND sheet : sheets)
        PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_EQ(Finish(process), 0u);
    for (const char16_t* suffix : {u".1", u".2"}) {
        const std::string copies = ReadBytes(qo::W(out + suffix));
        // Each file must hold at least one record, with PRIV at the start of its private part.
        EXPECT_GE(copies.size(), size_t(kPcl6DevmodeSize)) << qo::Narrow(suffix);
        EXPECT_EQ(copies.substr(220, 4), "PRIV");
        DeleteFileW(qo::W(out + suffix));
    }
}

}  // namespace
