// A table of DEVMODEs handed to both printers of the package through both ways a program hands one in:
// the driver's DrvConvertDevMode export and DocumentPropertiesW (our spooler layer). Every row is printed as
// each way returned it; both ways must agree, give values the printer prints with, and give a DEVMODE of the
// other printer this printer's own sizes, versions and private part.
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
            for (const Bytes* out : {&converted, &properties}) {
                const DEVMODEW& d = Dm(*out);
                // The printer's own record, whoever's came in.
                EXPECT_EQ(d.dmSize, 220);
                EXPECT_EQ(d.dmSpecVersion, 0x401);
                EXPECT_EQ(d.dmDriverVersion, printer->driverVersion);
                EXPECT_EQ(d.dmDriverExtra, printer->driverExtra);
                EXPECT_TRUE(d.dmOrientation == DMORIENT_PORTRAIT || d.dmOrientation == DMORIENT_LANDSCAPE);
                EXPECT_TRUE(d.dmPaperSize > 0 && d.dmPaperWidth > 0 && d.dmPaperLength > 0);
                if (isPcl6) {
                    EXPECT_TRUE(HasPriv(*out));
                    EXPECT_TRUE(d.dmDuplex >= 1 && d.dmDuplex <= 3) << d.dmDuplex;
                    EXPECT_EQ(d.dmColor, DMCOLOR_MONOCHROME);
                    EXPECT_EQ(d.dmYResolution, 600);
                    EXPECT_TRUE(d.dmPrintQuality == 600 || d.dmPrintQuality == 1200) << d.dmPrintQuality;
                    EXPECT_TRUE(d.dmTTOption >= DMTT_BITMAP && d.dmTTOption <= DMTT_DOWNLOAD_OUTLINE);
                    EXPECT_EQ(MultipleUp(*out), 1);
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

// A dmFormName without its terminator comes back ended within its field, from both conversions of
// DrvConvertDevMode (the output buffer full of non-zero bytes, as a caller's may be).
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
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(d.dmFormName), 31), std::u16string(31, u'X'));
    }
}

// The other printer's DEVMODE converted by the PCL6 printer, read by the independent decoder: a whole record
// of our own with the private defaults.
TEST_F(DevmodeTable, AFaxDevmodeBecomesAWholePcl6Record)
{
    Bytes fax = Properties(kFax, nullptr);
    ASSERT_EQ(fax.size(), 5064u);
    Dm(fax).dmOrientation = DMORIENT_LANDSCAPE;
    Dm(fax).dmCopies = 3;
    for (const Bytes& out : {Convert(kPcl6, fax), Properties(kPcl6, &fax)}) {
        const std::u16string file = TempPath(u"qo-devmode-table.bin");
        ASSERT_TRUE(WriteBytes(qo::W(file), std::string(out.begin(), out.end())));
        EXPECT_EQ(RunPython("devmode.py", {"record", UnixPath(qo::W(file)), "dmOrientation=2", "dmCopies=3",
                                           "dmDriverVersion=0x600", "dmSpecVersion=0x401", "MultipleUp=1",
                                           "FavoriteIndex=26", "HeaderFontSize=9"}),
                  0);
        DeleteFileW(qo::W(file));
    }
}

}  // namespace
