/*
 * Checks how a Windows language identifier becomes one of the address book's language names, and
 * how that name picks the language library code, the help file code and the right-to-left flag.
 * The name must match exactly, including case and spaces, or the English codes are used. The help
 * file path is built from the driver data folder.
 */
#include "qotest.h"
#include "FaxAddressLanguage.h"
#include "QoWide.h"

namespace {

// The language is not decided by the low byte alone. 0x080A and 0x4C0A give Spanish, while 0x040A
// and 0x500A give English. Languages with no entry of their own, such as 0x0413 and 0x4401, give
// English too.
TEST(FaxAddressLanguage, SystemLanguageIdentifiers)
{
    const std::pair<LANGID, const char16_t*> cases[] = {
        {0x0804, u"Simplified_Chinese"}, {0x1404, u"Simplified_Chinese"}, {0x0404, u"Traditional_Chinese"},
        {0x0409, u"English"},            {0x4809, u"English"},            {0x0419, u"Russian"},
        {0x0411, u"Japanese"},           {0x0401, u"Arabic"},             {0x4001, u"Arabic"},
        {0x040C, u"French"},             {0x180C, u"French"},             {0x0810, u"Italian"},
        {0x080A, u"Spanish"},            {0x4C0A, u"Spanish"},            {0x040A, u"English"},
        {0x500A, u"English"},            {0x0414, u"Norwegian"},          {0x081D, u"Swedish"},
        {0x040D, u"Hebrew"},             {0x1407, u"German"},             {0x041F, u"Turkish"},
        {0x0415, u"Polish"},             {0x0413, u"English"},            {0x4401, u"English"},
    };
    for (auto [id, name] : cases)
        EXPECT_EQ(LanguageNameFromLangId(id), name) << std::hex << id;
}

// Hebrew has a library of its own but its help falls back to enus. Norwegian has a name of its own
// but takes enus for both. A trailing space, a lowercase first letter or an empty name all get
// enus with no right-to-left.
TEST(FaxAddressLanguage, LibraryAndHelpCodesMatchNamesExactly)
{
    struct Row {
        const char16_t* name;
        const char16_t* library;
        const char16_t* help;
        bool rtl;
    };
    const Row rows[] = {
        {u"Simplified_Chinese", u"zhcn", u"zhcn", false}, {u"Traditional_Chinese", u"zhtw", u"zhtw", false},
        {u"Spanish", u"esmx", u"esmx", false},            {u"Hebrew", u"he", u"enus", true},
        {u"Arabic", u"ar", u"ar", true},                  {u"Norwegian", u"enus", u"enus", false},
        {u"English ", u"enus", u"enus", false},           {u"hebrew", u"enus", u"enus", false},
        {u"", u"enus", u"enus", false},
    };
    for (const Row& r : rows) {
        FaxLanguageFiles files = LanguageFilesFor(r.name);
        EXPECT_EQ(files.libraryCode, r.library) << qo::Narrow(r.name);
        EXPECT_EQ(files.helpCode, r.help) << qo::Narrow(r.name);
        EXPECT_EQ(IsRightToLeftLanguage(r.name), r.rtl) << qo::Narrow(r.name);
    }
}

// The folder must end in \3\, and the help path must be that folder followed by a name starting
// qocedarfax and ending .chm.
TEST(FaxAddressLanguage, HelpFileLivesInTheDriverFolder)
{
    std::u16string dir = GetDriverDataDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.substr(dir.size() - 3), u"\\3\\");
    std::u16string help = GetHelpFilePath();
    EXPECT_EQ(help.substr(0, dir.size()), dir);
    EXPECT_EQ(help.substr(dir.size(), 10), u"qocedarfax");
    EXPECT_EQ(help.substr(help.size() - 4), u".chm");
}

}  // namespace
