/*
 * Checks how the fax UI chooses and loads its resource library and help file. LookupResSuffix maps
 * language ids to suffixes. The loader tests build printers with SpoolerFixture whose driver keys
 * have a Suffix value or none, then check the traced names that were tried and the module actually
 * loaded. The help path is the printer driver directory, then "\3\", then a .chm named with the
 * same suffix.
 */
#include "SpoolerFixture.h"
#include "TraceFixture.h"
#include "UIResource.h"

#include <winspool.h>

TEST(ResSuffixTable, LanguageIdsMapToSuffixes)
{
    struct Case {
        LANGID language;
        const char16_t* suffix;  // nullptr: no entry
    } cases[] = {
        {0x0409, u"enus"}, {0x0809, u"enus"}, {0x4009, u"enus"}, {0x4409, nullptr},  // sublanguage 17 beyond row
        {0x0804, u"zhcn"}, {0x0404, u"zhtw"}, {0x0C04, u"zhhk"}, {0x1404, u"zhmo"},
        {0x0C0A, u"esmx"}, {0x540A, u"esmx"}, {0x0407, u"de"},   {0x040C, u"fr"},
        {0x0453, u"khKH"}, {0x042E, nullptr}, {0x082E, u"lsDE"}, {0x141A, nullptr},  // "none" entries
        {0x181A, u"srBL"}, {0x0000, u"NEUT"}, {0x1400, u"NEUT"}, {0x047F, u"NEUT"},
        {0x0009, nullptr},  // neutral sublanguage
        {0x0430, nullptr}, {0x0489, nullptr}, {0x048C, u"drAF"}, {0x048D, nullptr},  // absent rows, last row
        {0x043B, u"siNN"}, {0x243B, u"siIF"}, {0x0412, u"koKR"}, {0x0816, u"ptPT"},
    };
    // An expected null means LookupResSuffix must return nullptr rather than an empty string, so
    // the two branches compare differently.
    for (const Case& c : cases) {
        const WCHAR* suffix = LookupResSuffix(c.language);
        if (c.suffix)
            EXPECT_EQ(qo::U16(suffix), c.suffix) << std::hex << c.language;
        else
            EXPECT_EQ(suffix, nullptr) << std::hex << c.language;
    }
}

namespace {
std::u16string ModuleName(HMODULE module)
{
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    std::u16string p = qo::U16(path);
    // With no backslash, rfind returns npos, and npos + 1 wraps to 0, so the whole path is kept.
    return p.substr(p.rfind(u'\\') + 1);
}
}  // namespace

// The fax UI's loader: the registry's suffix, else the user's language; a missing library falls back to
// the English one. The fax monitor's build makes one attempt only (see MonitorLoaderTest.cpp).
class ResourceLoader : public TraceFixture {
protected:
    // Each call makes a new driver Drv1, Drv2, ... and a printer R1, R2, ...; when withKey is
    // false the driver has no registry key at all.
    std::u16string Printer(const char16_t* suffix, bool withKey)
    {
        std::u16string driver = qo::Format(L"QoTest-%u-Drv%d", GetCurrentProcessId(), ++count);
        if (withKey) spool.AddDriverKey(driver, suffix);
        return spool.AddPrinter(qo::Format(L"R%d", count), port, driver);
    }
    // The mark file and the FaxUI instance exist before any loader call, so every attempt is
    // traced.
    void SetUp() override
    {
        TraceFixture::SetUp();
        CreateMarkFile();
        CTraceLog::Create(L"FaxUI");
        port = spool.AddPort(u"USB", u"Dynamic Print Monitor");
    }
    SpoolerFixture spool;
    std::u16string port;
    int count = 0;
};

TEST_F(ResourceLoader, RegistrySuffixThenEnglishFallback)
{
    struct Case {
        const char16_t* suffix;
        bool withKey;
        const char16_t* tried;  // the first name tried
    } cases[] = {
        {u"enus", true, u"qocedarfaxenus.dll"},
        {u"xxxx", true, u"qocedarfaxxxxx.dll"},  // a language without a library
        {nullptr, true, u"qocedarfax.dll"},      // a key without "Suffix"
        {nullptr, false, nullptr},               // no key: the user's language (English here)
    };
    for (const Case& c : cases) {
        HANDLE h = spool.Open(Printer(c.suffix, c.withKey));
        ASSERT_NE(h, nullptr);
        HMODULE cell = nullptr;
        LoadUIResourceDll(&cell, h);
        ASSERT_NE(cell, nullptr);
        // Every case ends with the English library loaded, whether on the first try or through the
        // fallback.
        EXPECT_EQ(ModuleName(cell), u"qocedarfaxenus.dll");
        FreeLibrary(cell);
        if (c.tried) {
            std::string tried = qo::Narrow(c.tried);
            bool found = false, fellBack = false;
            for (const std::string& r : Records()) {
                found = found || (r.find("] Try to load :") != std::string::npos && r.find(tried) != std::string::npos);
                fellBack = fellBack || r.find("fail. Try to load default res dll(enus)") != std::string::npos;
            }
            EXPECT_TRUE(found) << tried;
            // The fallback message appears exactly when the first name tried is not the English
            // library.
            EXPECT_EQ(fellBack, std::u16string(c.tried) != u"qocedarfaxenus.dll") << tried;
        }
        DeleteFileW(qo::W(markPath));
    }
}

TEST_F(ResourceLoader, HelpFileFollowsTheSuffix)
{
    WCHAR folder[MAX_PATH];
    DWORD needed = 0;
    // Level 1 gives the driver directory that the help path must start with.
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof(folder), &needed));
    HANDLE zh = spool.Open(Printer(u"zhcn", true));
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(GetHelpFilePath(path, zh));
    EXPECT_EQ(qo::U16(path), qo::U16(folder) + u"\\3\\qocedarfaxzhcn.chm");
    HANDLE none = spool.Open(Printer(nullptr, false));
    ASSERT_TRUE(GetHelpFilePath(path, none));
    // With no driver key the suffix comes from the user's language, which is English here.
    EXPECT_EQ(qo::U16(path), qo::U16(folder) + u"\\3\\qocedarfaxenus.chm");
}
