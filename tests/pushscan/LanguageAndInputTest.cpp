// The language table and the checks of outside input.
#include "qotest.h"
#include "PushScan.h"
#include "QoWide.h"

namespace {

// Each LCID maps to a table index, and the index maps back to the one LCID it stands for, so 4100
// and 2052 share index 0 and 2052 comes back.
TEST(PushScanLanguage, SystemLcidMapsToIndexAndBack)
{
    const LCID system = GetSystemDefaultLCID();
    struct Case {
        LCID lcid;
        int index;
        LCID used;  // 0: the system LCID
    } cases[] = {
        {2052, 0, 2052}, {4100, 0, 2052},   {1033, 1, 1033},   {2057, 1, 1033},   {1041, 2, 1041},
        {2070, 4, 1046}, {3082, 5, 11274},  {4108, 6, 2060},   {2055, 8, 3079},   {1040, 9, 0},
        {2064, 9, 0},    {1025, 10, 5121},  {2067, 14, 2067},  {5124, 20, 1028},  {1048, 23, 1048},
        {42, 27, 1066},  {1066, 27, 1066},  {1026, 1, 1033} /* not listed */,     {0, 1, 1033},
    };
    // An unlisted LCID such as 1026, and 0 itself, fall to index 1, which gives 1033.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcid);
        EXPECT_EQ(LanguageIndexForLcid(c.lcid), c.index);
        EXPECT_EQ(LanguageIndexToLcid(c.index), c.used ? c.used : system);
    }
    // Indices with no language, 22 and 24 to 26, and 99, give the system LCID.
    for (int unused : {22, 24, 25, 26, 99}) EXPECT_EQ(LanguageIndexToLcid(unused), system);
}

TEST(PushScanInput, ModelMustBeAPlainToken)
{
    for (const char16_t* good : {u"MF3010", u"QoScan 1", u"a.b"}) EXPECT_TRUE(IsPlainModelToken(qo::W(good)));
    for (const char16_t* bad : {u"", u"..", u"a..b", u"..\\x", u"a/b", u"a\\b", u"C:x", u"a\"b", u"a*b"})
        EXPECT_FALSE(IsPlainModelToken(qo::W(bad))) << qo::Narrow(bad);
    // 49 characters is the longest model accepted; 50 is refused.
    EXPECT_TRUE(IsPlainModelToken(qo::W(std::u16string(49, u'm'))));
    EXPECT_FALSE(IsPlainModelToken(qo::W(std::u16string(50, u'm'))));
}

TEST(PushScanInput, DisplayNameIsCleanedForFileNames)
{
    struct Case {
        std::u16string in;
        bool ok;
        std::u16string out;
    } cases[] = {
        {u"Quorel MF 5678", true, u"Quorel MF 5678"},
        {u"a/b\\c:d*e?f<g>h|i", true, u"a_b_c_d_e_f_g_h_i"},
        {u"  name. . ", true, u"name"},
        {u"..\\..\\x", true, u".._.._x"},
        {u"say \"hi\"", false, u""},
        {u" . .", false, u""},
    };
    for (const Case& c : cases) {
        std::u16string name = c.in;
        bool ok = CleanDisplayName(qo::W(name));
        EXPECT_EQ(ok, c.ok) << qo::Narrow(c.in);
        // CleanDisplayName rewrites the string's buffer; the result is read back through it only
        // when the name is accepted.
        if (ok) {
            EXPECT_EQ(qo::U16(qo::W(name)), c.out);
        }
    }
}

}  // namespace
