// A table of DEVMODEs handed to both printers of the package through both ways a program hands one in:
// the driver's DrvConvertDevMode export and DocumentPropertiesW (our spooler layer). Every row is printed as
// each way returned it; both ways must agree, give values the printer prints with, and give a DEVMODE of the
// other printer this printer's own sizes, versions and private part.
#include <algorithm>

#include "Pcl6TestSupport.h"
#include "TestPrinters.h"

#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace pcl6test;

namespace {

using ConvertFn = BOOL(WINAPI*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
constexpr DWORD kCdmConvert = 1;
constexpr DWORD kCdmConvert351 = 2;

struct Printer {
    const WCHAR* name;
    const char16_t* driver;
    const char16_t* library;   // its user interface library in the driver folder
    WORD driverVersion, driverExtra;
};
const Printer kPcl6 = {L"QoTest Table PCL6", u"Quorel CedarFX Series PCL6", u"qorowanPCL6UI.dll", 0x600, 5052};
const Printer kFax = {L"QoTest Table Fax", u"Quorel CedarFX Fax", u"qocedarfaxui.dll", 0x500, 4844};

using Bytes = std::vector<BYTE>;
DEVMODEW& Dm(Bytes& bytes) { return *reinterpret_cast<DEVMODEW*>(bytes.data()); }
const DEVMODEW& Dm(const Bytes& bytes) { return *reinterpret_cast<const DEVMODEW*>(bytes.data()); }
// The PCL6 private part's pages per sheet (MultipleUp) and its signature.
constexpr size_t kMultipleUp = 220 + 284;
int16_t MultipleUp(const Bytes& bytes)
{
    int16_t value;
    memcpy(&value, bytes.data() + kMultipleUp, sizeof value);
    return value;
}
bool HasPriv(const Bytes& bytes) { return bytes.size() >= 224 && memcmp(bytes.data() + 220, "PRIV", 4) == 0; }

// A buffer handed to a driver that ends where an inaccessible region begins (VirtualAlloc, PAGE_NOACCESS). A
// vectored exception handler notes any access to that region, or a write to a buffer handed over read-only,
// opens the pages and lets the call go on, so that one call shows how far it went.
class GuardedBuffer {
public:
    static constexpr size_t kGuardBytes = 3 * 4096;   // more than a whole record
    explicit GuardedBuffer(size_t capacity)
    {
        usable_ = (capacity + 4095) / 4096 * 4096;
        base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, usable_ + kGuardBytes, MEM_COMMIT | MEM_RESERVE,
                                                PAGE_READWRITE));
        Register(this);
    }
    ~GuardedBuffer()
    {
        Unregister(this);
        VirtualFree(base_, 0, MEM_RELEASE);
    }
    // A record of size bytes, aligned as a DEVMODE is, ending at most three bytes before the guard; every other
    // byte of the buffer and of the guard region holds fill.
    BYTE* Place(const BYTE* data, size_t size, BYTE fill, bool readOnly)
    {
        DWORD old;
        VirtualProtect(base_, usable_ + kGuardBytes, PAGE_READWRITE, &old);
        memset(base_, fill, usable_ + kGuardBytes);
        size_ = size;
        fill_ = fill;
        record_ = base_ + usable_ - ((size + 3) & ~size_t(3));
        if (data)
            memcpy(record_, data, size);
        touchedGuard_ = false;
        wroteReadOnly_ = false;
        readOnly_ = readOnly;
        if (readOnly)
            VirtualProtect(base_, usable_, PAGE_READONLY, &old);
        VirtualProtect(base_ + usable_, kGuardBytes, PAGE_NOACCESS, &old);
        return record_;
    }
    DEVMODEW* Dm() { return reinterpret_cast<DEVMODEW*>(record_); }
    bool TouchedGuard() const { return touchedGuard_; }
    bool WroteReadOnly() const { return wroteReadOnly_; }
    // Bytes written past the record: up to the last byte after it that no longer holds the fill.
    size_t BytesPast() const
    {
        DWORD old;
        VirtualProtect(base_, usable_ + kGuardBytes, PAGE_READWRITE, &old);
        const BYTE* end = record_ + size_;
        size_t past = 0;
        for (const BYTE* b = end; b < base_ + usable_ + kGuardBytes; ++b)
            if (*b != fill_)
                past = b - end + 1;
        return past;
    }
    // The record with whatever was written past it.
    Bytes Record() const { return Bytes(record_, record_ + size_ + BytesPast()); }

private:
    static LONG CALLBACK Handler(EXCEPTION_POINTERS* info)
    {
        const EXCEPTION_RECORD* e = info->ExceptionRecord;
        if (e->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || e->NumberParameters < 2)
            return EXCEPTION_CONTINUE_SEARCH;
        const BYTE* at = reinterpret_cast<const BYTE*>(e->ExceptionInformation[1]);
        for (GuardedBuffer* g : Buffers()) {
            DWORD old;
            if (at >= g->base_ + g->usable_ && at < g->base_ + g->usable_ + kGuardBytes) {
                g->touchedGuard_ = true;
                VirtualProtect(g->base_, g->usable_ + kGuardBytes, PAGE_READWRITE, &old);
                return EXCEPTION_CONTINUE_EXECUTION;
            }
            if (g->readOnly_ && at >= g->base_ && at < g->base_ + g->usable_ && e->ExceptionInformation[0] == 1) {
                g->wroteReadOnly_ = true;
                VirtualProtect(g->base_, g->usable_, PAGE_READWRITE, &old);
                return EXCEPTION_CONTINUE_EXECUTION;
            }
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }
    static std::vector<GuardedBuffer*>& Buffers()
    {
        static std::vector<GuardedBuffer*> buffers;
        return buffers;
    }
    static void Register(GuardedBuffer* g)
    {
        static PVOID handler = AddVectoredExceptionHandler(1, Handler);
        (void)handler;
        Buffers().push_back(g);
    }
    static void Unregister(GuardedBuffer* g) { std::erase(Buffers(), g); }

    BYTE* base_ = nullptr;
    BYTE* record_ = nullptr;
    size_t usable_ = 0, size_ = 0;
    BYTE fill_ = 0;
    bool readOnly_ = false;
    volatile bool touchedGuard_ = false, wroteReadOnly_ = false;
};

// The private fields a user set in the PCL6 printer's sheet (offsets in the record), and whether a record
// carries them or the driver's defaults.
struct PrivateField {
    const char* name;
    size_t offset;
    int16_t chosen, byDefault;
};
constexpr PrivateField kPcl6Private[] = {
    {"MultipleUp", 220 + 284, 4, 1}, {"PageBorder", 220 + 288, 1, 0}, {"TonerSavingMode", 220 + 1950, 2, 0},
    {"HeaderFontSize", 220 + 3374, 12, 9}, {"WatermarkData.id", 220 + 1968, 2, 0},
};
constexpr size_t kFavoriteName = 220 + 340, kWatermarkName = 220 + 1968 + 4, kSecureUserName = 220 + 4882;
std::u16string WideAt(const Bytes& b, size_t offset, size_t chars)
{
    std::u16string text(reinterpret_cast<const char16_t*>(b.data() + offset), chars);
    return text.substr(0, text.find(u'\0'));
}
void PutWide(Bytes& b, size_t offset, const char16_t* text)
{
    memcpy(b.data() + offset, text, (std::char_traits<char16_t>::length(text) + 1) * 2);
}
int16_t I16(const Bytes& b, size_t offset)
{
    int16_t value;
    memcpy(&value, b.data() + offset, 2);
    return value;
}
// "chosen" when every field holds the user's value, "default" when every one holds the driver's.
std::string Pcl6PrivateState(const Bytes& b)
{
    bool chosen = HasPriv(b) && WideAt(b, kFavoriteName, 256) == u"Row favourite" &&
                  WideAt(b, kWatermarkName, 33) == u"Watermark" && WideAt(b, kSecureUserName, 33) == u"alice";
    bool byDefault = HasPriv(b) && WideAt(b, kFavoriteName, 256) != u"Row favourite" &&
                     WideAt(b, kSecureUserName, 33).empty();
    for (const PrivateField& f : kPcl6Private) {
        chosen = chosen && I16(b, f.offset) == f.chosen;
        byDefault = byDefault && I16(b, f.offset) == f.byDefault;
    }
    return chosen ? "chosen" : byDefault ? "default" : "mixed";
}

class DevmodeTable : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const Printer* printer : {&kPcl6, &kFax})
            ASSERT_TRUE(WritePrinterKey(printer->name, u"FILE:", printer->driver));
    }
    static void TearDownTestSuite()
    {
        for (const Printer* printer : {&kPcl6, &kFax}) {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Printers\\DevModePerUser", printer->name);
            RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                           qo::W(u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + qo::U16(printer->name)));
        }
    }

    // DocumentPropertiesW with in (or none) into a buffer of the size the printer asks for; empty on failure.
    static Bytes Properties(const Printer& printer, const Bytes* in)
    {
        Bytes out;
        LONG size = DocumentPropertiesW(nullptr, nullptr, const_cast<WCHAR*>(printer.name), nullptr, nullptr, 0);
        if (size >= LONG(sizeof(DEVMODEW))) {
            out.assign(size, 0);
            Bytes copy = in ? *in : Bytes();
            const DWORD mode = in ? DM_IN_BUFFER | DM_OUT_BUFFER : DM_OUT_BUFFER;
            if (DocumentPropertiesW(nullptr, nullptr, const_cast<WCHAR*>(printer.name), &Dm(out),
                                    in ? &Dm(copy) : nullptr, mode) != IDOK)
                out.clear();
        }
        if (out.empty())
            printf("DocumentPropertiesW(%s): size %ld, error %lu\n", qo::Narrow(qo::U16(printer.name)).c_str(),
                   long(size), (unsigned long)GetLastError());
        return out;
    }
    // The driver's DrvConvertDevMode (CDM_CONVERT) into an output whose header is unset, as a caller that only
    // knows the size the driver asked for passes it, or into the 3.51 form (CDM_CONVERT351, 304 bytes); empty
    // when it answered FALSE. The output buffer starts filled with fill.
    static Bytes Convert(const Printer& printer, const Bytes& in, DWORD mode = kCdmConvert, BYTE fill = 0)
    {
        HMODULE library = LoadLibraryW(qo::W(DriverFolder() + u"\\" + printer.library));
        auto convert = library ? reinterpret_cast<ConvertFn>(GetProcAddress(library, "DrvConvertDevMode")) : nullptr;
        Bytes out;
        if (convert) {
            out.assign(mode == kCdmConvert351 ? 304u : printer.driverExtra + 220u, fill);
            memset(out.data(), 0, offsetof(DEVMODEW, dmFields));
            Dm(out).dmSize = 220;
            LONG needed = static_cast<LONG>(out.size());
            Bytes copy = in;
            if (!convert(const_cast<WCHAR*>(printer.name), &Dm(copy), &Dm(out), &needed, mode))
                out.clear();
        }
        if (library)
            FreeLibrary(library);
        return out;
    }

    struct Row {
        std::string what;
        const Printer* from;   // whose default the DEVMODE starts from; null: the printer's own
        std::function<void(Bytes&)> spoil;
    };

    static void Print(const char* printer, const std::string& what, const char* way, const Bytes& out)
    {
        if (out.empty()) {
            printf("%-5s %-22s %-18s FAILED\n", printer, what.c_str(), way);
            return;
        }
        const DEVMODEW& d = Dm(out);
        printf("%-5s %-22s %-18s paper %3d %5d x %5d  duplex %6d color %6d quality %6d x %6d tt %6d orient %d "
               "copies %d  spec %#x ver %#x extra %4d %s nup %d\n",
               printer, what.c_str(), way, d.dmPaperSize, d.dmPaperWidth, d.dmPaperLength, d.dmDuplex, d.dmColor,
               d.dmPrintQuality, d.dmYResolution, d.dmTTOption, d.dmOrientation, d.dmCopies, d.dmSpecVersion,
               d.dmDriverVersion, d.dmDriverExtra, HasPriv(out) ? "PRIV" : "----",
               HasPriv(out) ? MultipleUp(out) : 0);
    }
};

// Values out of every range, and the other printer's own DEVMODE, through both ways into each printer.
TEST_F(DevmodeTable, BothWaysRepairByOneRuleAndKeepTheirOwnRecord)
{
    const Bytes pcl6 = Properties(kPcl6, nullptr);
    const Bytes fax = Properties(kFax, nullptr);
    ASSERT_EQ(pcl6.size(), 5272u);
    ASSERT_EQ(fax.size(), 5064u);

    std::vector<Row> rows;
    auto field = [&](const char* name, auto member) {
        for (int value : {0, -1, 32767, -32768})
            rows.push_back({std::string(name) + "=" + std::to_string(value), nullptr,
                            [member, value](Bytes& b) { Dm(b).*member = static_cast<short>(value); }});
    };
    field("dmPaperSize", &DEVMODEW::dmPaperSize);
    field("dmPaperLength", &DEVMODEW::dmPaperLength);
    field("dmPaperWidth", &DEVMODEW::dmPaperWidth);
    field("dmDuplex", &DEVMODEW::dmDuplex);
    field("dmColor", &DEVMODEW::dmColor);
    field("dmYResolution", &DEVMODEW::dmYResolution);
    field("dmTTOption", &DEVMODEW::dmTTOption);
    field("dmPrintQuality", &DEVMODEW::dmPrintQuality);
    field("dmOrientation", &DEVMODEW::dmOrientation);
    // Pages per sheet the driver does not print: out of range, and within 1..23 but not among its own.
    for (int value : {0, -1, 32767, -32768, 3, 5, 23})
        rows.push_back({"MultipleUp=" + std::to_string(value), &kPcl6, [value](Bytes& b) {
                            const int16_t v = static_cast<int16_t>(value);
                            memcpy(b.data() + kMultipleUp, &v, sizeof v);
                        }});
    rows.push_back({"fax DEVMODE", &kFax, [](Bytes&) {}});
    rows.push_back({"fax, spec 0x320", &kFax, [](Bytes& b) { Dm(b).dmSpecVersion = 0x320; }});
    rows.push_back({"PCL6 DEVMODE", &kPcl6, [](Bytes&) {}});

    for (const Printer* printer : {&kPcl6, &kFax}) {
        const bool isPcl6 = printer == &kPcl6;
        const char* label = isPcl6 ? "PCL6" : "fax";
        const Bytes own = isPcl6 ? pcl6 : fax;
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(label) + " " + row.what);
            const Printer* from = row.from ? row.from : printer;
            Bytes in = from == &kPcl6 ? pcl6 : fax;
            row.spoil(in);
            const Bytes converted = Convert(*printer, in);
            const Bytes properties = Properties(*printer, &in);
            Print(label, row.what, "DrvConvertDevMode", converted);
            Print(label, row.what, "DocumentProperties", properties);
            ASSERT_FALSE(converted.empty());
            ASSERT_FALSE(properties.empty());
            // The PCL6 printer answers DocumentPropertiesW in the smaller sizes of its record and the caller's:
            // the other printer's record gets the other printer's private size back, zeroed.
            const bool callersShape = isPcl6 && from != printer;
            for (const Bytes* out : {&converted, &properties}) {
                const DEVMODEW& d = Dm(*out);
                EXPECT_EQ(d.dmSize, 220);
                EXPECT_EQ(d.dmSpecVersion, 0x401);
                if (out == &properties && callersShape) {
                    EXPECT_EQ(d.dmDriverVersion, kFax.driverVersion);
                    EXPECT_EQ(d.dmDriverExtra, kFax.driverExtra);
                    EXPECT_TRUE(std::all_of(out->begin() + 220, out->begin() + 220 + kFax.driverExtra,
                                            [](BYTE b) { return b == 0; }));
                } else {
                    // The printer's own record, whoever's came in.
                    EXPECT_EQ(d.dmDriverVersion, printer->driverVersion);
                    EXPECT_EQ(d.dmDriverExtra, printer->driverExtra);
                }
                EXPECT_TRUE(d.dmOrientation == DMORIENT_PORTRAIT || d.dmOrientation == DMORIENT_LANDSCAPE);
                EXPECT_TRUE(d.dmPaperSize > 0 && d.dmPaperWidth > 0 && d.dmPaperLength > 0);
                if (isPcl6) {
                    EXPECT_EQ(HasPriv(*out), !(out == &properties && callersShape));
                    EXPECT_TRUE(d.dmDuplex >= 1 && d.dmDuplex <= 3) << d.dmDuplex;
                    EXPECT_EQ(d.dmColor, DMCOLOR_MONOCHROME);
                    EXPECT_EQ(d.dmYResolution, 600);
                    EXPECT_TRUE(d.dmPrintQuality == 600 || d.dmPrintQuality == 1200) << d.dmPrintQuality;
                    EXPECT_TRUE(d.dmTTOption >= DMTT_BITMAP && d.dmTTOption <= DMTT_DOWNLOAD_OUTLINE);
                    if (HasPriv(*out)) {
                        EXPECT_EQ(MultipleUp(*out), 1);
                    }
                } else {
                    EXPECT_TRUE(d.dmPrintQuality == 200 || d.dmPrintQuality == 300) << d.dmPrintQuality;
                    EXPECT_TRUE(d.dmYResolution >= 100 && d.dmYResolution <= 400) << d.dmYResolution;
                }
            }
            // One rule: both ways give the same settings.
            const DEVMODEW& c = Dm(converted);
            const DEVMODEW& p = Dm(properties);
            EXPECT_EQ(std::vector<int>({c.dmOrientation, c.dmPaperSize, c.dmPaperLength, c.dmPaperWidth, c.dmScale,
                                        c.dmCopies, c.dmDefaultSource, c.dmPrintQuality, c.dmColor, c.dmDuplex,
                                        c.dmYResolution, c.dmTTOption, c.dmCollate, int(c.dmMediaType)}),
                      std::vector<int>({p.dmOrientation, p.dmPaperSize, p.dmPaperLength, p.dmPaperWidth, p.dmScale,
                                        p.dmCopies, p.dmDefaultSource, p.dmPrintQuality, p.dmColor, p.dmDuplex,
                                        p.dmYResolution, p.dmTTOption, p.dmCollate, int(p.dmMediaType)}));
            // Another printer's DEVMODE keeps what it says of the paper and gets our private defaults (the
            // custom papers aside: a sheet's come from the store, a conversion's are the driver's defaults).
            if (from != printer) {
                EXPECT_EQ(c.dmPaperSize, Dm(in).dmPaperSize);
                const size_t papers = isPcl6 ? 220 + 3412 : own.size(), papersEnd = isPcl6 ? 220 + 4852 : own.size();
                for (const Bytes* out : {&converted, &properties}) {
                    if (out == &properties && callersShape)
                        continue;
                    EXPECT_EQ(memcmp(out->data() + 220, own.data() + 220, papers - 220), 0) << "own private defaults";
                    EXPECT_EQ(memcmp(out->data() + papersEnd, own.data() + papersEnd, own.size() - papersEnd), 0);
                }
            }
        }
    }
}

// A program's DEVMODE of an older version (dmSize 156-219, spec 0x320, no private part), one without a device
// name and one that sets no dmFields bit, each with landscape, 7 copies and Legal: both ways keep the three.
TEST_F(DevmodeTable, OlderAndPartialRecordsKeepTheCallersSettingsBothWays)
{
    const Bytes pcl6 = Properties(kPcl6, nullptr);
    ASSERT_EQ(pcl6.size(), 5272u);
    Bytes chosen = pcl6;
    Dm(chosen).dmOrientation = DMORIENT_LANDSCAPE;
    Dm(chosen).dmCopies = 7;
    Dm(chosen).dmPaperSize = DMPAPER_LEGAL;
    std::vector<std::pair<std::string, Bytes>> rows;
    for (WORD size = 156; size < 220; ++size) {
        Bytes old(chosen.begin(), chosen.begin() + size);
        Dm(old).dmSize = size;
        Dm(old).dmSpecVersion = 0x320;
        Dm(old).dmDriverExtra = 0;
        Dm(old).dmFields = DM_ORIENTATION | DM_COPIES | DM_PAPERSIZE;
        rows.emplace_back("dmSize=" + std::to_string(size), old);
    }
    Bytes unnamed = chosen;
    memset(Dm(unnamed).dmDeviceName, 0, sizeof Dm(unnamed).dmDeviceName);
    rows.emplace_back("no dmDeviceName", unnamed);
    Bytes noFields = chosen;
    Dm(noFields).dmFields = 0;
    rows.emplace_back("dmFields=0", noFields);
    Bytes bare = rows[32].second;   // dmSize 188
    memset(Dm(bare).dmDeviceName, 0, sizeof Dm(bare).dmDeviceName);
    Dm(bare).dmFields = 0;
    rows.emplace_back("dmSize=188, no name or fields", bare);
    for (const auto& [what, in] : rows) {
        SCOPED_TRACE(what);
        const Bytes converted = Convert(kPcl6, in);
        const Bytes properties = Properties(kPcl6, &in);
        Print("PCL6", what, "DrvConvertDevMode", converted);
        Print("PCL6", what, "DocumentProperties", properties);
        for (const Bytes* out : {&converted, &properties}) {
            ASSERT_FALSE(out->empty());
            const DEVMODEW& d = Dm(*out);
            EXPECT_EQ(std::vector<int>({d.dmOrientation, d.dmCopies, d.dmPaperSize, d.dmPaperWidth, d.dmPaperLength}),
                      std::vector<int>({DMORIENT_LANDSCAPE, 7, DMPAPER_LEGAL, 2159, 3556}));
        }
    }
}

// A dmFormName without its terminator comes back ended within its field, naming the record's paper, from both
// conversions of DrvConvertDevMode (the output buffer full of non-zero bytes, as a caller's may be).
TEST_F(DevmodeTable, AFormNameWithoutItsEndIsEndedByBothConversions)
{
    Bytes in = Properties(kPcl6, nullptr);
    ASSERT_EQ(in.size(), 5272u);
    for (WCHAR& c : Dm(in).dmFormName)
        c = L'X';
    for (DWORD mode : {kCdmConvert, kCdmConvert351}) {
        SCOPED_TRACE(mode);
        const Bytes out = Convert(kPcl6, in, mode, 0x58);
        ASSERT_FALSE(out.empty());
        const DEVMODEW& d = Dm(out);
        ASSERT_GE(d.dmSize, offsetof(DEVMODEW, dmLogPixels));
        EXPECT_EQ(d.dmFormName[CCHFORMNAME - 1], 0);
        EXPECT_EQ(WideAt(out, offsetof(DEVMODEW, dmFormName), CCHFORMNAME),
                  Dm(in).dmPaperSize == DMPAPER_A4 ? u"A4" : u"Letter");
    }
}

// The other printer's DEVMODE through the PCL6 printer, read by the independent decoder: converted, a whole
// record of our own with the private defaults; through DocumentPropertiesW, the caller's own sizes (the fax
// printer's private size, zeroed) with the settings it chose.
TEST_F(DevmodeTable, AFaxDevmodeBecomesAWholePcl6Record)
{
    Bytes fax = Properties(kFax, nullptr);
    ASSERT_EQ(fax.size(), 5064u);
    Dm(fax).dmOrientation = DMORIENT_LANDSCAPE;
    Dm(fax).dmCopies = 3;
    const std::u16string file = TempPath(u"qo-devmode-table.bin");
    const Bytes converted = Convert(kPcl6, fax);
    ASSERT_TRUE(WriteBytes(qo::W(file), std::string(converted.begin(), converted.end())));
    EXPECT_EQ(RunPython("devmode.py", {"record", UnixPath(qo::W(file)), "dmOrientation=2", "dmCopies=3",
                                       "dmDriverVersion=0x600", "dmSpecVersion=0x401", "MultipleUp=1",
                                       "FavoriteIndex=26", "HeaderFontSize=9"}),
              0);
    const Bytes properties = Properties(kPcl6, &fax);
    ASSERT_TRUE(WriteBytes(qo::W(file), std::string(properties.begin(), properties.end())));
    EXPECT_EQ(RunPython("devmode.py", {"caller", UnixPath(qo::W(file)), "220", "4844", "dmOrientation=2",
                                       "dmCopies=3", "dmDriverVersion=0x500", "dmSpecVersion=0x401"}),
              0);
    DeleteFileW(qo::W(file));
}

// Every (dmSize, dmDriverExtra) a caller's record may have, handed to both printers through both entry
// points, each buffer ending at a guard page: DocumentPropertiesW (its output as large as the caller's record
// for the PCL6 printer, as large as the size query answers for the fax printer, which always writes its whole
// record), DrvConvertDevMode to the driver's size (an output header without a driver version) and to the
// caller's own shape (the output header and buffer of the row's sizes). Nothing is read or written beyond a
// buffer, the caller's record is never written, and the settings come back: the public ones the caller's
// record holds, the private ones when it carries the driver's whole private part, in whatever public size.
TEST_F(DevmodeTable, CallersRecordsOfEverySizeStayWithinTheirBuffers)
{
    const Bytes pcl6 = Properties(kPcl6, nullptr);
    const Bytes fax = Properties(kFax, nullptr);
    ASSERT_EQ(pcl6.size(), 5272u);
    ASSERT_EQ(fax.size(), 5064u);
    GuardedBuffer inBuffer(16384), outBuffer(16384);
    constexpr BYTE kFill = 0xA5;
    int failures = 0;

    for (const Printer* printer : {&kPcl6, &kFax}) {
        const bool isPcl6 = printer == &kPcl6;
        const char* label = isPcl6 ? "PCL6" : "fax";
        const Bytes& other = isPcl6 ? fax : pcl6;
        const WORD own = printer->driverExtra, otherExtra = isPcl6 ? 4844 : 5052;
        // The user's settings: landscape, 7 copies, Legal, and (PCL6) private fields of every kind.
        Bytes chosen = isPcl6 ? pcl6 : fax;
        Dm(chosen).dmOrientation = DMORIENT_LANDSCAPE;
        Dm(chosen).dmCopies = 7;
        Dm(chosen).dmPaperSize = DMPAPER_LEGAL;
        Dm(chosen).dmPaperWidth = 2159;
        Dm(chosen).dmPaperLength = 3556;
        memset(Dm(chosen).dmFormName, 0, sizeof Dm(chosen).dmFormName);
        lstrcpyW(Dm(chosen).dmFormName, L"Legal");
        Dm(chosen).dmFields |= DM_ORIENTATION | DM_COPIES | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
        if (isPcl6) {
            for (const PrivateField& f : kPcl6Private)
                memcpy(chosen.data() + f.offset, &f.chosen, 2);
            PutWide(chosen, kFavoriteName, u"Row favourite");
            PutWide(chosen, kWatermarkName, u"Watermark");
            PutWide(chosen, kSecureUserName, u"alice");
        } else {
            memset(chosen.data() + 220, 0x5A, 4844);
        }
        const Bytes& ownPrivate = chosen;

        for (WORD size : {72, 76, 100, 104, 156, 166, 188, 212, 219, 220, 224}) {
            for (WORD extra : {WORD(0), WORD(1), WORD(100), WORD(own - 1), own, WORD(own + 1), otherExtra}) {
                // The caller's record: the user's public part as far as its size reaches, then a private part of
                // its size: the driver's own (whole or cut), or the other printer's.
                Bytes in(size + extra, 0);
                memcpy(in.data(), chosen.data(), size < 220 ? size : 220);
                Dm(in).dmSize = size;
                Dm(in).dmDriverExtra = extra;
                const Bytes& priv = extra == otherExtra ? other : ownPrivate;
                memcpy(in.data() + size, priv.data() + 220, extra < priv.size() - 220 ? extra : priv.size() - 220);
                const std::string row = std::string(label) + " " + std::to_string(size) + "+" + std::to_string(extra);
                SCOPED_TRACE(row);
                auto holds = [](WORD recordSize, size_t offset, size_t bytes) { return offset + bytes <= recordSize; };

                enum Way { kProperties, kToDriverSize, kToCallersShape };
                for (Way way : {kProperties, kToDriverSize, kToCallersShape}) {
                    static const char* const names[] = {"DocumentPropertiesW", "Convert to driver", "Convert as caller"};
                    const DWORD whole = isPcl6 ? 5272 : 5064;
                    const size_t outSize = way == kToDriverSize ? whole
                                           : way == kToCallersShape ? size + extra
                                           : isPcl6 ? size + extra : whole;
                    inBuffer.Place(in.data(), in.size(), kFill, true);
                    outBuffer.Place(nullptr, outSize, kFill, false);
                    bool ok;
                    DWORD error = 0;
                    Bytes prepared = outBuffer.Record();   // the output as the caller hands it over
                    if (way == kProperties) {
                        ok = DocumentPropertiesW(nullptr, nullptr, const_cast<WCHAR*>(printer->name), outBuffer.Dm(),
                                                 inBuffer.Dm(), DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK;
                    } else {
                        memset(outBuffer.Dm(), 0, outSize < 220 ? outSize : 220);
                        outBuffer.Dm()->dmSize = way == kToDriverSize ? 220 : size;
                        if (way == kToCallersShape) {
                            outBuffer.Dm()->dmDriverExtra = extra;
                            outBuffer.Dm()->dmSpecVersion = 0x401;
                            outBuffer.Dm()->dmDriverVersion = printer->driverVersion;
                        }
                        prepared = outBuffer.Record();
                        HMODULE library = LoadLibraryW(qo::W(DriverFolder() + u"\\" + printer->library));
                        auto convert = reinterpret_cast<ConvertFn>(GetProcAddress(library, "DrvConvertDevMode"));
                        ASSERT_NE(convert, nullptr);
                        LONG needed = static_cast<LONG>(outSize);
                        SetLastError(0);
                        ok = convert(const_cast<WCHAR*>(printer->name), inBuffer.Dm(), outBuffer.Dm(), &needed,
                                     kCdmConvert);
                        error = GetLastError();
                        FreeLibrary(library);
                    }
                    const size_t past = outBuffer.BytesPast();
                    const Bytes out = outBuffer.Record();
                    const DEVMODEW& d = Dm(out);
                    // What came back, printed for every row.
                    std::string fields = "FAILED error " + std::to_string(error);
                    std::string priv;
                    if (ok) {
                        fields = "sizes " + std::to_string(d.dmSize) + "+" + std::to_string(d.dmDriverExtra);
                        if (holds(d.dmSize, offsetof(DEVMODEW, dmCopies), 2))
                            fields += " orient " + std::to_string(d.dmOrientation) + " paper " +
                                      std::to_string(d.dmPaperSize) + " " + std::to_string(d.dmPaperWidth) + "x" +
                                      std::to_string(d.dmPaperLength) + " copies " + std::to_string(d.dmCopies);
                        if (holds(d.dmSize, offsetof(DEVMODEW, dmFormName), 2))
                            fields += " form \"" + qo::Narrow(WideAt(out, offsetof(DEVMODEW, dmFormName),
                                                                     (std::min<size_t>(d.dmSize, 166) - 102) / 2)) +
                                      "\"";
                        const size_t at = d.dmSize, n = d.dmDriverExtra;
                        if (at + n <= out.size() && n) {
                            const Bytes part(out.begin() + at, out.begin() + at + n);
                            Bytes as220(220, 0);
                            as220.insert(as220.end(), part.begin(), part.end());
                            priv = isPcl6 ? (n == 5052 ? Pcl6PrivateState(as220)
                                             : std::all_of(part.begin(), part.end(), [](BYTE b) { return !b; })
                                                 ? "zeros" : "bytes")
                                          : (part[n / 2] == 0x5A ? "chosen" : "default");
                        }
                    }
                    printf("%-5s %3d+%-4d %-19s %s%s%s%s%s\n", label, size, extra, names[way], fields.c_str(),
                           priv.empty() ? "" : " private ", priv.c_str(),
                           inBuffer.TouchedGuard() || outBuffer.TouchedGuard() || past
                               ? (" ACCESS PAST: " + std::to_string(past) + " bytes written").c_str() : "",
                           inBuffer.WroteReadOnly() ? " WROTE THE CALLER'S RECORD" : "");
                    const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
                    SCOPED_TRACE(names[way]);
                    EXPECT_FALSE(inBuffer.TouchedGuard()) << "read past the caller's record";
                    EXPECT_FALSE(outBuffer.TouchedGuard()) << "past the output buffer";
                    EXPECT_EQ(past, 0u) << "bytes written past the output buffer";
                    EXPECT_FALSE(inBuffer.WroteReadOnly()) << "the caller's record was written";

                    // Which records each printer takes, and in what shape it answers.
                    bool accepted = true, privateKept = false;
                    WORD outSizeField = 220, outExtra = own;
                    if (isPcl6) {
                        if (way == kProperties) {
                            outSizeField = size < 220 ? size : 220;
                            outExtra = extra < own ? extra : own;
                        } else if (way == kToCallersShape) {
                            outSizeField = size;
                            outExtra = extra;
                        }
                        // DocumentPropertiesW merges only a record that holds dmFields (a conversion copies
                        // whatever it holds).
                        privateKept = extra == own && outExtra == own &&
                                      (way != kProperties || holds(size, offsetof(DEVMODEW, dmFields), 4));
                    } else {
                        accepted = size + extra == 5064 || size == 220;
                        if (way == kToCallersShape && size + extra < 5064) {
                            accepted = false;
                            EXPECT_EQ(error, DWORD(ERROR_INSUFFICIENT_BUFFER));
                        }
                        privateKept = size + extra == 5064;
                    }
                    EXPECT_EQ(ok, accepted);
                    if (!ok) {
                        EXPECT_TRUE(out == prepared) << "a refused call wrote into the output";
                    } else {
                        EXPECT_EQ(d.dmSize, outSizeField);
                        EXPECT_EQ(d.dmDriverExtra, outExtra);
                        // The public settings the caller's record holds come back as the user chose them.
                        const WORD both = std::min<WORD>(size, d.dmSize);
                        if (holds(both, offsetof(DEVMODEW, dmOrientation), 2)) {
                            EXPECT_EQ(d.dmOrientation, DMORIENT_LANDSCAPE);
                        }
                        if (holds(both, offsetof(DEVMODEW, dmPaperWidth), 2)) {
                            EXPECT_EQ(d.dmPaperSize, DMPAPER_LEGAL);
                            EXPECT_EQ(d.dmPaperLength, 3556);
                            EXPECT_EQ(d.dmPaperWidth, 2159);
                        }
                        if (holds(both, offsetof(DEVMODEW, dmCopies), 2)) {
                            EXPECT_EQ(d.dmCopies, 7);
                        }
                        // The form name names the paper, as far as the record holds the field.
                        if (holds(d.dmSize, offsetof(DEVMODEW, dmFormName), 2) &&
                            holds(both, offsetof(DEVMODEW, dmPaperWidth), 2)) {
                            const size_t room = std::min<size_t>((d.dmSize - 102) / 2, CCHFORMNAME);
                            EXPECT_EQ(WideAt(out, 102, room), std::u16string(u"Legal").substr(0, room - 1));
                        }
                        if (!isPcl6) {
                            EXPECT_TRUE(d.dmFields & DM_FORMNAME);
                        }
                        if (isPcl6 && way == kToCallersShape && extra == own) {
                            EXPECT_EQ(priv, "chosen");   // our private part, repaired
                        } else if (isPcl6 && way == kToCallersShape) {
                            EXPECT_EQ(memcmp(out.data() + size, in.data() + size, extra), 0) << "its own private part";
                        } else if (isPcl6 && outExtra == own) {
                            EXPECT_EQ(priv, privateKept ? "chosen" : "default");
                        } else if (isPcl6) {
                            EXPECT_EQ(priv.empty() ? "zeros" : priv, "zeros");
                        } else {
                            EXPECT_EQ(priv, privateKept ? "chosen" : "default");
                        }
                    }
                    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before)
                        ++failures;
                }
            }
        }
    }
    printf("%d of the calls above failed a check\n", failures);
}

// Every paper each printer lists (DC_PAPERS), chosen by number alone in a record that still names the
// default form, comes back through both entry points under the name the printer gives that paper
// (DC_PAPERNAMES of its English library; a custom paper's name before its size).
TEST_F(DevmodeTable, EveryPaperComesBackNamedAfterItself)
{
    using CapsFn = DWORD(WINAPI*)(HANDLE, WCHAR*, WORD, void*, DEVMODEW*);
    for (const Printer* printer : {&kPcl6, &kFax}) {
        const char* label = printer == &kPcl6 ? "PCL6" : "fax";
        const Bytes own = Properties(*printer, nullptr);
        ASSERT_FALSE(own.empty());
        HMODULE library = LoadLibraryW(qo::W(DriverFolder() + u"\\" + printer->library));
        auto caps = reinterpret_cast<CapsFn>(GetProcAddress(library, "DrvDeviceCapabilities"));
        ASSERT_NE(caps, nullptr);
        HANDLE handle = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(printer->name), &handle, nullptr));
        std::u16string driverName = printer->driver;
        WCHAR* device = qo::W(driverName);
        const DWORD count = caps(handle, device, DC_PAPERS, nullptr, nullptr);
        ASSERT_GT(count, 0u);
        ASSERT_LT(count, 200u);
        std::vector<WORD> codes(count);
        std::vector<WCHAR> names(64 * count);
        ASSERT_EQ(caps(handle, device, DC_PAPERS, codes.data(), nullptr), count);
        ASSERT_EQ(caps(handle, device, DC_PAPERNAMES, names.data(), nullptr), count);
        ClosePrinter(handle);
        FreeLibrary(library);
        for (DWORD i = 0; i < count; ++i) {
            std::u16string name(reinterpret_cast<const char16_t*>(&names[64 * i]));
            if (codes[i] >= 288)   // "<custom paper's name> (W x Hmm)"
                name = name.substr(0, name.rfind(u" ("));
            Bytes in = own;
            Dm(in).dmPaperSize = static_cast<short>(codes[i]);
            Dm(in).dmFields |= DM_PAPERSIZE;
            for (const Bytes& out : {Convert(*printer, in), Properties(*printer, &in)}) {
                ASSERT_FALSE(out.empty());
                const std::u16string form = WideAt(out, offsetof(DEVMODEW, dmFormName), CCHFORMNAME);
                printf("%-5s paper %3d \"%s\": paper %3d form \"%s\"\n", label, codes[i], qo::Narrow(name).c_str(),
                       Dm(out).dmPaperSize, qo::Narrow(form).c_str());
                EXPECT_EQ(Dm(out).dmPaperSize, codes[i]);
                EXPECT_EQ(form, name.substr(0, CCHFORMNAME - 1)) << codes[i];
            }
        }
    }
}

}  // namespace
