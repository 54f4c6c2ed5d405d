// What the PCL6 library answers about the device, probed through its exports as the spooler, applications
// and the XPS print path call them: the library is loaded from the driver folder and the custom papers come
// from the user's settings file.
#include "Pcl6TestSupport.h"

#include "PaperSize.h"
#include "Pcl6Devmode.h"
#include "SettingsStore.h"
#include "UserSettingsFile.h"
#include "QoPrinterUi.h"

#include <cstring>
#include <vector>

using namespace pcl6test;

namespace {

// The printer name handed to every export below in place of a printer handle; the expected answers
// in this file are those for this name with the two custom papers stored.
constexpr WCHAR kPrinter[] = L"Quorel CedarFX Series PCL6";

using CapabilitiesFn = DWORD(WINAPI*)(HANDLE, WCHAR*, WORD, void*, DEVMODEW*);
// MxdcGetPDEVAdjustment as the XPS print path calls it: the DEVMODE, an input block, then the collection.
using AdjustmentFn = HRESULT(WINAPI*)(HANDLE, ULONG, const DEVMODEW*, ULONG, const VOID*, ULONG,
                                      PrintPropertiesCollection*);
using JobAttributesFn = BOOL(WINAPI*)(HANDLE, PDEVMODEW, DWORD, LPBYTE);
using QueryPrintFn = BOOL(WINAPI*)(PDEVQUERYPRINT_INFO);
using ConvertFn = BOOL(WINAPI*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);

// Size and dots take the same numbers, and lstrcpynW's count of 26 keeps at most 25 characters
// plus the terminator; Label's 2362 x 3543 is later expected back as 1000 x 1500 from DC_PAPERSIZE
// and named "(100 x 150mm)".
CustomPaperRecord Paper(const WCHAR* name, uint16_t id, uint16_t width, uint16_t length)
{
    CustomPaperRecord record = {};
    record.width = width;
    record.length = length;
    lstrcpynW(record.name, name, 26);
    record.paperId = id;
    record.unit = 1;
    record.widthDots = width;
    record.lengthDots = length;
    return record;
}

// The library and the settings file are set up once for the whole suite, so every test shares the
// one module handle and sees the same two custom papers.
class DeviceProbe : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // LOAD_WITH_ALTERED_SEARCH_PATH makes the library's own dependencies resolve from the
        // driver folder rather than from the test program's folder.
        module = LoadLibraryExW(qo::W(DriverFolder() + u"\\qorowanPCL6UI.dll"), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        ASSERT_NE(module, nullptr);
        // The user's custom papers: 100 x 150 mm and 80 x 200 mm.
        WCHAR path[MAX_PATH];
        ASSERT_TRUE(GetSettingsFilePath(path));
        // Starting from no settings file leaves the store holding only the two papers saved below,
        // which is what the counts of 30 and the codes 288 and 289 at the end of the list depend
        // on.
        DeleteFileW(path);
        CustomPaperStore store;
        ASSERT_EQ(store.Init(), 1);
        // Each record's own name field is the key it is saved under; an ASSERT here ends
        // SetUpTestSuite early and leaves the store partly filled.
        for (const CustomPaperRecord& paper : {Paper(L"Label", 288, 2362, 3543), Paper(L"Strip", 289, 1890, 4724)})
            ASSERT_EQ(store.Save(paper.name, paper), 1);
    }
    template <typename F>
    static F Get(const char* name)
    {
        // GetProcAddress gives null for a name the library does not export, and the cast passes
        // that null on unchanged.
        return reinterpret_cast<F>(GetProcAddress(module, name));
    }
    static DWORD Ask(WORD capability, void* output = nullptr)
    {
        // Every capability is asked with no handle and no DEVMODE, so the answers are the driver's
        // defaults plus the stored papers; with no output buffer the call returns only the count
        // or value.
        return Get<CapabilitiesFn>("DrvDeviceCapabilities")(nullptr, const_cast<WCHAR*>(kPrinter), capability, output,
                                                            nullptr);
    }
    // A complete record built by the library's own initialisers, the base that each test then
    // changes one field at a time.
    static Pcl6Devmode Ours()
    {
        Pcl6Devmode dm = {};
        InitPublicDevmode(&dm.pub, kPrinter);
        InitPrivateDevmode(&dm.priv, kPrinter);
        return dm;
    }
    // static inline lets the handle be defined in the class; it is set in SetUpTestSuite before
    // any test runs.
    static inline HMODULE module;
};

// The names in slots of width characters; a slot holds its name up to the first zero, or whole without one.
std::vector<std::u16string> Slots(const std::vector<WCHAR>& buffer, int width)
{
    std::vector<std::u16string> names;
    // A trailing part shorter than a whole slot is dropped: a buffer of 31 * 64 characters with
    // width 64 gives exactly 31 names.
    for (size_t at = 0; at + width <= buffer.size(); at += width) {
        const WCHAR* slot = buffer.data() + at;
        size_t length = 0;
        while (length < static_cast<size_t>(width) && slot[length]) ++length;
        // A slot the export never wrote still holds '#' filler with no zero, so it comes back as
        // 64 '#' characters rather than as an empty name.
        names.emplace_back(reinterpret_cast<const char16_t*>(slot), length);
    }
    return names;
}

// Each capability is first asked without a buffer and checked against the table; DC_NUP and the
// code 99, which no DC_ constant here names, both expect -1. The capabilities that return arrays
// are then asked again with buffers.
TEST_F(DeviceProbe, CapabilitiesAnswerAsOneTable)
{
    struct Case {
        WORD capability;
        DWORD answer;
    } cases[] = {
        {DC_FIELDS, 0xBF1F},          {DC_PAPERS, 30},          {DC_PAPERSIZE, 30},       {DC_MINEXTENT, 0x04F602FA},
        {DC_MAXEXTENT, 0x0DE4086F},   {DC_BINS, 3},             {DC_DUPLEX, 1},           {DC_SIZE, 220},
        {DC_EXTRA, 5052},             {DC_VERSION, 0x401},      {DC_DRIVER, 0x600},       {DC_BINNAMES, 3},
        {DC_ENUMRESOLUTIONS, 2},      {DC_FILEDEPENDENCIES, 0}, {DC_TRUETYPE, 0},         {DC_PAPERNAMES, 30},
        {DC_ORIENTATION, 90},         {DC_COPIES, 999},         {DC_BINADJUST, 0},        {DC_COLLATE, 1},
        {DC_MEDIAREADY, 28},          {DC_STAPLE, 0},           {DC_PRINTRATEPPM, 0},     {DC_COLORDEVICE, 0},
        {DC_NUP, DWORD(-1)},          {99, DWORD(-1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(c.capability), c.answer) << "capability " << c.capability;

    // Thirty-two codes filled with 0xEEEE: slot 30 still holding the filler after the call shows
    // the export wrote exactly 30.
    std::vector<WORD> codes(32, 0xEEEE);
    ASSERT_EQ(Ask(DC_PAPERS, codes.data()), 30u);
    EXPECT_EQ(std::vector<WORD>(codes.begin(), codes.begin() + 4), (std::vector<WORD>{1, 9, 5, 13}));
    // The last standard code, 280, is followed by the store's papers 288 and 289 in the order they
    // were saved.
    EXPECT_EQ(std::vector<WORD>(codes.begin() + 27, codes.begin() + 31), (std::vector<WORD>{280, 288, 289, 0xEEEE}));

    std::vector<POINT> sizes(31, POINT{-1, -1});
    ASSERT_EQ(Ask(DC_PAPERSIZE, sizes.data()), 30u);
    // DC_PAPERSIZE answers in tenths of a millimetre: Letter 2159 x 2794, the Label 1000 x 1500,
    // the Strip 800 x 2000; index 30 must keep its -1 filler.
    const std::pair<int, POINT> expectedSizes[] = {
        {0, {2159, 2794}}, {1, {2100, 2970}}, {28, {1000, 1500}}, {29, {800, 2000}}, {30, {-1, -1}}};
    for (const auto& [index, size] : expectedSizes) {
        EXPECT_EQ(sizes[index].x, size.x) << index;
        EXPECT_EQ(sizes[index].y, size.y) << index;
    }

    // DC_PAPERNAMES uses 64-character slots; a 31st slot of '#' catches any write past the 30th
    // name.
    std::vector<WCHAR> names(31 * 64, L'#');
    ASSERT_EQ(Ask(DC_PAPERNAMES, names.data()), 30u);
    std::vector<std::u16string> paperNames = Slots(names, 64);
    EXPECT_EQ(paperNames[0], u"Letter");
    EXPECT_EQ(paperNames[1], u"A4");
    EXPECT_EQ(paperNames[27], u"Envelope 114 x 162 mm");
    // The names of custom papers get their size appended in millimetres.
    EXPECT_EQ(paperNames[28], u"Label (100 x 150mm)");
    EXPECT_EQ(paperNames[29], u"Strip (80 x 200mm)");
    EXPECT_EQ(names[30 * 64], L'#') << "nothing past the 30 slots";

    std::vector<WCHAR> bins(3 * 24, L'#');
    ASSERT_EQ(Ask(DC_BINNAMES, bins.data()), 3u);
    EXPECT_EQ(Slots(bins, 24), (std::vector<std::u16string>{u"Automatically Select", u"Tray 1", u"Manual Feed"}));
    WORD binCodes[3] = {};
    Ask(DC_BINS, binCodes);
    // The bin codes pair with the names above by position: 7 with "Automatically Select", 1 with
    // "Tray 1", 4 with "Manual Feed".
    EXPECT_EQ(std::vector<WORD>(binCodes, binCodes + 3), (std::vector<WORD>{7, 1, 4}));
    LONG resolutions[4] = {};
    Ask(DC_ENUMRESOLUTIONS, resolutions);
    // DC_ENUMRESOLUTIONS fills x,y pairs of LONG: 600 x 600 and 1200 x 600.
    EXPECT_EQ(std::vector<LONG>(resolutions, resolutions + 4), (std::vector<LONG>{600, 600, 1200, 600}));
}

// The helper reports the library's colour answer through its exit code; the same executable is
// expected to get 0 under its own name and 1 when run under the publishing program's file name.
TEST_F(DeviceProbe, ColourAnswerFollowsTheCallingProgram)
{
    // The same helper under its own name and copied as the publishing program.
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // A leftover folder from an earlier run makes CreateDirectoryW fail harmlessly, and CopyFileW
    // with FALSE overwrites a leftover copy.
    const std::u16string folder = qo::U16(temp) + u"qo-probe-colour";
    CreateDirectoryW(qo::W(folder), nullptr);
    const std::u16string helper = HelperProgram("pcl6_probe");
    const std::u16string publisher = folder + u"\\MSPUB.EXE";
    ASSERT_TRUE(CopyFileW(qo::W(helper), qo::W(publisher), FALSE));
    const std::pair<std::u16string, DWORD> cases[] = {{helper, 0}, {publisher, 1}};
    for (const auto& [program, answer] : cases) {
        // Both the program and the library path are quoted, so folders with spaces reach the
        // helper whole.
        std::u16string command = u"\"" + program + u"\" \"" + DriverFolder() + u"\\qorowanPCL6UI.dll\"";
        STARTUPINFOW startup = {sizeof startup};
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(CreateProcessW(nullptr, qo::W(command), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
        // The 99 stays if GetExitCodeProcess fails, which cannot be mistaken for either expected
        // answer.
        DWORD code = 99;
        GetExitCodeProcess(process.hProcess, &code);
        EXPECT_EQ(code, answer) << qo::Narrow(program);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    DeleteFileW(qo::W(publisher));
    RemoveDirectoryW(qo::W(folder));
}

TEST_F(DeviceProbe, ConversionExportRefusesWhatDoesNotFit)
{
    auto convert = Get<ConvertFn>("DrvConvertDevMode");
    Pcl6Devmode ours = Ours();
    // 64 bytes of 0xEE after the 220-byte header act as a guard; the loop below proves the failed
    // conversion wrote nothing past the size it was given.
    std::vector<BYTE> buffer(220 + 64, 0xEE);
    auto* out = reinterpret_cast<DEVMODEW*>(buffer.data());
    memset(out, 0, 220);
    out->dmSize = 220;   // a header without a driver version: the conversion would take our whole size
    LONG needed = 220;
    // CDM_CONVERT into a 220-byte output must fail with ERROR_INSUFFICIENT_BUFFER instead of
    // writing the library's full record.
    EXPECT_FALSE(convert(const_cast<WCHAR*>(kPrinter), &ours.pub, out, &needed, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    for (size_t i = 220; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xEE) << "guard byte " << i;

    Pcl6Devmode defaults;
    // 100 is too small for the defaults, so the first call fails but reports the full record size
    // in needed, and the second call with that size succeeds.
    needed = 100;
    EXPECT_FALSE(convert(const_cast<WCHAR*>(kPrinter), nullptr, &defaults.pub, &needed, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(needed, LONG(kPcl6DevmodeSize));
    ASSERT_TRUE(convert(const_cast<WCHAR*>(kPrinter), nullptr, &defaults.pub, &needed, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(memcmp(defaults.priv.signature, "PRIV", 4), 0);
    // The filled record's dmDriverExtra equals the 5052 that DC_EXTRA reports.
    EXPECT_EQ(defaults.pub.dmDriverExtra, 5052);
}

// An XPS property collection of the three properties the library knows.
struct Adjustment {
    // The area starts at -1 and both integer properties at 7, so any value the export writes shows
    // up as a change.
    LONG area[4] = {-1, -1, -1, -1};
    PrintNamedProperty properties[3];
    PrintPropertiesCollection collection;
    // Passing kPropertyTypeInt32 gives the area property the wrong type. The collection points
    // into this object's own array and the blob into its own area, so a copy would still point at
    // the original.
    explicit Adjustment(EPrintPropertyType areaType = kPropertyTypeBuffer)
    {
        properties[0].propertyName = const_cast<WCHAR*>(L"MxdcImageableArea");
        properties[0].propertyValue.ePropertyType = areaType;
        properties[0].propertyValue.value.propertyBlob = {sizeof area, area};
        properties[1].propertyName = const_cast<WCHAR*>(L"MxdcImageCompressionType");
        properties[1].propertyValue.ePropertyType = kPropertyTypeInt32;
        properties[1].propertyValue.value.propertyInt32 = 7;
        properties[2].propertyName = const_cast<WCHAR*>(L"MxdcDotsPerInch");
        properties[2].propertyValue.ePropertyType = kPropertyTypeInt32;
        properties[2].propertyValue.value.propertyInt32 = 7;
        collection = {3, properties};
    }
};

// Bytes placed right before a page that may not be read: a read past them is an access violation.
class GuardedBytes {
public:
    // Two pages are committed and the second made unreadable; the bytes are placed at the end of
    // the first, so with size 60 they start at base + 4036 and the next byte read faults.
    GuardedBytes(const void* bytes, size_t size)
    {
        base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * kPage, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old = 0;
        // If allocation fails, the size exceeds a page or the protection fails, at_ stays null and
        // As returns null.
        if (!base_ || size > kPage || !VirtualProtect(base_ + kPage, kPage, PAGE_NOACCESS, &old))
            return;
        at_ = base_ + kPage - size;
        memcpy(at_, bytes, size);
    }
    ~GuardedBytes()
    {
        if (base_)
            VirtualFree(base_, 0, MEM_RELEASE);
    }
    template <typename T>
    T* As() const
    {
        return reinterpret_cast<T*>(at_);
    }

private:
    static constexpr size_t kPage = 4096;
    BYTE* base_ = nullptr;
    BYTE* at_ = nullptr;
};

TEST_F(DeviceProbe, XpsAdjustmentReadsOnlyWhatTheCallerGave)
{
    auto adjust = Get<AdjustmentFn>("MxdcGetPDEVAdjustment");
    ASSERT_NE(adjust, nullptr);
    Pcl6Devmode a4 = Ours();
    a4.pub.dmPaperSize = DMPAPER_A4;
    Pcl6Devmode custom = Ours();
    custom.pub.dmPaperSize = 288;
    custom.pub.dmPrintQuality = 0;
    // The expected right and bottom values follow the paper: 206000 x 293000 for A4, and 96000 x
    // 146000 for the 100 x 150 mm Label.
    struct Case {
        const char* what;
        Pcl6Devmode* devmode;
        DWORD cbDevmode;
        std::vector<LONG> area;
        LONG dpi;
    } cases[] = {
        {"A4", &a4, kPcl6DevmodeSize, {4000, 4000, 206000, 293000}, 7},
        {"custom paper of the store", &custom, kPcl6DevmodeSize, {4000, 4000, 96000, 146000}, 600},
        {"private part beyond the given size", &custom, 220, {4000, 4000, 206000, 293000}, 600},
    };
    // The third case gives only the 220-byte public part, so paper 288 is not looked up in the
    // store and the area equals the A4 row, while the dpi is still 600.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Adjustment adjustment;
        // The input block the XPS print path passes is empty.
        EXPECT_EQ(adjust(nullptr, c.cbDevmode, &c.devmode->pub, 0, nullptr, sizeof adjustment.collection,
                         &adjustment.collection),
                  S_OK);
        EXPECT_EQ(std::vector<LONG>(adjustment.area, adjustment.area + 4), c.area);
        // The compression property is set to 0 in every case.
        EXPECT_EQ(adjustment.properties[1].propertyValue.value.propertyInt32, 0);
        EXPECT_EQ(adjustment.properties[2].propertyValue.value.propertyInt32, c.dpi);
    }
    // With the area given as an integer, the call fails and property 1 keeps its 7, so nothing
    // after the misfit is written.
    Adjustment wrongType(kPropertyTypeInt32);
    EXPECT_EQ(adjust(nullptr, kPcl6DevmodeSize, &a4.pub, 0, nullptr, sizeof wrongType.collection, &wrongType.collection),
              E_NOTIMPL)
        << "stops at a misfit";
    EXPECT_EQ(wrongType.properties[1].propertyValue.value.propertyInt32, 7);
    PrintPropertiesCollection empty = {0, nullptr};
    // A collection with no properties is refused too.
    EXPECT_EQ(adjust(nullptr, kPcl6DevmodeSize, &a4.pub, 0, nullptr, sizeof empty, &empty), E_NOTIMPL);

    // What lies past the sizes the caller gave is never read: the DEVMODE header cut short, a collection of which
    // the caller vouches for the count only, each against a page that may not be read.
    {
        // Only 60 bytes of the DEVMODE lie before the unreadable page, matching the 60 given, so
        // any read of the fields beyond them would fault.
        GuardedBytes shortDevmode(&a4.pub, 60);
        Adjustment adjustment;
        EXPECT_EQ(adjust(nullptr, 60, shortDevmode.As<DEVMODEW>(), 0, nullptr, sizeof adjustment.collection,
                         &adjustment.collection),
                  E_NOTIMPL);
        EXPECT_EQ(adjustment.area[0], -1) << "no DEVMODE, no imageable area";
    }
    {
        Adjustment adjustment;
        // Only the count lies in readable memory, and the size given is just the count's size; the
        // properties pointer lies in the unreadable page, so the export must refuse without
        // reading it.
        GuardedBytes count(&adjustment.collection, sizeof adjustment.collection.numberOfProperties);
        EXPECT_EQ(adjust(nullptr, kPcl6DevmodeSize, &a4.pub, 0, nullptr, sizeof adjustment.collection.numberOfProperties,
                         count.As<PrintPropertiesCollection>()),
                  E_NOTIMPL);
        EXPECT_EQ(adjustment.area[0], -1);
    }
    {
        // A public part that ends before the fields the answer needs.
        Pcl6Devmode cut = a4;
        // dmSize says 60 although the full size is given, so the export has to honour the record's
        // own header as well as the caller's size.
        cut.pub.dmSize = 60;
        Adjustment adjustment;
        EXPECT_EQ(adjust(nullptr, kPcl6DevmodeSize, &cut.pub, 0, nullptr, sizeof adjustment.collection,
                         &adjustment.collection),
                  E_NOTIMPL);
        EXPECT_EQ(adjustment.area[0], -1);
    }
}

TEST_F(DeviceProbe, JobAttributesOfOursAndOfAForeignDevmode)
{
    auto attributes = Get<JobAttributesFn>("DrvQueryJobAttributes");
    Pcl6Devmode booklet = Ours();
    booklet.priv.MultipleUp = 4;
    booklet.priv.SimpleBookle = 1;
    booklet.pub.dmCopies = 2;
    Pcl6Devmode foreign = Ours();   // another driver's: its extra bytes are not ours even where they read "PRIV"
    // A dmDriverExtra of 5000 instead of the library's 5052 marks the extra bytes as another
    // driver's, so only the public copies count is used.
    foreign.pub.dmDriverExtra = 5000;
    foreign.pub.dmCopies = 3;
    // A copy of the booklet record with its signature broken: its four-up booklet settings are
    // ignored, but the public copies count of 2 still applies.
    Pcl6Devmode unsigned_ = booklet;
    memcpy(unsigned_.priv.signature, "XXXX", 4);
    struct Case {
        const char* what;
        Pcl6Devmode* devmode;
        DWORD pagesPerSide, order, copies;
    } cases[] = {
        {"booklet, four per side", &booklet, 4, BOOKLET_PAGE_ORDER, 2},
        {"another driver's record", &foreign, 1, 0, 3},
        {"no signature", &unsigned_, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Levels 3 and 4 are both asked; every field checked is one both levels share.
        for (DWORD level : {3u, 4u}) {
            ATTRIBUTE_INFO_4 info;
            // The 0xEE fill makes a field the export leaves unset fail its check.
            memset(&info, 0xEE, sizeof info);
            ASSERT_TRUE(attributes(nullptr, &c.devmode->pub, level, reinterpret_cast<BYTE*>(&info)));
            EXPECT_EQ(info.dwJobNumberOfPagesPerSide, c.pagesPerSide);
            EXPECT_EQ(info.dwDrvNumberOfPagesPerSide, c.pagesPerSide);
            EXPECT_EQ(info.dwNupBorderFlags, DWORD(NUP_BORDER_FLAG));
            EXPECT_EQ(info.dwJobPageOrderFlags, c.order);
            EXPECT_EQ(info.dwJobNumberOfCopies, c.copies);
            EXPECT_EQ(info.dwDrvNumberOfCopies, c.copies);
            EXPECT_EQ(info.dmPrintQuality, 600);
            EXPECT_EQ(info.dmYResolution, 600);
        }
    }
    ATTRIBUTE_INFO_4 info = {};
    // Level 2 is refused.
    EXPECT_FALSE(attributes(nullptr, &booklet.pub, 2, reinterpret_cast<BYTE*>(&info)));
}

TEST_F(DeviceProbe, HeldJobsGetTheirMessageWithinTheCallersBuffer)
{
    auto query = Get<QueryPrintFn>("DevQueryPrintEx");
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(kPrinter), &printer, nullptr));
    Pcl6Devmode good = Ours();
    Pcl6Devmode odd = Ours();
    // 200 is not the library's public size, so this record is held with the message below.
    odd.pub.dmSize = 200;
    const std::u16string message =
        u"This document cannot be printed with its settings. Open Printing Preferences, check the settings and print "
        u"it again.";
    struct Case {
        const char* what;
        DEVMODEW* devmode;
        WORD level;
        DWORD cch;
        BOOL printable;
        std::u16string text;
    } cases[] = {
        {"our record", &good.pub, 1, 10, TRUE, u""},
        {"no record", nullptr, 1, 10, TRUE, u""},
        {"odd size, ten characters", &odd.pub, 1, 10, FALSE, message.substr(0, 9)},
        {"odd size, whole message", &odd.pub, 1, 200, FALSE, message},
        {"level 0", &good.pub, 0, 10, FALSE, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WCHAR text[200 + 8];
        for (WCHAR& ch : text)
            ch = L'#';
        // Only the first character is zeroed, so a call that writes nothing reads as empty, while
        // the '#' after it exposes any write past cch.
        text[0] = 0;
        DEVQUERYPRINT_INFO info = {sizeof info, c.level, printer, c.devmode, text, c.cch, 0};
        EXPECT_EQ(query(&info), c.printable);
        EXPECT_EQ(qo::U16(text), c.text);
        if (!c.text.empty()) {
            // cchNeeded is the whole message plus its terminator even when only 9 characters fit
            // in a 10-character buffer.
            EXPECT_EQ(info.cchNeeded, message.size() + 1);
            EXPECT_EQ(text[c.cch], L'#') << "nothing past the buffer";
        }
    }
    // A null info block is refused.
    EXPECT_FALSE(query(nullptr));
    ClosePrinter(printer);
}

TEST_F(DeviceProbe, DocumentAndDriverEventsAnswer)
{
    auto documentEvent =
        Get<INT(WINAPI*)(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID)>("DrvDocumentEvent");
    auto driverEvent = Get<BOOL(WINAPI*)(DWORD, DWORD, LPBYTE, LPARAM)>("DrvDriverEvent");
    ASSERT_TRUE(documentEvent && driverEvent);
    // Exactly five document events are expected to return 1, and every other event in the range 0.
    for (int event = DOCUMENTEVENT_FIRST; event <= DOCUMENTEVENT_LAST; ++event) {
        const bool handled = event == DOCUMENTEVENT_CREATEDCPRE || event == DOCUMENTEVENT_STARTDOC ||
                             event == DOCUMENTEVENT_STARTPAGE || event == DOCUMENTEVENT_ENDPAGE ||
                             event == DOCUMENTEVENT_STARTDOCPOST;
        EXPECT_EQ(documentEvent(nullptr, nullptr, event, 0, nullptr, 0, nullptr), handled ? 1 : 0) << event;
    }
    // Initialise, delete and the code 7 all expect FALSE.
    for (DWORD event : {DWORD(DRIVER_EVENT_INITIALIZE), DWORD(DRIVER_EVENT_DELETE), DWORD(7)})
        EXPECT_FALSE(driverEvent(event, 1, nullptr, 0)) << event;
}

}  // namespace
