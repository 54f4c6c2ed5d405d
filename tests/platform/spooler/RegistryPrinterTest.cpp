// Printers kept in the registry as our spooler layer opens and describes them without Wine's winspool.drv:
// the records must be the ones Wine gives for the same keys (Wine's own functions are called here through
// winspool.drv's exports), and the calls left to Wine must reach Wine's printer behind our handle.
#include "qotest.h"

#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "QoWide.h"

namespace {

// Printer names are appended to this path under HKEY_LOCAL_MACHINE to form each printer's key.
const char16_t kPrintersKey[] = u"System\\CurrentControlSet\\Control\\Print\\Printers\\";
// Driver names are appended to this path to form the driver's key.
const char16_t kDriversKey[] =
    u"System\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\";

// Wine's own spooler functions.
struct Wine {
    Wine() : module(LoadLibraryW(L"winspool.drv")) {}
    // Returns null when the module did not load or lacks the export; the tests assert only that
    // the module loaded.
    template <typename F>
    F* Get(const char* name) const { return reinterpret_cast<F*>(GetProcAddress(module, name)); }
    // Declared before the function pointers so it is set before their initializers call Get, since
    // members initialize in declaration order.
    HMODULE module;
    decltype(&::OpenPrinterW) open = Get<decltype(::OpenPrinterW)>("OpenPrinterW");
    decltype(&::ClosePrinter) close = Get<decltype(::ClosePrinter)>("ClosePrinter");
    decltype(&::GetPrinterW) getPrinter = Get<decltype(::GetPrinterW)>("GetPrinterW");
    decltype(&::GetPrinterDriverW) getDriver = Get<decltype(::GetPrinterDriverW)>("GetPrinterDriverW");
    decltype(&::GetPrinterDriverDirectoryW) driverFolderW =
        Get<decltype(::GetPrinterDriverDirectoryW)>("GetPrinterDriverDirectoryW");
    decltype(&::GetPrinterDriverDirectoryA) driverFolderA =
        Get<decltype(::GetPrinterDriverDirectoryA)>("GetPrinterDriverDirectoryA");
    decltype(&::GetPrinterDataW) getData = Get<decltype(::GetPrinterDataW)>("GetPrinterDataW");
};

// ASSERT_EQ in a void function returns at once if the key cannot be created or opened, writing no
// values.
void WriteKey(const std::u16string& path, const std::vector<std::pair<const WCHAR*, std::u16string>>& texts,
              const std::vector<std::pair<const WCHAR*, DWORD>>& numbers, const std::vector<BYTE>& devmode = {})
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(path), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Each string's size counts its terminating null, as REG_SZ data needs.
    for (const auto& [name, text] : texts)
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       DWORD((text.size() + 1) * sizeof(WCHAR)));
    for (const auto& [name, number] : numbers)
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    // An empty devmode writes no Default DevMode value at all, which is how the bare and
    // empty-driver printers have none.
    if (!devmode.empty())
        RegSetValueExW(key, L"Default DevMode", 0, REG_BINARY, devmode.data(), DWORD(devmode.size()));
    RegCloseKey(key);
}

// Quoting keeps a null pointer and an empty string apart in comparisons and failure messages.
std::u16string Text(const WCHAR* text) { return text ? u"\"" + qo::U16(text) + u"\"" : u"(null)"; }

// Copies dmSize plus dmDriverExtra bytes, the header and the driver's private part; a null pointer
// gives an empty vector, so two missing DEVMODEs compare equal.
std::vector<BYTE> Devmode(const DEVMODEW* dm)
{
    if (!dm) return {};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
    WORD size = 0, extra = 0;
    // The header fields are read with memcpy from their offsets rather than through the struct.
    memcpy(&size, bytes + offsetof(DEVMODEW, dmSize), sizeof size);
    memcpy(&extra, bytes + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    std::vector<BYTE> copy(bytes, bytes + size + extra);
    // Wine's widening of the printer's DEVMODE leaves what follows the names' terminators unwritten.
    if (copy.size() >= offsetof(DEVMODEW, dmFormName) + sizeof(dm->dmFormName)) {
        auto* wide = reinterpret_cast<DEVMODEW*>(copy.data());
        for (WCHAR* text : {wide->dmDeviceName, wide->dmFormName})
            for (int i = lstrlenW(text); i < 32; ++i) text[i] = 0;
    }
    return copy;
}

// The usual two-call pattern: a first call with no buffer asks for the size, a second fills a
// buffer of exactly that size.
template <typename Call>
std::vector<BYTE> Record(Call call)
{
    DWORD needed = 0;
    call(nullptr, 0, &needed);
    // At least one byte so data() is never null even when needed is 0.
    std::vector<BYTE> block(needed ? needed : 1);
    // A size of 0 or a failing second call gives an empty vector, which the tests assert against.
    if (!needed || !call(block.data(), needed, &needed)) return {};
    return block;
}

class RegistryPrinterTest : public ::testing::Test {
protected:
    // Every key name carries the process id, so runs in separate processes write separate keys.
    void SetUp() override
    {
        suffix_ = qo::Format(L" %u", GetCurrentProcessId());
        driver_ = u"QoRegistry Test Driver" + suffix_;
        // A version-3 driver key with the file names and data type that level 2 driver records are
        // compared on.
        WriteKey(kDriversKey + driver_,
                 {{L"Driver", u"qoregdr.dll"}, {L"Data File", u"qoregdr.gpd"}, {L"Configuration File", u"qoregui.dll"},
                  {L"Help File", u"qoreg.chm"}, {L"Datatype", u"RAW"}},
                 {{L"Version", 3}});
        // The registry keeps a printer's DEVMODE in its ANSI form, as the installer writes it.
        std::vector<BYTE> devmode(sizeof(DEVMODEA) + 12, 0x5A);
        auto* dm = reinterpret_cast<DEVMODEA*>(devmode.data());
        // Only the header is zeroed; the 12 bytes after it keep 0x5A and serve as the driver's
        // extra part, matching dmDriverExtra.
        memset(dm, 0, sizeof(DEVMODEA));
        lstrcpynA(reinterpret_cast<char*>(dm->dmDeviceName), "QoRegistry Full", CCHDEVICENAME);
        lstrcpynA(reinterpret_cast<char*>(dm->dmFormName), "A4", CCHFORMNAME);
        dm->dmSize = sizeof(DEVMODEA);
        dm->dmDriverExtra = 12;
        dm->dmSpecVersion = DM_SPECVERSION;
        dm->dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_FORMNAME;
        dm->dmPaperSize = DMPAPER_A4;
        dm->dmOrientation = DMORIENT_LANDSCAPE;
        // Order matters to the tests: [0] has every value and a DEVMODE, [1] the least, [2] a
        // short DEVMODE and an unknown driver, [3] an empty driver name.
        printers_ = {u"QoRegistry Full" + suffix_, u"QoRegistry Bare" + suffix_, u"QoRegistry Short" + suffix_,
                     u"QoRegistry Empty Driver" + suffix_};
        // Attributes, priorities, times and status are all set so that level 2 compares real
        // values, not defaults.
        WriteKey(kPrintersKey + printers_[0],
                 {{L"Name", printers_[0]}, {L"Port", u"FILE:"}, {L"Printer Driver", driver_},
                  {L"Print Processor", u"winprint"}, {L"Datatype", u"RAW"}, {L"Description", u"A printer of the test"},
                  {L"Location", u"Room 12"}, {L"Share Name", u""}, {L"Parameters", u""}, {L"Separator File", u""}},
                 {{L"Attributes", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED}, {L"Priority", 7},
                  {L"Default Priority", 3}, {L"StartTime", 60}, {L"UntilTime", 1200}, {L"Status", 0}},
                 devmode);
        // Only name, port, driver, processor, data type, attributes and priority, so the other
        // fields come from whatever each side does with absent values.
        WriteKey(kPrintersKey + printers_[1],
                 {{L"Name", printers_[1]}, {L"Port", u"QOREG_PORT"}, {L"Printer Driver", driver_},
                  {L"Print Processor", u"winprint"}, {L"Datatype", u"RAW"}},
                 {{L"Attributes", PRINTER_ATTRIBUTE_LOCAL}, {L"Priority", 1}});
        // A DEVMODE too short to be one, and a driver the registry does not have.
        WriteKey(kPrintersKey + printers_[2],
                 {{L"Name", printers_[2]}, {L"Port", u"QOREG_PORT"}, {L"Printer Driver", u"QoRegistry No Driver"},
                  {L"Print Processor", u"winprint"}, {L"Datatype", u"RAW"}},
                 {}, std::vector<BYTE>(100, 1));
        // An empty driver name: no driver, as Wine answers.
        WriteKey(kPrintersKey + printers_[3],
                 {{L"Name", printers_[3]}, {L"Port", u"QOREG_PORT"}, {L"Printer Driver", u""},
                  {L"Print Processor", u"winprint"}, {L"Datatype", u"RAW"}},
                 {});
        // Wine opens no printer whose key lacks the print processor or the data type.
        for (const char16_t* lacking : {u"Print Processor", u"Datatype"}) {
            std::u16string name = u"QoRegistry Without " + std::u16string(lacking) + suffix_;
            std::vector<std::pair<const WCHAR*, std::u16string>> texts = {
                {L"Name", name}, {L"Port", u"QOREG_PORT"}, {L"Printer Driver", driver_}};
            // The key gets whichever of the two values is not the one lacking: lacking Print
            // Processor writes Datatype RAW, lacking Datatype writes Print Processor winprint.
            texts.emplace_back(lstrcmpW(qo::W(lacking), L"Datatype") ? L"Datatype" : L"Print Processor",
                               lstrcmpW(qo::W(lacking), L"Datatype") ? u"RAW" : u"winprint");
            WriteKey(kPrintersKey + name, texts, {});
            // The last test expects each of these names to be refused on open.
            refused_.push_back(name);
        }
    }
    void TearDown() override
    {
        // Both lists are removed, including the keys of printers never opened.
        for (const auto& list : {printers_, refused_})
            for (const auto& printer : list) RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(kPrintersKey + printer));
        // Removes the per-user DEVMODE that the preferences test stores under the full printer's
        // name.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Printers\\DevModePerUser", qo::W(printers_[0]));
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(kDriversKey + driver_));
    }

    Wine wine_;
    std::u16string suffix_, driver_;
    std::vector<std::u16string> printers_, refused_;
};

TEST_F(RegistryPrinterTest, RecordsAreThoseWineGives)
{
    // Without winspool.drv every function pointer is null, so the test stops here.
    ASSERT_TRUE(wine_.module);
    for (std::u16string name : printers_) {
        SCOPED_TRACE(qo::Narrow(name));
        HANDLE ours = nullptr, theirs = nullptr;
        ASSERT_TRUE(OpenPrinterW(qo::W(name), &ours, nullptr)) << GetLastError();
        ASSERT_TRUE(wine_.open(qo::W(name), &theirs, nullptr)) << GetLastError();
        // Equal handles would mean our OpenPrinterW passed Wine's handle through, and the
        // comparisons below would test nothing.
        ASSERT_NE(ours, theirs);  // ours is our layer's own handle

        // Level 1 checks flags, name, description and comment.
        auto mine1 = Record([&](BYTE* b, DWORD s, DWORD* n) { return GetPrinterW(ours, 1, b, s, n); });
        auto wine1 = Record([&](BYTE* b, DWORD s, DWORD* n) { return wine_.getPrinter(theirs, 1, b, s, n); });
        ASSERT_FALSE(mine1.empty());
        ASSERT_FALSE(wine1.empty());
        auto* a1 = reinterpret_cast<PRINTER_INFO_1W*>(mine1.data());
        auto* b1 = reinterpret_cast<PRINTER_INFO_1W*>(wine1.data());
        EXPECT_EQ(a1->Flags, b1->Flags);
        EXPECT_EQ(Text(a1->pName), Text(b1->pName));
        EXPECT_EQ(Text(a1->pDescription), Text(b1->pDescription));
        EXPECT_EQ(Text(a1->pComment), Text(b1->pComment));

        // Level 2 compares every string, every number and the DEVMODE, with Devmode cleaning the
        // unwritten name tails first.
        auto mine2 = Record([&](BYTE* b, DWORD s, DWORD* n) { return GetPrinterW(ours, 2, b, s, n); });
        auto wine2 = Record([&](BYTE* b, DWORD s, DWORD* n) { return wine_.getPrinter(theirs, 2, b, s, n); });
        ASSERT_FALSE(mine2.empty());
        ASSERT_FALSE(wine2.empty());
        auto* a = reinterpret_cast<PRINTER_INFO_2W*>(mine2.data());
        auto* b = reinterpret_cast<PRINTER_INFO_2W*>(wine2.data());
        const std::pair<const char*, std::pair<LPWSTR, LPWSTR>> strings[] = {
            {"server", {a->pServerName, b->pServerName}}, {"printer", {a->pPrinterName, b->pPrinterName}},
            {"share", {a->pShareName, b->pShareName}}, {"port", {a->pPortName, b->pPortName}},
            {"driver", {a->pDriverName, b->pDriverName}}, {"comment", {a->pComment, b->pComment}},
            {"location", {a->pLocation, b->pLocation}}, {"separator", {a->pSepFile, b->pSepFile}},
            {"processor", {a->pPrintProcessor, b->pPrintProcessor}}, {"datatype", {a->pDatatype, b->pDatatype}},
            {"parameters", {a->pParameters, b->pParameters}}};
        for (const auto& [field, pair] : strings) EXPECT_EQ(Text(pair.first), Text(pair.second)) << field;
        const std::pair<const char*, std::pair<DWORD, DWORD>> numbers[] = {
            {"attributes", {a->Attributes, b->Attributes}}, {"priority", {a->Priority, b->Priority}},
            {"default priority", {a->DefaultPriority, b->DefaultPriority}},
            {"start", {a->StartTime, b->StartTime}}, {"until", {a->UntilTime, b->UntilTime}},
            {"status", {a->Status, b->Status}}, {"jobs", {a->cJobs, b->cJobs}},
            {"pages per minute", {a->AveragePPM, b->AveragePPM}}};
        for (const auto& [field, pair] : numbers) EXPECT_EQ(pair.first, pair.second) << field;
        // For the short DEVMODE printer this shows both sides treat the 100-byte value the same
        // way.
        EXPECT_EQ(Devmode(a->pDevMode), Devmode(b->pDevMode));

        // Level 4 is the short record of name, server and attributes.
        auto mine4 = Record([&](BYTE* b, DWORD s, DWORD* n) { return GetPrinterW(ours, 4, b, s, n); });
        auto wine4 = Record([&](BYTE* b, DWORD s, DWORD* n) { return wine_.getPrinter(theirs, 4, b, s, n); });
        ASSERT_FALSE(mine4.empty());
        ASSERT_FALSE(wine4.empty());
        auto* a4 = reinterpret_cast<PRINTER_INFO_4W*>(mine4.data());
        auto* b4 = reinterpret_cast<PRINTER_INFO_4W*>(wine4.data());
        EXPECT_EQ(Text(a4->pPrinterName), Text(b4->pPrinterName));
        EXPECT_EQ(Text(a4->pServerName), Text(b4->pServerName));
        EXPECT_EQ(a4->Attributes, b4->Attributes);

        for (DWORD level : {1u, 2u}) {
            // For a driver the registry lacks, both sides must agree on the return value, the last
            // error and the size asked for, not just on failing.
            if (name == printers_[2] || name == printers_[3]) {  // no driver the registry has: Wine's answer
                BYTE block[4096];
                DWORD mineNeeded = 0, wineNeeded = 0;
                // The last error is cleared before each call so a stale code cannot make the two
                // match.
                SetLastError(0);
                BOOL mine = GetPrinterDriverW(ours, nullptr, level, block, sizeof(block), &mineNeeded);
                DWORD mineError = GetLastError();
                SetLastError(0);
                EXPECT_EQ(mine, wine_.getDriver(theirs, nullptr, level, block, sizeof(block), &wineNeeded)) << level;
                EXPECT_EQ(mineError, GetLastError());
                EXPECT_EQ(mineNeeded, wineNeeded);
                continue;
            }
            auto mine =
                Record([&](BYTE* b, DWORD s, DWORD* n) { return GetPrinterDriverW(ours, nullptr, level, b, s, n); });
            auto theirs_ =
                Record([&](BYTE* b, DWORD s, DWORD* n) { return wine_.getDriver(theirs, nullptr, level, b, s, n); });
            ASSERT_FALSE(mine.empty()) << level;
            ASSERT_FALSE(theirs_.empty()) << level;
            // Read as DRIVER_INFO_2W only at level 2; level 1 reads just pName through
            // DRIVER_INFO_1W.
            auto* x = reinterpret_cast<DRIVER_INFO_2W*>(mine.data());
            auto* y = reinterpret_cast<DRIVER_INFO_2W*>(theirs_.data());
            if (level == 1) {
                EXPECT_EQ(Text(reinterpret_cast<DRIVER_INFO_1W*>(x)->pName),
                          Text(reinterpret_cast<DRIVER_INFO_1W*>(y)->pName));
                continue;
            }
            EXPECT_EQ(x->cVersion, y->cVersion);
            EXPECT_EQ(Text(x->pName), Text(y->pName));
            EXPECT_EQ(Text(x->pEnvironment), Text(y->pEnvironment));
            EXPECT_EQ(Text(x->pDriverPath), Text(y->pDriverPath));
            EXPECT_EQ(Text(x->pDataFile), Text(y->pDataFile));
            EXPECT_EQ(Text(x->pConfigFile), Text(y->pConfigFile));
        }
        EXPECT_TRUE(ClosePrinter(ours));
        EXPECT_TRUE(wine_.close(theirs));
    }

    // The driver folder, wide and narrow, with the sizes Wine asks for.
    DWORD mineNeeded = 0, wineNeeded = 0;
    WCHAR mineW[MAX_PATH] = {}, wineW[MAX_PATH] = {};
    // A size query with no buffer must fail with ERROR_INSUFFICIENT_BUFFER and report the size,
    // and that size must match Wine's.
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &mineNeeded));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    wine_.driverFolderW(nullptr, nullptr, 1, nullptr, 0, &wineNeeded);
    EXPECT_EQ(mineNeeded, wineNeeded);
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(mineW), sizeof(mineW),
                                           &mineNeeded));
    // Wine is given the environment by name while ours gets nullptr, so ours must default to the
    // Windows x64 folder.
    ASSERT_TRUE(wine_.driverFolderW(nullptr, const_cast<LPWSTR>(L"Windows x64"), 1, reinterpret_cast<BYTE*>(wineW),
                                    sizeof(wineW), &wineNeeded));
    EXPECT_EQ(Text(mineW), Text(wineW));
    char mineA[MAX_PATH] = {}, wineA[MAX_PATH] = {};
    // Both narrow calls reuse the needed variables, so the check after them compares the narrow
    // sizes.
    ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(mineA), sizeof(mineA),
                                           &mineNeeded));
    ASSERT_TRUE(wine_.driverFolderA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(wineA), sizeof(wineA), &wineNeeded));
    EXPECT_STREQ(mineA, wineA);
    EXPECT_EQ(mineNeeded, wineNeeded);
}

// SetPrinterW level 9 keeps the user's printing preferences: GetPrinterW levels 2 and 9 give them in place of
// the printer's DEVMODE until they are removed; a record that is no DEVMODE is refused, and a damaged stored
// value counts as none.
TEST_F(RegistryPrinterTest, PrintingPreferencesAreTheUsersOwn)
{
    std::u16string name = printers_[0];
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(qo::W(name), &printer, nullptr)) << GetLastError();
    // Returns the cleaned DEVMODE of level 2 or 9, or an empty vector when the record cannot be
    // read.
    auto level = [&](DWORD n) {
        auto block = Record([&](BYTE* b, DWORD s, DWORD* got) { return GetPrinterW(printer, n, b, s, got); });
        if (block.empty()) return std::vector<BYTE>();
        return Devmode(n == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pDevMode
                              : reinterpret_cast<PRINTER_INFO_9W*>(block.data())->pDevMode);
    };
    const std::vector<BYTE> printers = level(2);
    // The full printer's registry DEVMODE must come back at least as large as a wide DEVMODE.
    ASSERT_GE(printers.size(), sizeof(DEVMODEW));
    EXPECT_EQ(level(9), printers);  // no preferences yet: the printer's own

    // A wide DEVMODE with 40 extra bytes, each holding its own offset mod 256, so any cut or shift
    // in the stored copy shows.
    std::vector<BYTE> mine(sizeof(DEVMODEW) + 40, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(mine.data());
    lstrcpynW(dm->dmDeviceName, qo::W(name), CCHDEVICENAME);
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = 40;
    dm->dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    dm->dmPaperSize = DMPAPER_LETTER;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    for (size_t i = sizeof(DEVMODEW); i < mine.size(); ++i) mine[i] = BYTE(i);
    PRINTER_INFO_9W info{dm};
    // The last argument is the Command, 0 for level 9.
    ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&info), 0)) << GetLastError();
    EXPECT_EQ(level(2), mine);
    EXPECT_EQ(level(9), mine);
    HANDLE again = nullptr;  // kept for the user, not for the handle
    // A fresh handle must see the same preferences.
    ASSERT_TRUE(OpenPrinterW(qo::W(name), &again, nullptr));
    auto other = Record([&](BYTE* b, DWORD s, DWORD* got) { return GetPrinterW(again, 2, b, s, got); });
    ClosePrinter(again);
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(Devmode(reinterpret_cast<PRINTER_INFO_2W*>(other.data())->pDevMode), mine);

    // Headers that describe no DEVMODE change nothing.
    for (WORD size : {WORD(offsetof(DEVMODEW, dmFields)), WORD(sizeof(DEVMODEW) + 2)}) {
        std::vector<BYTE> bad = mine;
        reinterpret_cast<DEVMODEW*>(bad.data())->dmSize = size;
        PRINTER_INFO_9W refused{reinterpret_cast<DEVMODEW*>(bad.data())};
        EXPECT_FALSE(SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&refused), 0)) << size;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
        EXPECT_EQ(level(2), mine);
    }
    // A stored value cut short is no record.
    HKEY key = nullptr;
    // The key exists by now because the level 9 set above stored the preferences there under the
    // printer's name.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Printers\\DevModePerUser", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // One byte short of the record, so the stored value must be ignored and the printer's own
    // DEVMODE given at both levels.
    RegSetValueExW(key, qo::W(name), 0, REG_BINARY, mine.data(), DWORD(mine.size() - 1));
    EXPECT_EQ(level(2), printers);
    EXPECT_EQ(level(9), printers);

    // A null DEVMODE at level 9 removes the stored value, checked by querying it directly.
    PRINTER_INFO_9W reset{nullptr};
    ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&reset), 0));
    EXPECT_EQ(RegQueryValueExW(key, qo::W(name), nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_EQ(level(2), printers);
    ClosePrinter(printer);
}

TEST_F(RegistryPrinterTest, WhatOurLayerLeavesToWineReachesWinesPrinter)
{
    std::u16string name = printers_[1];
    HANDLE ours = nullptr, theirs = nullptr;
    ASSERT_TRUE(OpenPrinterW(qo::W(name), &ours, nullptr)) << GetLastError();
    ASSERT_TRUE(wine_.open(qo::W(name), &theirs, nullptr)) << GetLastError();
    DWORD value = 0x1234ABCD, type = 0, read = 0, needed = 0;
    // Written through our handle and read back through Wine's, so the call must reach the same
    // printer Wine has open.
    ASSERT_EQ(SetPrinterDataW(ours, const_cast<LPWSTR>(L"QoRegistryValue"), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                              sizeof(value)),
              (DWORD)ERROR_SUCCESS);
    ASSERT_EQ(wine_.getData(theirs, const_cast<LPWSTR>(L"QoRegistryValue"), &type, reinterpret_cast<BYTE*>(&read),
                            sizeof(read), &needed),
              (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(read, value);
    read = 0;
    // Our GetPrinterDataW must read the same value back as well.
    EXPECT_EQ(GetPrinterDataW(ours, const_cast<LPWSTR>(L"QoRegistryValue"), &type, reinterpret_cast<BYTE*>(&read),
                              sizeof(read), &needed),
              (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(read, value);
    EXPECT_TRUE(ClosePrinter(ours));
    EXPECT_TRUE(wine_.close(theirs));

    // A printer the registry does not keep, or keeps without what Wine needs to open it, is Wine's to refuse.
    for (std::u16string missing : {u"QoRegistry Missing" + suffix_, refused_[0], refused_[1]}) {
        EXPECT_FALSE(OpenPrinterW(qo::W(missing), &ours, nullptr)) << qo::Narrow(missing);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
    }
}

}  // namespace
