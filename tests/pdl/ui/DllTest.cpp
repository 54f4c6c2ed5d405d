// The PCL6 library's services, linked into this test and run as the library Windows loads from the
// printer-driver folder (whose module handle they are given): file naming after the module, the language
// resource library and its fallbacks, resource strings, the default and repaired DEVMODE decoded by an
// independent reader, the status monitor launch and the driver pipes.
#include "Pcl6TestSupport.h"

#include "Pcl6Devmode.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "QoStrSafe.h"
#include "QoThread.h"

#include <winspool.h>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>

using namespace pcl6test;

namespace {

// Fixture for the library tests: the library is loaded once for the whole suite, and the static
// handle is shared by every test here and by FreshProcess, which derives from it.
class Pcl6Library : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::u16string path = DriverFolder() + u"\\qorowanPCL6UI.dll";
        module = LoadLibraryW(qo::W(path));
        // An ASSERT inside a static void function only leaves this function, so SetPcl6Module is
        // not reached with a null handle.
        ASSERT_NE(module, nullptr) << "the stage is installed into the prefix's driver folder";
        SetPcl6Module(module);
    }
    // Writes the Suffix value under HKLM\Software\<driver>, creating the key if needed; a null
    // suffix deletes the value but leaves the key. The size counts the terminator, so "enus" is
    // stored as (4 + 1) * 2 = 10 bytes. A failed ASSERT returns from this helper only, and the
    // calling test goes on.
    static void SetSuffix(const WCHAR* driver, const WCHAR* suffix)
    {
        HKEY key;
        std::u16string name = u"Software\\" + qo::U16(driver);
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(name), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (suffix)
            RegSetValueExW(key, L"Suffix", 0, REG_SZ, reinterpret_cast<const BYTE*>(suffix),
                           (lstrlenW(suffix) + 1) * sizeof(WCHAR));
        else
            RegDeleteValueW(key, L"Suffix");
        RegCloseKey(key);
    }
    // Gives only the file name after the last backslash; with no backslash, rfind gives npos, npos
    // + 1 wraps to 0, and the whole path comes back.
    static std::u16string LoadedFile(HMODULE library)
    {
        WCHAR path[MAX_PATH] = {};
        GetModuleFileNameW(library, path, MAX_PATH);
        std::u16string full = qo::U16(path);
        return full.substr(full.rfind(u'\\') + 1);
    }
    static inline HMODULE module;
};

// The page procedures the library carries, read from its symbol table: those of the five document pages and the
// device page, and no other (a page procedure no sheet adds is dead weight in the library).
TEST(Pcl6LibraryCode, CarriesOnlyThePageProceduresOfItsSheets)
{
    std::string symbols;
    const std::string library = UnixPath(qo::W(DriverFolder() + u"\\qorowanPCL6UI.dll"));
    // nm is run with demangling, so each function symbol carries its parameter list; " T " marks a
    // defined symbol in the text section.
    ASSERT_EQ(qotest::RunUnixCommand("nm -C --defined-only " + Quote(library), &symbols), 0);
    std::set<std::string> procedures;
    // Walks the output line by line; a last line without a newline ends at the string's end.
    for (size_t at = 0; at < symbols.size();) {
        size_t end = symbols.find('\n', at);
        if (end == std::string::npos)
            end = symbols.size();
        const std::string line = symbols.substr(at, end - at);
        at = end + 1;
        const size_t name = line.find(" T ");
        const size_t open = line.find('(');
        // Symbols without a parameter list, such as undemangled C names, are skipped, as is any
        // line whose "(" comes before the " T " marker.
        if (name == std::string::npos || open == std::string::npos || open < name)
            continue;
        // For "... T BasicPageProc(HWND__*, ...)" this takes "BasicPageProc", the text between the
        // marker and the first parenthesis, with any qualification left in place.
        const std::string function = line.substr(name + 3, open - name - 3);
        // Requiring more than eight characters keeps a bare "PageProc" out of the set.
        if (function.size() > 8 && function.compare(function.size() - 8, 8, "PageProc") == 0)
            procedures.insert(function);
    }
    // Set equality fails on a missing procedure as well as on an extra one.
    EXPECT_EQ(procedures, (std::set<std::string>{"BasicPageProc", "DeviceSettingsPageProc", "LayoutPageProc",
                                                 "PaperPageProc", "SecurePrintPageProc", "WatermarkPageProc"}));
}

TEST_F(Pcl6Library, NamesItsFilesAfterItsModule)
{
    WCHAR base[130];
    ASSERT_TRUE(GetModuleBaseName(base));
    EXPECT_EQ(qo::U16(base), u"qorowanPCL6UI");
    // The resource name is the module base name plus the registry suffix plus ".dll".
    SetSuffix(L"QoTest Names", L"enus");
    WCHAR name[MAX_PATH];
    ASSERT_TRUE(GetResourceDllName(L"QoTest Names", name));
    EXPECT_EQ(qo::U16(name), u"qorowanPCL6UIenus.dll");
}

TEST_F(Pcl6Library, ResourceLibraryFallsBackToLanguageThenEnglish)
{
    const std::u16string folder = DriverFolder();
    const std::u16string english = folder + u"\\qorowanPCL6UIenus.dll";
    const std::u16string language = folder + u"\\qorowanPCL6UIxq.dll";
    // The English library is copied under a two-letter name, so a language library exists for the
    // xq cases.
    ASSERT_TRUE(CopyFileW(qo::W(english), qo::W(language), FALSE));

    // "xqZZ" finds the xq library by its first two letters; "yqZZ" and "xz" have no library and
    // fall back to English; a missing value or "enus" loads English directly.
    struct Case {
        const WCHAR* driver;
        const WCHAR* suffix;  // null: the key exists without the value
        const char16_t* loaded;
    } cases[] = {
        {L"QoTest Fallback 1", L"xqZZ", u"qorowanPCL6UIxq.dll"},
        {L"QoTest Fallback 2", L"yqZZ", u"qorowanPCL6UIenus.dll"},
        {L"QoTest Fallback 3", L"enus", u"qorowanPCL6UIenus.dll"},
        {L"QoTest Fallback 4", nullptr, u"qorowanPCL6UIenus.dll"},
        {L"QoTest Fallback 5", L"xz", u"qorowanPCL6UIenus.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qo::Narrow(qo::U16(c.driver)));
        SetSuffix(c.driver, c.suffix);
        // Starts as a non-null value so the call has to overwrite it.
        HMODULE library = reinterpret_cast<HMODULE>(1);
        EXPECT_EQ(LoadResourceDll(c.driver, &library), 0);
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(LoadedFile(library), c.loaded);
        FreeLibrary(library);
    }
    // Removed so the copy does not affect later tests that look for language libraries.
    EXPECT_TRUE(DeleteFileW(qo::W(language)));
}

TEST_F(Pcl6Library, ResourceStringsWithAVisibleFallback)
{
    WCHAR text[64];
    // With no library, the id is written into a visible message of 16 characters, and that length
    // is returned.
    EXPECT_EQ(LoadResString(nullptr, IDS_BIN_AUTO, text, 64), 16);
    EXPECT_EQ(qo::U16(text), u"id:4017 missing!");
    // Overwriting the first character proves that the failing call below writes the empty string
    // itself.
    text[0] = L'?';
    // The fallback needs 16 * 2 + 2 = 34 characters, so a buffer of 33 gives 0 and an empty
    // string.
    EXPECT_EQ(LoadResString(nullptr, IDS_BIN_AUTO, text, 33), 0) << "shorter than twice the text plus two";
    EXPECT_EQ(text[0], 0);

    SetSuffix(L"QoTest Strings", L"enus");
    HMODULE library = nullptr;
    LoadResourceDll(L"QoTest Strings", &library);
    ASSERT_NE(library, nullptr);
    struct Case {
        UINT id;
        const char16_t* text;
    } cases[] = {{IDS_BIN_AUTO, u"Automatically Select"}, {IDS_BIN_MANUAL, u"Manual Feed"},
                 {IDS_BIN_TRAY1, u"Tray 1"},           {IDS_A4, u"A4"},
                 {IDS_LETTER, u"Letter"},              {IDS_NO_WATERMARK, u"[No Watermark]"},
                 {IDS_DEFAULT_SETTINGS, u"Default Settings"}};
    for (const Case& c : cases) {
        ASSERT_GT(LoadResString(library, c.id, text, 64), 0) << c.id;
        EXPECT_EQ(qo::U16(text), c.text);
    }
    EXPECT_GT(LoadResString(library, IDS_HELD_JOB, text, 64), 0) << "held-job message";
    // An id the library lacks gets the same fallback text as a missing library.
    EXPECT_EQ(LoadResString(library, 9999, text, 64), 16);
    EXPECT_EQ(qo::U16(text), u"id:9999 missing!");
    FreeLibrary(library);
}

// The flags are process-wide and are only ever set, so the results here depend on what earlier
// tests in the same process did.
TEST_F(Pcl6Library, SuffixSetsTheProcessFlagsOnlyForBareLanguageCodes)
{
    WCHAR out[MAX_PATH];
    // Full four-letter codes are applied first to show that none of them raises a flag.
    for (const WCHAR* suffix : {L"deDE", L"arSA", L"heIL", L"enus"}) {
        SetSuffix(L"QoTest Flags", suffix);
        GetResourceDllName(L"QoTest Flags", out);
    }
    EXPECT_FALSE(IsDecimalComma()) << "the full code deDE is not a decimal-comma suffix";
    EXPECT_FALSE(IsRightToLeft());
    SetSuffix(L"QoTest Flags", L"de");
    GetResourceDllName(L"QoTest Flags", out);
    EXPECT_EQ(qo::U16(out), u"qorowanPCL6UIde.dll");
    EXPECT_TRUE(IsDecimalComma());
    EXPECT_FALSE(IsRightToLeft());
    SetSuffix(L"QoTest Flags", L"he");
    GetResourceDllName(L"QoTest Flags", out);
    EXPECT_TRUE(IsRightToLeft());
    SetSuffix(L"QoTest Flags", L"enus");
    GetResourceDllName(L"QoTest Flags", out);
    // After "de" and "he" raised both flags, "enus" leaves them set.
    EXPECT_TRUE(IsDecimalComma() && IsRightToLeft()) << "the flags are never cleared";
}

// Runs in a process of its own (test_pcl6_dll_fresh): the flags are still clear when it starts.
class FreshProcess : public Pcl6Library {};

TEST_F(FreshProcess, RightToLeftFollowsTheLibraryALocaleCodeLoads)
{
    // Precondition of the separate process: no earlier test has set the flag.
    ASSERT_FALSE(IsRightToLeft());
    const std::u16string folder = DriverFolder();
    const std::u16string german = folder + u"\\qorowanPCL6UIde.dll";
    // Only a German library is created; no Hebrew library exists, and the Arabic one is not
    // copied, so the driver folder must already hold it.
    ASSERT_TRUE(CopyFileW(qo::W(folder + u"\\qorowanPCL6UIenus.dll"), qo::W(german), FALSE));
    struct Case {
        const WCHAR* suffix;
        const char16_t* loaded;
        bool rightToLeft;
    } cases[] = {
        {L"heIL", u"qorowanPCL6UIenus.dll", false},  // no Hebrew library: the English one, left to right
        {L"deDE", u"qorowanPCL6UIde.dll", false},
        {L"arSA", u"qorowanPCL6UIar.dll", true},     // what the installer writes on an Arabic system
    };
    // The right-to-left flag follows the library that is actually loaded, not the code: heIL falls
    // back to English and stays left to right, while arSA loads the Arabic library and sets it.
    for (const Case& c : cases) {
        SCOPED_TRACE(qo::Narrow(qo::U16(c.suffix)));
        SetSuffix(L"QoTest Locale Flags", c.suffix);
        HMODULE library = nullptr;
        LoadResourceDll(L"QoTest Locale Flags", &library);
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(LoadedFile(library), c.loaded);
        EXPECT_EQ(IsRightToLeft() != FALSE, c.rightToLeft);
        FreeLibrary(library);
    }
    // The German library reached through deDE does not raise the decimal-comma flag, which only
    // the bare code "de" does.
    EXPECT_FALSE(IsDecimalComma()) << "the German library found through deDE keeps the flag of the code";
    EXPECT_TRUE(DeleteFileW(qo::W(german)));
}

TEST_F(Pcl6Library, HelpFileByLanguageWithEnglishDefault)
{
    const std::u16string folder = DriverFolder();
    WCHAR path[MAX_PATH];
    SetSuffix(L"QoTest Help", L"xhYY");
    ASSERT_TRUE(BuildHelpFilePath(L"QoTest Help", path));
    // With no xh help file, the English path is returned without checking that it exists.
    EXPECT_EQ(qo::U16(path), folder + u"\\qorowanPCL6UIenus.chm") << "named even when it does not exist";
    const std::u16string language = folder + u"\\qorowanPCL6UIxh.chm";
    ASSERT_TRUE(WriteBytes(qo::W(language), "help"));
    // Once the language file exists, its path takes the place of the English one.
    ASSERT_TRUE(BuildHelpFilePath(L"QoTest Help", path));
    EXPECT_EQ(qo::U16(path), language);
    DeleteFileW(qo::W(language));
}

TEST_F(Pcl6Library, DefaultAndRepairedRecordsReadByAnIndependentDecoder)
{
    const WCHAR* driver = L"Quorel CedarFX Series PCL6";
    Pcl6Devmode record;
    // The record is filled with 0xA5 first, so any byte the init functions leave unwritten stays
    // visible to the decoder.
    memset(&record, 0xA5, sizeof record);
    ASSERT_EQ(InitPublicDevmode(&record.pub, driver), S_OK);
    ASSERT_EQ(InitPrivateDevmode(&record.priv, driver), S_OK);
    // A null record fails in both functions, but with different codes, and both are checked.
    EXPECT_EQ(InitPrivateDevmode(nullptr, driver), HRESULT(0x8000000A));
    EXPECT_EQ(InitPublicDevmode(nullptr, driver), E_FAIL);

    HMODULE library = nullptr;
    LoadResourceDll(driver, &library);
    WCHAR favorite[256], noWatermark[32];
    // The localized favourite and watermark names are passed to the decoder so it can compare them
    // against the default record.
    LoadResString(library, IDS_DEFAULT_SETTINGS, favorite, 256);
    LoadResString(library, IDS_NO_WATERMARK, noWatermark, 32);
    FreeLibrary(library);

    const std::u16string file = TempPath(u"pcl6-default.bin");
    ASSERT_TRUE(WriteBytes(qo::W(file), std::string(reinterpret_cast<const char*>(&record), sizeof record)));
    EXPECT_EQ(RunPython("devmode.py", {"defaults", UnixPath(qo::W(file)), qo::Narrow(qo::U16(favorite)),
                                       qo::Narrow(qo::U16(noWatermark))}), 0);

    // The decoder rewrites the file in place; the size check keeps the memcpy below from reading
    // past the data.
    ASSERT_EQ(RunPython("devmode.py", {"hostile", UnixPath(qo::W(file))}), 0);
    std::string hostile = ReadBytes(qo::W(file));
    ASSERT_EQ(hostile.size(), sizeof record);
    memcpy(&record, hostile.data(), sizeof record);
    // Validation must repair the record and succeed; the "repaired" mode then checks the result.
    ASSERT_EQ(ValidatePrivateDevmode(&record.priv), S_OK);
    EXPECT_EQ(ValidatePrivateDevmode(nullptr), HRESULT(0x8000000A));
    ASSERT_TRUE(WriteBytes(qo::W(file), std::string(reinterpret_cast<const char*>(&record), sizeof record)));
    EXPECT_EQ(RunPython("devmode.py", {"repaired", UnixPath(qo::W(file))}), 0);
    DeleteFileW(qo::W(file));
}

TEST_F(Pcl6Library, StatusMonitorStartsHiddenFromTheSystemFolder)
{
    WCHAR system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::u16string monitor = qo::U16(system) + u"\\qocedarsm.exe";
    const std::u16string saved = monitor + u".pcl6-test";
    // Any real monitor is moved aside and restored after the run, so the stub can take its name.
    const bool hadMonitor = MoveFileExW(qo::W(monitor), qo::W(saved), MOVEFILE_REPLACE_EXISTING);
    ASSERT_TRUE(CopyFileW(qo::W(HelperProgram("qocedarsm_stub")), qo::W(monitor), FALSE));
    const std::u16string record = TempPath(u"qocedarsm-stub.txt");
    DeleteFileW(qo::W(record));
    WCHAR hostFolder[MAX_PATH], hostFolderAfter[MAX_PATH];
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The host's working folder is set to a known place, so any change made by the launch can be
    // seen.
    SetCurrentDirectoryW(temp);
    GetCurrentDirectoryW(MAX_PATH, hostFolder);

    const DWORD start = GetTickCount();
    LaunchStatusMonitor(L"Quorel CedarFX Series PCL6");
    // The bound is 10 ms under the 500 ms wait to allow for tick resolution; unsigned subtraction
    // still works across a tick wraparound.
    EXPECT_GE(GetTickCount() - start, 490u) << "the launch waits 500 ms";
    GetCurrentDirectoryW(MAX_PATH, hostFolderAfter);
    EXPECT_EQ(qo::U16(hostFolderAfter), qo::U16(hostFolder)) << "the host keeps its working folder";

    std::string bytes;
    // Polls for up to 100 * 100 ms = 10 s until the stub has written its record.
    for (int i = 0; i < 100 && bytes.empty(); ++i, Sleep(100))
        bytes = ReadBytes(qo::W(record));
    // The real monitor is restored before the asserts, because a failing ASSERT would otherwise
    // return and leave the stub in place.
    DeleteFileW(qo::W(monitor));
    if (hadMonitor)
        MoveFileExW(qo::W(saved), qo::W(monitor), MOVEFILE_REPLACE_EXISTING);
    ASSERT_FALSE(bytes.empty()) << "the stub monitor ran";
    // The record is UTF-16, two bytes per character.
    std::u16string text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    std::vector<std::u16string> lines;
    // Only lines ending in a newline are collected, so a last line without one is dropped.
    for (size_t at = 0, next; (next = text.find(u'\n', at)) != std::u16string::npos; at = next + 1)
        lines.push_back(text.substr(at, next - at));
    // The stub's three lines are its command line, its working folder and its show-window value.
    ASSERT_EQ(lines.size(), 3u);
    const std::u16string params = u"Quorel CedarFX Series PCL6";
    ASSERT_GE(lines[0].size(), params.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - params.size()), params);
    EXPECT_NE(lines[0].find(u"qocedarsm.exe"), std::u16string::npos);
    // Folder names are compared with ASCII case folded, since the same folder can be spelled in a
    // different case.
    auto lower = [](std::u16string s) {
        for (char16_t& c : s)
            if (c >= u'A' && c <= u'Z')
                c += 32;
        return s;
    };
    EXPECT_EQ(lower(lines[1]), lower(qo::U16(system)));
    EXPECT_EQ(lines[2], u"0") << "SW_HIDE";
    DeleteFileW(qo::W(record));
}

TEST_F(Pcl6Library, DriverPipesAreToldToClose)
{
    for (const WCHAR* pipeName : {L"\\\\.\\pipe\\xpsnamedpipe", L"\\\\.\\pipe\\duplexnamedpipe"}) {
        SCOPED_TRACE(qo::Narrow(qo::U16(pipeName)));
        // A single message-mode instance, so the reader gets exactly one whole message.
        HANDLE server = CreateNamedPipeW(pipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                         1, 512, 512, 0, nullptr);
        ASSERT_NE(server, INVALID_HANDLE_VALUE);
        struct Reader {
            HANDLE server;
            BYTE message[64];
            DWORD read;
        } reader = {server, {}, 0};
        // The reader thread waits for the library to connect and keeps the first message it sends.
        HANDLE thread = qo::StartThread([&reader] {
            ConnectNamedPipe(reader.server, nullptr);
            ReadFile(reader.server, reader.message, sizeof reader.message, &reader.read, nullptr);
            return DWORD(0);
        });
        EXPECT_TRUE(SendPipeClose(pipeName));
        // A 10-second limit turns a hung client into a failure instead of a blocked test.
        ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        CloseHandle(thread);
        CloseHandle(server);
        // "Close" as UTF-16 with its terminator is (5 + 1) * 2 = 12 bytes.
        ASSERT_EQ(reader.read, 12u);
        EXPECT_EQ(memcmp(reader.message, u"Close", 12), 0);
    }
    // With no server to connect to, the send reports failure.
    EXPECT_FALSE(SendPipeClose(L"\\\\.\\pipe\\qo-no-such-pipe"));
}

}  // namespace
