// What the PCL6 library keeps with the spooler: the settings a printer starts with (written when it is
// installed, without a secure-print PIN), its print processor and the version record an upgrade maintains.
#include "Pcl6TestSupport.h"

#include "Pcl6Devmode.h"
#include "QoPrinterUi.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace pcl6test;

namespace {

// The driver name written into the test printer's registry key; the first test also opens it as a
// printer, so it needs a printer of that exact name installed.
constexpr char16_t kInstalled[] = u"Quorel CedarFX Series PCL6";
// The printer that SetUpTestSuite creates by writing its spooler key directly and
// TearDownTestSuite deletes.
constexpr char16_t kPrinter[] = u"QoTest Printer Data";

using PrinterEventFn = BOOL(WINAPI*)(LPWSTR, INT, DWORD, LPARAM);
using UpgradeFn = BOOL(WINAPI*)(DWORD, LPBYTE);

// The name is appended to the per-user value names "PrivateDevmodeData" and
// "PrivateDevmodeDataSize"; the result of GetUserNameW is not checked.
std::u16string UserName()
{
    WCHAR user[64] = {};
    DWORD cch = 64;
    GetUserNameW(user, &cch);
    return qo::U16(user);
}

// Two calls: the first, with no buffer, only reports the size; the second fills it. A zero size or
// a failed second call gives an empty vector, which the tests assert on before casting the bytes.
std::vector<BYTE> PrinterInfo(HANDLE printer, DWORD level)
{
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinterW(printer, level, info.data(), needed, &needed))
        info.clear();
    return info;
}

// Copies the public part and the driver's private bytes that follow it (dmSize + dmDriverExtra). A
// null DEVMODE gives an empty vector, which FirstDifference reports as differing at 0.
std::vector<BYTE> DevmodeBytes(const DEVMODEW* dm)
{
    if (!dm)
        return {};
    auto bytes = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
}

// The first byte where two DEVMODEs differ (SIZE_MAX for none). The spooler keeps dmDeviceName as a string
// and clears dmFormName when dmFields does not name it: neither is compared byte for byte.
size_t FirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    // Returning 0 means "differ at byte 0", so a size mismatch or anything shorter than a public
    // DEVMODEW (220 bytes) never passes as equal.
    if (a.size() != b.size() || a.size() < 220)
        return 0;
    // dmDeviceName fills bytes 0 to 63 (32 WCHARs). It is compared only up to its terminator, so
    // bytes after the terminator may differ.
    if (qo::U16(reinterpret_cast<const WCHAR*>(a.data())) != qo::U16(reinterpret_cast<const WCHAR*>(b.data())))
        return 0;
    // dmFormName sits at offset 102 and is 64 bytes long, so bytes 102 to 165 are skipped.
    for (size_t i = 64; i < a.size(); ++i)
        if ((i < 102 || i >= 166) && a[i] != b[i])
            return i;
    return SIZE_MAX;
}

// Uses the same two-call pattern as PrinterInfo. A value that is missing or empty gives an empty
// vector, and the type still comes from the last call made.
std::vector<BYTE> Data(HANDLE printer, const std::u16string& name, DWORD* type = nullptr)
{
    DWORD needed = 0, kind = 0;
    GetPrinterDataW(printer, const_cast<WCHAR*>(qo::W(name)), &kind, nullptr, 0, &needed);
    std::vector<BYTE> data(needed);
    if (needed && GetPrinterDataW(printer, const_cast<WCHAR*>(qo::W(name)), &kind, data.data(), needed, &needed) !=
                      ERROR_SUCCESS)
        data.clear();
    if (type)
        *type = kind;
    return data;
}

// The suite loads the UI library once and resolves DrvPrinterEvent and DrvUpgradePrinter. It then
// writes a local printer's key so each test's SetUp can open that printer. The module is kept
// loaded for every test.
class PrinterData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // LOAD_WITH_ALTERED_SEARCH_PATH makes the library's own dependencies resolve from the
        // driver folder.
        module = LoadLibraryExW(qo::W(DriverFolder() + u"\\qorowanPCL6UI.dll"), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        ASSERT_NE(module, nullptr);
        printerEvent = reinterpret_cast<PrinterEventFn>(GetProcAddress(module, "DrvPrinterEvent"));
        upgrade = reinterpret_cast<UpgradeFn>(GetProcAddress(module, "DrvUpgradePrinter"));
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                                  qo::W(u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + std::u16string(kPrinter)),
                                  0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Each REG_SZ size counts the terminator. For example, "RAW" is (3 + 1) * 2 = 8 bytes.
        const std::pair<const WCHAR*, std::u16string> values[] = {
            {L"Name", kPrinter}, {L"Port", u"FILE:"}, {L"Printer Driver", kInstalled},
            {L"Print Processor", u"winprint"}, {L"Datatype", u"RAW"}};
        for (const auto& [name, text] : values)
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
        DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
        RegSetValueExW(key, L"Attributes", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&attributes), 4);
        RegCloseKey(key);
    }
    // The status monitor lists every printer of the series: this one goes when the tests are done.
    static void TearDownTestSuite()
    {
        // Deletes the whole key, including any subkeys the tests' data calls added under it.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                       qo::W(u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + std::u16string(kPrinter)));
    }
    void SetUp() override
    {
        // Full access is needed for SetPrinterW at level 8 and for setting and deleting printer
        // data.
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(qo::W(std::u16string(kPrinter))), &printer, &defaults));
    }
    void TearDown() override { ClosePrinter(printer); }
    static inline HMODULE module;
    static inline PrinterEventFn printerEvent;
    static inline UpgradeFn upgrade;
    HANDLE printer = nullptr;
};

// The installed printer's default DEVMODE (level 8) must have the full driver size with the "PRIV"
// signature right after the 220 public bytes. The per-user copy must match it apart from the name
// and form fields.
TEST_F(PrinterData, TheInstalledPrinterWasInitialised)
{
    HANDLE installed = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(qo::W(std::u16string(kInstalled))), &installed, nullptr));
    std::vector<BYTE> info8 = PrinterInfo(installed, 8);
    ASSERT_FALSE(info8.empty());
    std::vector<BYTE> stored = DevmodeBytes(reinterpret_cast<PRINTER_INFO_8W*>(info8.data())->pDevMode);
    ASSERT_EQ(stored.size(), size_t(kPcl6DevmodeSize));
    EXPECT_EQ(memcmp(stored.data() + 220, "PRIV", 4), 0);
    EXPECT_EQ(FirstDifference(Data(installed, u"PrivateDevmodeData" + UserName()), stored), SIZE_MAX);
    std::vector<BYTE> info2 = PrinterInfo(installed, 2);
    ASSERT_FALSE(info2.empty());
    EXPECT_EQ(qo::U16(reinterpret_cast<PRINTER_INFO_2W*>(info2.data())->pPrintProcessor),
              u"Quorel Cedar PCL6 Processor");
    ClosePrinter(installed);
}

TEST_F(PrinterData, InitialiseKeepsTheUsersSettingsWithoutThePin)
{
    // The printer's default DEVMODE asks for secure printing with a PIN.
    Pcl6Devmode settings = {};
    InitPublicDevmode(&settings.pub, qo::W(std::u16string(kInstalled)));
    InitPrivateDevmode(&settings.priv, qo::W(std::u16string(kInstalled)));
    settings.pub.dmCopies = 3;
    settings.priv.SecurePrintOn = 1;
    lstrcpyW(settings.priv.SecurePrintPassword, L"1234");
    PRINTER_INFO_8W level8 = {&settings.pub};
    // Level 8 sets the printer's default DEVMODE, which DrvPrinterEvent reads and merges during
    // INITIALIZE.
    ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(&level8), 0));

    // PRINTER_EVENT_FLAG_NO_UI keeps the event from showing any window.
    ASSERT_TRUE(printerEvent(const_cast<WCHAR*>(qo::W(std::u16string(kPrinter))), PRINTER_EVENT_INITIALIZE,
                             PRINTER_EVENT_FLAG_NO_UI, 0));
    DWORD type = 0;
    std::vector<BYTE> size = Data(printer, u"PrivateDevmodeDataSize" + UserName(), &type);
    ASSERT_EQ(size.size(), 4u);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    DWORD sizeValue = 0;
    // memcpy reads the DWORD without assuming the vector's bytes are aligned.
    memcpy(&sizeValue, size.data(), 4);
    EXPECT_EQ(sizeValue, kPcl6DevmodeSize);
    std::vector<BYTE> pair = Data(printer, u"PrivateDevmodeData" + UserName(), &type);
    ASSERT_EQ(pair.size(), size_t(kPcl6DevmodeSize));
    EXPECT_EQ(type, DWORD(REG_BINARY));
    Pcl6Devmode stored;
    memcpy(&stored, pair.data(), sizeof stored);
    EXPECT_EQ(memcmp(stored.priv.signature, "PRIV", 4), 0);
    EXPECT_EQ(stored.pub.dmCopies, 3) << "the printer's own settings were merged";
    EXPECT_EQ(stored.priv.SecurePrintOn, 1) << "the choice stays";
    // Five zero characters cover "1234" and its terminator, so every character of the PIN must
    // have been cleared.
    const WCHAR noPin[5] = {};
    EXPECT_EQ(memcmp(stored.priv.SecurePrintPassword, noPin, sizeof noPin), 0) << "the PIN does not";

    std::vector<BYTE> info8 = PrinterInfo(printer, 8);
    ASSERT_FALSE(info8.empty());
    // The level 8 DEVMODE read back must equal the per-user record, so the merge was written to
    // both places.
    EXPECT_EQ(FirstDifference(DevmodeBytes(reinterpret_cast<PRINTER_INFO_8W*>(info8.data())->pDevMode), pair), SIZE_MAX)
        << "level 8 read back";
    std::vector<BYTE> info2 = PrinterInfo(printer, 2);
    ASSERT_FALSE(info2.empty());
    EXPECT_EQ(qo::U16(reinterpret_cast<PRINTER_INFO_2W*>(info2.data())->pPrintProcessor),
              u"Quorel Cedar PCL6 Processor");
}

TEST_F(PrinterData, EventsOtherThanInitialiseAndMissingPrinters)
{
    // A printer that does not exist, or a null name, makes INITIALIZE fail. The other events
    // listed below succeed for an existing printer.
    EXPECT_FALSE(printerEvent(const_cast<WCHAR*>(L"QoTest no such printer"), PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_FALSE(printerEvent(nullptr, PRINTER_EVENT_INITIALIZE, 0, 0));
    for (int event : {PRINTER_EVENT_ADD_CONNECTION, PRINTER_EVENT_DELETE, PRINTER_EVENT_ATTRIBUTES_CHANGED})
        EXPECT_TRUE(printerEvent(const_cast<WCHAR*>(qo::W(std::u16string(kPrinter))), event, 0, 0)) << event;
}

// The record's first WORD is the version (bytes 00 05 read as 0x0500) and its third byte is the
// size. For example, "size field 6 of 8 bytes" keeps bytes 0 to 5, so 1 and 2 stay and bytes 6 and
// 7 become 0; the version becomes 0x0600 and the size 8. A newer version such as 0x0700 is left
// unchanged.
TEST_F(PrinterData, UpgradeBringsTheVersionRecordTo0600)
{
    struct Case {
        const char* what;
        bool stored;
        DWORD sizeValue;
        std::vector<BYTE> data;
        std::vector<BYTE> expected;
    } cases[] = {
        {"nothing stored", false, 0, {}, {0x00, 0x06, 8, 0, 0, 0, 0, 0}},
        {"version 0x0500", true, 8, {0x00, 0x05, 8, 0, 0xAA, 0xBB, 0xCC, 0xDD}, {0x00, 0x06, 8, 0, 0xAA, 0xBB, 0xCC, 0xDD}},
        {"three bytes under a size of 8", true, 8, {0x00, 0x05, 8}, {0x00, 0x06, 8, 0, 0, 0, 0, 0}},
        {"version 0x0700 stays", true, 8, {0x00, 0x07, 8, 0, 1, 2, 3, 4}, {0x00, 0x07, 8, 0, 1, 2, 3, 4}},
        {"size field 6 of 8 bytes", true, 8, {0x00, 0x05, 6, 0, 1, 2, 3, 4}, {0x00, 0x06, 8, 0, 1, 2, 0, 0}},
    };
    std::u16string name = kPrinter;
    DRIVER_UPGRADE_INFO_1 info = {const_cast<WCHAR*>(qo::W(name)), nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetPrinterDataW stores under the "PrinterDriverData" key, so both values are deleted
        // there first. Without this, the previous case's result would be what the next case
        // upgrades.
        DeletePrinterDataExW(printer, L"PrinterDriverData", L"PrinterDataSize");
        DeletePrinterDataExW(printer, L"PrinterDriverData", L"PrinterData");
        if (c.stored) {
            DWORD sizeValue = c.sizeValue;
            ASSERT_EQ(SetPrinterDataW(printer, const_cast<WCHAR*>(L"PrinterDataSize"), REG_DWORD,
                                      reinterpret_cast<BYTE*>(&sizeValue), 4),
                      DWORD(ERROR_SUCCESS));
            ASSERT_EQ(SetPrinterDataW(printer, const_cast<WCHAR*>(L"PrinterData"), REG_BINARY,
                                      const_cast<BYTE*>(c.data.data()), static_cast<DWORD>(c.data.size())),
                      DWORD(ERROR_SUCCESS));
        }
        // Level 1 passes a DRIVER_UPGRADE_INFO_1 that names the printer to upgrade.
        ASSERT_TRUE(upgrade(1, reinterpret_cast<BYTE*>(&info)));
        EXPECT_EQ(Data(printer, u"PrinterData"), c.expected);
        // Whatever was stored, the size value always ends as the DWORD 8.
        EXPECT_EQ(Data(printer, u"PrinterDataSize"), (std::vector<BYTE>{8, 0, 0, 0}));
    }
    // Clearing the error first shows that the library itself set ERROR_INVALID_PARAMETER for level
    // 2.
    SetLastError(0);
    EXPECT_FALSE(upgrade(2, reinterpret_cast<BYTE*>(&info)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A null info block and a printer that does not exist both make the upgrade fail.
    EXPECT_FALSE(upgrade(1, nullptr));
    DRIVER_UPGRADE_INFO_1 missing = {const_cast<WCHAR*>(L"QoTest no such printer"), nullptr};
    EXPECT_FALSE(upgrade(1, reinterpret_cast<BYTE*>(&missing)));
}

}  // namespace
