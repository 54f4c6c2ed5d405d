// The fax DEVMODE and the feature model read from the XML configuration.
#include "FaxUiTestSupport.h"
#include "CfgFile.h"
#include "Devmode.h"
#include "PrinterFeatures.h"
#include "QoWide.h"
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The driver name given to every model object. NoDriverNameBuildsNothing shows that an empty name
// makes GetDefDevmode fail.
const std::u16string kDriver = u"Quorel CedarFX Fax";

std::u16string ShippedConfig() { return faxtest::SourcePath("FaxSrc/FaxUI/qocedarfaxuicfg.xml"); }

// make_unique zero-fills the record. The GetDefDevmode result is only checked with EXPECT, so the
// record is returned even when that check fails.
std::unique_ptr<FaxDevmode> DefaultRecord(CDevmode& devmode) {
    auto dm = std::make_unique<FaxDevmode>();
    EXPECT_TRUE(devmode.GetDefDevmode(dm.get()));
    return dm;
}

// The golden default of the user's country; each CTest run of this test names the country it expects.
TEST(FaxDevmodeDefault, MatchesGoldenRecordOfTheCountry) {
    const char* expected = getenv("QO_EXPECT_GOLDEN");
    if (!expected)
        GTEST_SKIP() << "run by CTest with QO_EXPECT_GOLDEN=letter or a4";
    // The environment names the golden file, and the locale must agree with it: "a4" needs a
    // metric country and "letter" a non-metric one. A run under the wrong locale stops here,
    // before any bytes are compared.
    ASSERT_EQ(FaxIsMetricCountry(), std::string(expected) == "a4");
    CDevmode devmode(kDriver, ShippedConfig());
    auto dm = DefaultRecord(devmode);
    std::vector<BYTE> golden = faxtest::ReadFileBytes(
        faxtest::SourcePath((std::string("tests/FaxSrc/FaxUI/golden/default-") + expected + ".bin").c_str()));
    // The golden file must be exactly one FaxDevmode long. A missing file reads as empty and fails
    // here.
    ASSERT_EQ(golden.size(), sizeof(FaxDevmode));
    // Comparing byte by byte reports the first differing offset, which a single memcmp would not.
    for (size_t i = 0; i < golden.size(); ++i)
        ASSERT_EQ(golden[i], reinterpret_cast<const BYTE*>(dm.get())[i]) << "byte " << i;
}

TEST(FaxDevmodeDefault, NoDriverNameBuildsNothing) {
    CDevmode devmode(u"", ShippedConfig());
    FaxDevmode dm;
    // The record is filled with 0x5A so that any write by the failing call would show in the byte
    // checked afterwards.
    memset(&dm, 0x5A, sizeof(dm));
    EXPECT_FALSE(devmode.GetDefDevmode(&dm));
    EXPECT_EQ(reinterpret_cast<BYTE*>(&dm)[100], 0x5A);
}

// A configuration whose defaults are missing or unusable still gives portrait and 200 x 200 dpi.
TEST(FaxDevmodeDefault, UnusableConfiguredDefaultsFallBack) {
    struct Case {
        const char* name;
        std::string xml;
    } cases[] = {
        {"missing", ""},
        {"orientation0-res250",
         "<TAVRO_QUOREL><PRINTER_DRIVER><UI><PrinterFeatures><FeatureList>"
         "<Resolution defIndex='0'><R width='250' height='250'/></Resolution><Orientation defIndex='0'/>"
         "</FeatureList></PrinterFeatures></UI></PRINTER_DRIVER></TAVRO_QUOREL>"},
        {"index-beyond-list",
         "<TAVRO_QUOREL><PRINTER_DRIVER><UI><PrinterFeatures><FeatureList>"
         "<Resolution defIndex='4'><R width='300' height='300'/></Resolution><Orientation defIndex='7'/>"
         "</FeatureList></PrinterFeatures></UI></PRINTER_DRIVER></TAVRO_QUOREL>"},
    };
    for (const Case& c : cases) {
        // An empty xml stands for a file that does not exist. Otherwise the case's text is written
        // to one temp file, which each case overwrites.
        std::u16string path = c.xml.empty() ? faxtest::SourcePath("tests/FaxSrc/FaxUI/no-such-file.xml")
                                            : faxtest::WriteTempFile("faxui-bad-defaults.xml", c.xml);
        CDevmode devmode(kDriver, path);
        auto dm = DefaultRecord(devmode);
        EXPECT_EQ(dm->dm.dmOrientation, DMORIENT_PORTRAIT) << c.name;
        EXPECT_EQ(dm->dm.dmPrintQuality, 200) << c.name;
        EXPECT_EQ(dm->dm.dmYResolution, 200) << c.name;
        // Whatever the configuration, the record keeps its full 5064 bytes, public plus private
        // part.
        EXPECT_EQ(dm->dm.dmSize + dm->dm.dmDriverExtra, 5064) << c.name;
    }
}

TEST(FaxConfiguration, ShippedFileGivesListsDefaultsAndHelpMap) {
    CPrinterFeaturesCfg cfg(kDriver, ShippedConfig());
    CPaperValue papers;
    CResolutionValue resolutions;
    ASSERT_TRUE(cfg.LoadPaperList(&papers));
    ASSERT_TRUE(cfg.LoadResolutionList(&resolutions));
    struct Paper {
        int number, width, length;
    } expectedPapers[] = {{9, 2100, 2970}, {1, 2159, 2794}, {5, 2159, 3556}};
    ASSERT_EQ(papers.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(papers.PaperNum(i), expectedPapers[i].number);
        EXPECT_EQ(papers.WidthTenthMm(i), expectedPapers[i].width);
        EXPECT_EQ(papers.LengthTenthMm(i), expectedPapers[i].length);
    }
    // Four resolutions. Index 1, 200 x 200, is the default selection that the FaxFeatures test
    // expects.
    SIZE expectedRes[] = {{200, 100}, {200, 200}, {200, 400}, {300, 300}};
    ASSERT_EQ(resolutions.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(resolutions.At(i).cx, expectedRes[i].cx);
        EXPECT_EQ(resolutions.At(i).cy, expectedRes[i].cy);
    }
    CUserInterfaceCfg ui(kDriver, ShippedConfig());
    std::vector<UIHelpId> map;
    EXPECT_TRUE(ui.GetCtrlIdsMap(&map));
    // The help map only needs more than two entries here, not particular ones.
    EXPECT_GT(map.size(), 2u);
}

// Lookup rules: only the first PrinterFeatures counts, integers may be hexadecimal, a name may be missing.
TEST(FaxConfiguration, LookupRules) {
    // Worked values: 0x1360 is read as hexadecimal 4960, the leading space of ' 5100' is
    // tolerated, and the XML comment between entries is skipped. The second PrinterFeatures,
    // holding paper 5, is ignored, which leaves two papers.
    std::u16string path = faxtest::WriteTempFile("faxui-lookup.xml",
        "<?xml version='1.0'?><TAVRO_QUOREL><PRINTER_DRIVER><UI>"
        "<PrinterFeatures><FeatureList><Paper>"
        "  <P paperNum='9' width='0x1360' height='7016'/><!-- a comment --><P name='Letter' paperNum='1' "
        "     width=' 5100' height='6600'/></Paper>"
        "<Resolution defIndex='0'><R width='200' height='150'/></Resolution></FeatureList></PrinterFeatures>"
        "<PrinterFeatures><FeatureList><Paper><P paperNum='5' width='1' height='1'/></Paper></FeatureList>"
        "</PrinterFeatures>"
        "<RC><HELP_ID_MAP><H ctrlID='5502' helpID='0x10'/></HELP_ID_MAP></RC>"
        "</UI></PRINTER_DRIVER></TAVRO_QUOREL>");
    CPrinterFeaturesCfg cfg(kDriver, path);
    CPaperValue papers;
    cfg.LoadPaperList(&papers);
    ASSERT_EQ(papers.Count(), 2);
    EXPECT_EQ(papers.At(0).widthRaw, 4960);
    // The raw width 4960 is reported as 2100 tenths of a millimetre.
    EXPECT_EQ(papers.WidthTenthMm(0), 2100);
    EXPECT_EQ(qo::U16(papers.At(0).name), u"");
    EXPECT_EQ(qo::U16(papers.At(1).name), u"Letter");
    EXPECT_EQ(papers.At(1).widthRaw, 5100);

    // The localised names replace the names of A4, Letter and Legal only.
    papers.LoadPaperNames(nullptr);
    // Entry 0, which had no name in the file, reads A4 after LoadPaperNames(nullptr).
    EXPECT_EQ(qo::U16(papers.At(0).name), u"A4");

    std::vector<UIHelpId> map;
    EXPECT_TRUE(CUserInterfaceCfg(kDriver, path).GetCtrlIdsMap(&map));
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].ctrlId, 5502);
    // helpID '0x10' follows the same hexadecimal rule and gives 16.
    EXPECT_EQ(map[0].helpId, 16);

    // An unreadable or foreign file behaves as an empty configuration.
    for (const char* xml : {"<TAVRO_QUOREL><PRINTER_DRIVER>", "<OTHER><UI/></OTHER>"}) {
        // Both the truncated document and the file with another root element load successfully but
        // yield no papers.
        CPrinterFeaturesCfg broken(kDriver, faxtest::WriteTempFile("faxui-broken.xml", xml));
        CPaperValue none;
        EXPECT_TRUE(broken.LoadPaperList(&none));
        EXPECT_EQ(none.Count(), 0) << xml;
    }
}

// base is the shipped default with private bytes 0x11, and input is the same record with private
// bytes 0x22. The first private byte of a merge result therefore shows which side's private part
// it kept.
class FaxDevmodeMerge : public ::testing::Test {
protected:
    void SetUp() override {
        devmode = std::make_unique<CDevmode>(kDriver, ShippedConfig());
        ASSERT_TRUE(devmode->GetDefDevmode(&base));
        memset(base.priv, 0x11, sizeof(base.priv));
        input = base;
        memset(input.priv, 0x22, sizeof(input.priv));
    }
    // out starts as a copy of base, so whatever MergeDevmode leaves untouched equals the default.
    // The result is returned whether or not the merge succeeded, and ok reports which.
    FaxDevmode Merge(const DEVMODEW* in, BOOL* ok = nullptr) {
        FaxDevmode out = base;
        BOOL merged = devmode->MergeDevmode(in, &out);
        if (ok)
            *ok = merged;
        return out;
    }
    std::unique_ptr<CDevmode> devmode;
    FaxDevmode base, input;
};

TEST_F(FaxDevmodeMerge, SizesDecideWhatIsTaken) {
    // An old split of the same 5064 bytes is accepted; the caller's record is left as it was.
    input.dm.dmSize = 156;
    input.dm.dmDriverExtra = 4908;
    input.dm.dmOrientation = DMORIENT_LANDSCAPE;
    FaxDevmode before = input;
    BOOL ok;
    FaxDevmode out = Merge(&input.dm, &ok);
    EXPECT_TRUE(ok);
    // Checked against the copy taken before the merge: the input record is not modified.
    EXPECT_EQ(memcmp(&before, &input, sizeof(input)), 0);
    EXPECT_EQ(out.dm.dmSize, 220);
    EXPECT_EQ(out.dm.dmDriverExtra, 4844);
    EXPECT_EQ(out.dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out.priv[0], 0x22);

    // Another spec version keeps the output's private part, and the output keeps its own spec version.
    for (WORD spec : {0x400, 0x320, 0xFFFF}) {
        // input still carries dmSize 156 and dmDriverExtra 4908 from above; only the spec version
        // changes in this loop.
        input.dm.dmSpecVersion = spec;
        out = Merge(&input.dm);
        EXPECT_EQ(out.priv[0], 0x11);
        EXPECT_EQ(out.dm.dmSpecVersion, 0x401) << spec;
    }

    // Another driver's public DEVMODE: public fields merged, private part kept.
    DEVMODEW foreign = base.dm;
    // dmDriverExtra 0 means there is no private part. The copies value 3 is taken, and the output
    // keeps its own 4844 private bytes.
    foreign.dmDriverExtra = 0;
    foreign.dmCopies = 3;
    out = Merge(&foreign, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out.dm.dmCopies, 3);
    EXPECT_EQ(out.dm.dmDriverExtra, 4844);
    EXPECT_EQ(out.priv[0], 0x11);

    // A DEVMODE of 200 + 0 bytes is refused and changes nothing.
    foreign.dmSize = 200;
    out = Merge(&foreign, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(memcmp(&out, &base, sizeof(out)), 0);
}

TEST_F(FaxDevmodeMerge, ValuesAreClampedToTheDefault) {
    struct Case {
        const char* what;
        void (*set)(DEVMODEW&);
        void (*check)(const DEVMODEW&);
    } cases[] = {
        {"y resolution 250", [](DEVMODEW& d) { d.dmYResolution = 250; },
         [](const DEVMODEW& d) { EXPECT_EQ(d.dmYResolution, 200); }},
        {"quality 600", [](DEVMODEW& d) { d.dmPrintQuality = 600; },
         [](const DEVMODEW& d) { EXPECT_EQ(d.dmPrintQuality, 200); }},
        {"copies 0", [](DEVMODEW& d) { d.dmCopies = 0; }, [](const DEVMODEW& d) { EXPECT_EQ(d.dmCopies, 1); }},
        {"copies 1000", [](DEVMODEW& d) { d.dmCopies = 1000; }, [](const DEVMODEW& d) { EXPECT_EQ(d.dmCopies, 1); }},
        {"user size 256", [](DEVMODEW& d) { d.dmPaperSize = DMPAPER_USER; d.dmPaperWidth = 1000; d.dmPaperLength = 1000; },
         [](const DEVMODEW& d) {
             // Either A4 or Letter is accepted because the default paper follows the country, as
             // the golden test shows. Its configured width is above 2000 tenths of a millimetre.
             EXPECT_TRUE(d.dmPaperSize == DMPAPER_A4 || d.dmPaperSize == DMPAPER_LETTER);
             EXPECT_GT(d.dmPaperWidth, 2000);
         }},
        {"paper 130", [](DEVMODEW& d) { d.dmPaperSize = 130; },
         [](const DEVMODEW& d) { EXPECT_TRUE(d.dmPaperSize == DMPAPER_A4 || d.dmPaperSize == DMPAPER_LETTER); }},
        {"legal takes the configured size", [](DEVMODEW& d) { d.dmPaperSize = DMPAPER_LEGAL; d.dmPaperWidth = 1; },
         [](const DEVMODEW& d) {
             // Legal keeps its number, but its width and length come from the configured list
             // (2159 x 3556), not from the input's width of 1.
             EXPECT_EQ(d.dmPaperSize, DMPAPER_LEGAL);
             EXPECT_EQ(d.dmPaperWidth, 2159);
             EXPECT_EQ(d.dmPaperLength, 3556);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of input, so one case's change does not carry into
        // the next.
        FaxDevmode in = input;
        c.set(in.dm);
        FaxDevmode out = Merge(&in.dm);
        c.check(out.dm);
    }
}

// Paper number and size are taken only when the input's dmFields says it holds them.
TEST_F(FaxDevmodeMerge, PaperIsTakenOnlyWhenFlagged) {
    input.dm.dmPaperSize = DMPAPER_LEGAL;
    // With all three paper flags cleared the merge ignores the Legal paper size. Setting
    // DM_PAPERSIZE alone below is enough for it to be taken.
    input.dm.dmFields &= ~(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
    FaxDevmode out = Merge(&input.dm);
    EXPECT_EQ(out.dm.dmPaperSize, base.dm.dmPaperSize);
    EXPECT_EQ(out.dm.dmPaperWidth, base.dm.dmPaperWidth);
    input.dm.dmFields |= DM_PAPERSIZE;
    out = Merge(&input.dm);
    EXPECT_EQ(out.dm.dmPaperSize, DMPAPER_LEGAL);
}

TEST(FaxDevmodeOperation, SizeQueryAndOutputBuffers) {
    HANDLE printer = faxtest::OpenFaxPrinter();
    ASSERT_NE(printer, nullptr);
    CDevmode devmode(kDriver, ShippedConfig());
    DOCUMENTPROPERTYHEADER dph = {sizeof(dph), 0, printer, const_cast<WCHAR*>(faxtest::kFaxPrinter)};
    // With no fMode and no output buffer the call is a size query: it returns 5064 and also stores
    // that size in cbOut.
    EXPECT_EQ(devmode.DevmodeOperation(&dph), 5064);
    EXPECT_EQ(dph.cbOut, 5064u);

    // An output of 6000 bytes receives the record; one of 5000 bytes is refused and left alone.
    struct Case {
        DWORD size;
        LONG result;
        bool written;
    } cases[] = {{6000, IDOK, true}, {5064, IDOK, true}, {5000, -1, false}};
    for (const Case& c : cases) {
        // 16 extra bytes of 0xEE past the declared size catch overruns. A written record must stop
        // before offset 5064, and a refused call leaves byte 0 untouched.
        std::vector<BYTE> out(c.size + 16, 0xEE);
        dph.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
        dph.cbOut = c.size;
        dph.fMode = DM_OUT_BUFFER;
        EXPECT_EQ(devmode.DevmodeOperation(&dph), c.result) << c.size;
        auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
        if (c.written) {
            EXPECT_EQ(dm->dmSize, 220) << c.size;
            EXPECT_EQ(dm->dmDriverExtra, 4844) << c.size;
            EXPECT_EQ(out[5064], 0xEE) << c.size;
        } else {
            EXPECT_EQ(out[0], 0xEE) << c.size;
        }
    }
    ClosePrinter(printer);
}

TEST(FaxFeatures, SelectionFollowsTheDevmodeAndWritesItBack) {
    CDevmode devmode(kDriver, ShippedConfig());
    // The default is written straight into the CDevmode's current record. CPrinterFeatures reads
    // and writes that record through the pointer given to its constructor.
    ASSERT_TRUE(devmode.GetDefDevmode(&devmode.Current()));
    CPrinterFeatures features(&devmode);
    features.InitFeatures(kDriver, ShippedConfig());
    ASSERT_NE(features.Paper(), nullptr);
    EXPECT_EQ(features.Resolution()->m_selected, 1);  // 200 x 200

    // A resolution pair that is not configured keeps the selection.
    devmode.Current().dm.dmPrintQuality = 300;
    devmode.Current().dm.dmYResolution = 100;
    features.DevmodeToFeatures();
    EXPECT_EQ(features.Resolution()->m_selected, 1);

    // Index 2 is not a valid orientation, while index 1 below writes landscape.
    EXPECT_FALSE(features.Orientation()->IsValidIndex(2));
    features.Paper()->m_selected = 2;        // Legal
    features.Orientation()->m_selected = 1;  // landscape
    features.Resolution()->m_selected = 3;   // 300 x 300
    // The write-back fills paper number and length, orientation, and both resolution fields from
    // the chosen list entries.
    ASSERT_TRUE(features.FeaturesToDevmode());
    const DEVMODEW& dm = devmode.Current().dm;
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_LEGAL);
    EXPECT_EQ(dm.dmPaperLength, 3556);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm.dmPrintQuality, 300);
    EXPECT_EQ(dm.dmYResolution, 300);

    features.Resolution()->m_selected = 4;
    // Index 4 is past the four resolutions, so the write-back fails and the record keeps the 300
    // from the previous write.
    EXPECT_FALSE(features.FeaturesToDevmode());
    EXPECT_EQ(devmode.Current().dm.dmYResolution, 300);
}

}  // namespace
