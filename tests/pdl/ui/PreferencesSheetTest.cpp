// The printing preferences of both printers of the package, as a user keeps them: sheethost shows the
// printer's own sheet, OK keeps its result for the user, Cancel keeps what was there, the next sheet and
// DocumentPropertiesW without an input DEVMODE (what qoprint asks for) start from them.
#include "Pcl6TestSupport.h"
#include "TestPrinters.h"

#include <prsht.h>
#include <winspool.h>

#include <cstring>
#include <vector>

using namespace pcl6test;

namespace {

constexpr char16_t kPerUserKey[] = u"Printers\\DevModePerUser";

std::u16string Quoted(const std::u16string& text) { return u"\"" + text + u"\""; }

struct Printer {
    const char16_t* name;    // a printer of the test on the package's driver
    const char16_t* driver;  // as the installer names it
};
const Printer kPrinters[] = {
    {u"QoTest Preferences Fax", u"Quorel CedarFX Fax"},
    {u"QoTest Preferences PCL6", u"Quorel CedarFX Series PCL6"},
};

class PrintingPreferences : public ::testing::TestWithParam<Printer> {
protected:
    void SetUp() override
    {
        printer = GetParam().name;
        ASSERT_TRUE(WritePrinterKey(qo::W(printer), u"FILE:", GetParam().driver));
        Forget();
        in = TempPath(u"qo-preferences-in.bin");
        out = TempPath(u"qo-preferences-out.bin");
    }
    void TearDown() override
    {
        Forget();
        RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                       qo::W(u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + printer));
        DeleteFileW(qo::W(in));
        DeleteFileW(qo::W(out));
    }
    void Forget() { RegDeleteKeyValueW(HKEY_CURRENT_USER, qo::W(std::u16string(kPerUserKey)), qo::W(printer)); }

    // What DocumentPropertiesW gives without an input DEVMODE.
    std::vector<BYTE> Defaults()
    {
        LONG size = DocumentPropertiesW(nullptr, nullptr, qo::W(printer), nullptr, nullptr, 0);
        if (size < (LONG)sizeof(DEVMODEW)) return {};
        std::vector<BYTE> dm(size);
        if (DocumentPropertiesW(nullptr, nullptr, qo::W(printer), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                DM_OUT_BUFFER) != IDOK)
            return {};
        return dm;
    }
    // Shows the printer's printing preferences (its own library, no --dll) and ends them with OK or Cancel;
    // sheethost's exit code, 99 when the sheet never came.
    DWORD Sheet(const std::u16string& options, int button)
    {
        DeleteFileW(qo::W(out));
        std::u16string command = Quoted(HelperProgram("sheethost")) + u" --devmode-out " + Quoted(out) + u" " +
                                 options + Quoted(printer);
        STARTUPINFOW startup = {sizeof startup};
        PROCESS_INFORMATION info = {};
        if (!CreateProcessW(nullptr, qo::W(command), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            return 99;
        CloseHandle(info.hThread);
        const std::u16string caption = printer + u" Printing Preferences";
        HWND sheet = nullptr;
        for (int i = 0; i < 600 && !(sheet && IsWindowVisible(sheet)); ++i) {
            if (WaitForSingleObject(info.hProcess, 100) == WAIT_OBJECT_0) break;
            sheet = FindWindowW(nullptr, qo::W(caption));
        }
        if (sheet) PostMessageW(sheet, PSM_PRESSBUTTON, button, 0);
        DWORD code = 99;
        if (WaitForSingleObject(info.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 3);
        else if (sheet) GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hProcess);
        return code;
    }
    // The last DEVMODE the sheet handed back (--devmode-out appends one per result).
    std::vector<BYTE> SheetResult(size_t size)
    {
        std::string bytes = ReadBytes(qo::W(out));
        if (bytes.size() < size) return {};
        return std::vector<BYTE>(bytes.end() - size, bytes.end());
    }

    std::u16string printer, in, out;
};

const DEVMODEW& Dm(const std::vector<BYTE>& bytes) { return *reinterpret_cast<const DEVMODEW*>(bytes.data()); }

TEST_P(PrintingPreferences, OkKeepsThemAndEverythingStartsFromThem)
{
    const std::vector<BYTE> defaults = Defaults();
    ASSERT_GE(defaults.size(), sizeof(DEVMODEW));
    ASSERT_EQ(Dm(defaults).dmOrientation, DMORIENT_PORTRAIT);

    // The user chooses A4 landscape (handed in as the sheet's DEVMODE) and presses OK.
    std::vector<BYTE> chosen = defaults;
    auto& dm = *reinterpret_cast<DEVMODEW*>(chosen.data());
    const short otherPaper = Dm(defaults).dmPaperSize == DMPAPER_A4 ? DMPAPER_LETTER : DMPAPER_A4;
    dm.dmPaperSize = otherPaper;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
    ASSERT_TRUE(WriteBytes(qo::W(in), std::string(chosen.begin(), chosen.end())));
    ASSERT_EQ(Sheet(u"--devmode-in " + Quoted(in) + u" ", PSBTN_OK), 0u);
    std::vector<BYTE> kept = Defaults();
    ASSERT_EQ(kept.size(), defaults.size());
    EXPECT_EQ(Dm(kept).dmPaperSize, otherPaper);
    EXPECT_EQ(Dm(kept).dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(kept, SheetResult(kept.size()));  // what OK returned, byte for byte

    // Cancel, even over another choice, keeps them; the sheet without an input DEVMODE starts from them.
    dm.dmOrientation = DMORIENT_PORTRAIT;
    ASSERT_TRUE(WriteBytes(qo::W(in), std::string(chosen.begin(), chosen.end())));
    ASSERT_EQ(Sheet(u"--devmode-in " + Quoted(in) + u" ", PSBTN_CANCEL), 1u);
    EXPECT_EQ(Defaults(), kept);
    ASSERT_EQ(Sheet(u"", PSBTN_OK), 0u);
    const std::vector<BYTE> again = SheetResult(kept.size());
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(Dm(again).dmPaperSize, otherPaper);
    EXPECT_EQ(Dm(again).dmOrientation, DMORIENT_LANDSCAPE);

    // Without them (reset), the driver's defaults again.
    Forget();
    EXPECT_EQ(Defaults(), defaults);
}

// The other printer's DEVMODE handed to the sheet: OK keeps this printer's whole record, its own sizes and
// versions and a private part of its own, so that what the user set in the sheet is kept.
TEST_P(PrintingPreferences, AnotherPrintersDevmodeKeepsTheWholeRecord)
{
    const Printer& other = GetParam().name == kPrinters[0].name ? kPrinters[1] : kPrinters[0];
    const std::u16string otherName = u"QoTest Preferences Other";
    ASSERT_TRUE(WritePrinterKey(qo::W(otherName), u"FILE:", other.driver));
    const std::u16string own = printer;
    printer = otherName;
    std::vector<BYTE> foreign = Defaults();
    printer = own;
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + otherName));
    ASSERT_GE(foreign.size(), sizeof(DEVMODEW));
    const std::vector<BYTE> defaults = Defaults();
    ASSERT_GE(defaults.size(), sizeof(DEVMODEW));
    ASSERT_NE(foreign.size(), defaults.size());

    reinterpret_cast<DEVMODEW*>(foreign.data())->dmOrientation = DMORIENT_LANDSCAPE;
    ASSERT_TRUE(WriteBytes(qo::W(in), std::string(foreign.begin(), foreign.end())));
    ASSERT_EQ(Sheet(u"--devmode-in " + Quoted(in) + u" ", PSBTN_OK), 0u);
    const std::vector<BYTE> kept = Defaults();
    ASSERT_EQ(kept.size(), defaults.size());
    EXPECT_EQ(Dm(kept).dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Dm(kept).dmSpecVersion, Dm(defaults).dmSpecVersion);
    EXPECT_EQ(Dm(kept).dmDriverVersion, Dm(defaults).dmDriverVersion);
    EXPECT_EQ(Dm(kept).dmDriverExtra, Dm(defaults).dmDriverExtra);
    EXPECT_EQ(memcmp(kept.data() + sizeof(DEVMODEW), defaults.data() + sizeof(DEVMODEW),
                     kept.size() - sizeof(DEVMODEW)),
              0)
        << "the printer's own private part";
}

INSTANTIATE_TEST_SUITE_P(BothPrinters, PrintingPreferences, ::testing::ValuesIn(kPrinters),
                         [](const ::testing::TestParamInfo<Printer>& info) {
                             return std::string(info.index == 0 ? "Fax" : "Pcl6");
                         });

}  // namespace
