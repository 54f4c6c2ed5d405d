#include "qotest.h"
#include "QoWide.h"
#include "UIResource.h"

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
    for (const Case& c : cases) {
        const WCHAR* suffix = LookupResSuffix(c.language);
        if (c.suffix)
            EXPECT_EQ(qo::U16(suffix), c.suffix) << std::hex << c.language;
        else
            EXPECT_EQ(suffix, nullptr) << std::hex << c.language;
    }
}
