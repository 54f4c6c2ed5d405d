// The Secure print page in this process: the page made from the installed template, driven through its own
// messages on a context of the driver's defaults; message boxes are answered and read by the DialogDriver.
// The name cleaning is checked under the code pages of double-byte languages.
#include "PageTestSupport.h"

#include "DialogDriver.h"
#include "Pcl6UiRes.h"
#include "SecurePrintPage.h"

#include <commctrl.h>
#include <cstring>
#include <memory>
#include <prsht.h>

namespace {

// Builds the long inputs of the cases below: n copies of one UTF-16 unit.
std::u16string Repeat(char16_t c, int n) { return std::u16string(n, c); }

// Runs CleanSecureText on a copy of text held in a control-sized buffer and returns what is left,
// with its result in *changed. lstrcpynW cuts anything past kControlTextChars - 1 characters, and
// every case here stays well under that.
std::u16string Clean(const std::u16string& text, int limit, UINT codePage, bool* changed)
{
    WCHAR buffer[kControlTextChars] = {};
    lstrcpynW(buffer, qo::W(text), kControlTextChars);
    *changed = CleanSecureText(buffer, kControlTextChars, limit, codePage);
    return qo::U16(buffer);
}

TEST(SecureText, CleaningUnderSingleAndDoubleByteCodePages)
{
    // One cleaning case: the input, the limit handed to CleanSecureText, the code page whose byte
    // lengths count, and the expected text and changed flag.
    struct Case {
        const char* what;
        std::u16string text;
        int limit;
        UINT codePage;
        std::u16string expected;
        bool changed;
    };
    // Limits count bytes under the code page. 16 two-byte characters fill 32 exactly, and "ab"
    // plus 16 is 34 bytes, so one character goes to leave 32. Under 1252, 49 characters at limit
    // 48 are cut to 47, while exactly 48 stay whole. Leading blanks, the ideographic space among
    // them, and every forbidden character are removed. Trailing blanks stay and set no change
    // flag.
    const Case cases[] = {
        {"20 Chinese characters of 2 bytes", Repeat(u'\u4E2D', 20), 32, 936, Repeat(u'\u4E2D', 16), true},
        {"20 Japanese characters of 2 bytes", Repeat(u'\u3042', 20), 32, 932, Repeat(u'\u3042', 16), true},
        {"a job name of 30 two-byte characters", Repeat(u'\u6587', 30), 48, 936, Repeat(u'\u6587', 24), true},
        {"mixed one and two bytes", u"ab" + Repeat(u'\u4E2D', 16), 32, 936, u"ab" + Repeat(u'\u4E2D', 15), true},
        {"the same under a one-byte code page", Repeat(u'a', 20), 32, 1252, Repeat(u'a', 20), false},
        {"leading ideographic space", u"\u3000\u3000Zhang", 32, 936, u"Zhang", true},
        {"leading blank and forbidden characters", u" a:b<c", 32, 1252, u"abc", true},
        {"every forbidden character", u"x<>(),;?:|\\/'.\"*y", 32, 1252, u"xy", true},
        {"blanks only", u"   ", 32, 1252, u"", true},
        {"trailing blanks stay", u"Kim  ", 32, 1252, u"Kim  ", false},
        {"over the limit: cut to one less", Repeat(u'j', 49), 48, 1252, Repeat(u'j', 47), true},
        {"exactly the limit", Repeat(u'j', 48), 48, 1252, Repeat(u'j', 48), false},
    };
    for (const Case& c : cases) {
        bool changed = false;
        // The case's description tags each failure, so the failing row can be found.
        EXPECT_EQ(Clean(c.text, c.limit, c.codePage, &changed), c.expected) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
    }
}

TEST(SecureText, PinIsExactlyFourDigits)
{
    // Only four ASCII digits pass. Full-width digits, a sign, a blank, a letter or any other
    // length are refused.
    for (const WCHAR* pin : {L"0000", L"1234", L"9876"})
        EXPECT_TRUE(IsValidSecurePin(pin)) << qo::Narrow(qo::U16(pin));
    for (const WCHAR* pin : {L"", L"123", L"12345", L"12a4", L"12 4", L"\xFF11\xFF12\xFF13\xFF14", L"-123"})
        EXPECT_FALSE(IsValidSecurePin(pin)) << qo::Narrow(qo::U16(pin));
}

class SecurePrintPageTest : public pcl6test::PageTest {
protected:
    // Opens the page from its template with the page procedure under test.
    void Open() { OpenPage(IDD_SECURE_PRINT, SecurePrintPageProc); }
    void Type(int edit, const char16_t* text) { SetDlgItemTextW(page, edit, qo::W(text)); }
    // Writes the PIN and names straight into the private DEVMODE. The counts 5, 33 and 49 keep at
    // most 4, 32 and 48 characters plus the terminator, matching the 32 and 48 limits of the
    // cleaning cases.
    void Store(const char16_t* pin, const char16_t* user, const char16_t* job)
    {
        lstrcpynW(Priv().SecurePrintPassword, qo::W(pin), 5);
        lstrcpynW(Priv().SecureUserName, qo::W(user), 33);
        lstrcpynW(Priv().SecureJobName, qo::W(job), 49);
    }
};

TEST_F(SecurePrintPageTest, OpeningFollowsTheStoredTexts)
{
    struct Case {
        const char16_t *pin, *user, *job;
        int32_t on, jobInfo;   // what the DEVMODE claims
        bool shownOn, shownJob;
    };
    // The stored PIN decides. With no PIN, the check box and SecurePrintOn end off whatever the
    // flags held. With a PIN, both come on even from 0. The job data then follows whether a job
    // name is stored: the third case has a PIN and a user but no job name, and shows it off.
    const Case cases[] = {
        {u"", u"Kim", u"Report", 1, 1, false, false},       // no PIN: off, whatever the flags held
        {u"1234", u"Kim", u"Report", 0, 0, true, true},     // a PIN and a job name switch both on
        {u"1234", u"Kim", u"", 1, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qo::Narrow(std::u16string(c.pin) + u"/" + c.user + u"/" + c.job));
        // Each pass reloads the texts and flags and closes the page at its end, so the cases do
        // not leak into each other.
        Store(c.pin, c.user, c.job);
        Priv().SecurePrintOn = c.on;
        Priv().SecureJobInfoOn = c.jobInfo;
        ctx->ActivePage = 1;
        Open();
        EXPECT_EQ(Checked(IDC_SECURE_CHECK), c.shownOn);
        // Opening rewrites SecurePrintOn to agree with what is shown, not only the check box.
        EXPECT_EQ(Priv().SecurePrintOn, c.shownOn ? 1 : 0);
        EXPECT_EQ(Enabled(IDC_SECURE_PIN_EDIT), c.shownOn);
        EXPECT_EQ(Text(IDC_SECURE_PIN_EDIT), c.shownOn ? std::u16string(c.pin) : u"");
        EXPECT_EQ(Enabled(IDC_SECURE_JOB_DATA_ON), c.shownOn);
        EXPECT_EQ(Enabled(IDC_SECURE_JOB_DATA_OFF), c.shownOn);
        EXPECT_EQ(Checked(IDC_SECURE_JOB_DATA_ON), c.shownJob);
        EXPECT_EQ(Checked(IDC_SECURE_JOB_DATA_OFF), !c.shownJob);
        EXPECT_EQ(Enabled(IDC_SECURE_USER_EDIT), c.shownJob);
        EXPECT_EQ(Text(IDC_SECURE_USER_EDIT), c.shownJob ? std::u16string(c.user) : u"");
        EXPECT_EQ(Text(IDC_SECURE_JOB_EDIT), c.shownJob ? std::u16string(c.job) : u"");
        // SecureJobInfoOn is compared only when secure printing ends on. With it off, the flag is
        // not checked.
        if (c.shownOn) {
            EXPECT_EQ(Priv().SecureJobInfoOn, c.shownJob ? 1 : 0);
        }
        Close();
    }
    // The PIN edit masks what it shows.
    Store(u"1234", u"", u"");
    Open();
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(page, IDC_SECURE_PIN_EDIT), GWL_STYLE) & ES_PASSWORD);
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(page, IDC_SECURE_PIN_EDIT), GWL_STYLE) & ES_NUMBER);
}

TEST_F(SecurePrintPageTest, TypingThePinMarksThePageChangedOnlyWhenItAppearsOrGoes)
{
    Open();
    // The click switches secure printing on and enables the PIN edit, so the typing below reaches
    // the page.
    Click(IDC_SECURE_CHECK);
    EXPECT_EQ(Priv().SecurePrintOn, 1);
    EXPECT_TRUE(Enabled(IDC_SECURE_PIN_EDIT));
    // The counters are cleared after the click, so only the typing is counted.
    changed = unchanged = 0;
    Type(IDC_SECURE_PIN_EDIT, u"123");
    // Three digits are not yet a PIN, so no change is reported.
    EXPECT_EQ(changed, 0);
    Type(IDC_SECURE_PIN_EDIT, u"1234");
    EXPECT_EQ(changed, 1) << "a fourth digit into an empty PIN";
    EXPECT_EQ(qo::U16(Priv().SecurePrintPassword), u"1234");
    Close();

    // An existing PIN replaced by another one is no change of the page; emptying it is.
    Store(u"1234", u"", u"");
    Open();
    Type(IDC_SECURE_PIN_EDIT, u"9876");
    EXPECT_EQ(changed, 0);
    // Beyond changed staying at zero, the page must actively report itself unchanged.
    EXPECT_GT(unchanged, 0);
    Type(IDC_SECURE_PIN_EDIT, u"");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(qo::U16(Priv().SecurePrintPassword), u"");
}

TEST_F(SecurePrintPageTest, NamesAreCleanedWhileTyping)
{
    // A stored PIN with a job name opens with the job data on, which enables the user name edit.
    Store(u"1234", u"", u"Job");
    Open();
    ASSERT_TRUE(Enabled(IDC_SECURE_USER_EDIT));
    // The leading blank and the colon are removed while typing, and the edit shows the cleaned
    // text, not only the DEVMODE.
    Type(IDC_SECURE_USER_EDIT, u" Kim:Lee");
    EXPECT_EQ(Text(IDC_SECURE_USER_EDIT), u"KimLee");
    EXPECT_EQ(qo::U16(Priv().SecureUserName), u"KimLee");
    // The ideographic space goes. The 60 characters, past the 48 limit, are cut to 47, as in the
    // one-byte cleaning case.
    Type(IDC_SECURE_JOB_EDIT, (u"\u3000" + Repeat(u'x', 60)).c_str());
    EXPECT_EQ(qo::U16(Priv().SecureJobName), Repeat(u'x', 47));
    // Switching the job data off empties both names.
    Click(IDC_SECURE_JOB_DATA_OFF);
    EXPECT_EQ(Priv().SecureJobInfoOn, 0);
    EXPECT_FALSE(Enabled(IDC_SECURE_USER_EDIT));
    EXPECT_EQ(qo::U16(Priv().SecureUserName), u"");
    EXPECT_EQ(qo::U16(Priv().SecureJobName), u"");
    Click(IDC_SECURE_JOB_DATA_ON);
    EXPECT_EQ(Priv().SecureJobInfoOn, 1);
    EXPECT_TRUE(Enabled(IDC_SECURE_USER_EDIT) && Enabled(IDC_SECURE_JOB_EDIT));
}

TEST_F(SecurePrintPageTest, ApplyRefusesAPinThatIsNotFourDigits)
{
    // driver.tips records each message box the driver answers, with its text and title.
    DialogDriver driver;
    Open();
    driver.ignore = sheet;
    Click(IDC_SECURE_CHECK);
    // The empty PIN is refused too: with secure printing on, Apply needs four digits.
    for (const char16_t* pin : {u"123", u"12a4", u""}) {
        SCOPED_TRACE(qo::Narrow(pin));
        Type(IDC_SECURE_PIN_EDIT, pin);   // text set from outside gets past ES_NUMBER, as a paste does
        const size_t before = driver.tips.size();
        // For PSN_KILLACTIVE a result of TRUE keeps the page in front. PSNRET_INVALID_NOCHANGEPAGE
        // stops the apply and keeps this page shown.
        EXPECT_EQ(Notify(PSN_KILLACTIVE), TRUE) << "the page is not left";
        EXPECT_EQ(Notify(PSN_APPLY), PSNRET_INVALID_NOCHANGEPAGE);
        // Each refused PIN adds exactly two tips. The last one carries the PIN hint, titled with
        // the driver's name.
        ASSERT_EQ(driver.tips.size(), before + 2);
        EXPECT_EQ(driver.tips.back().text, String(IDS_PIN_HINT));
        EXPECT_EQ(driver.tips.back().title, u"Quorel CedarFX Series PCL6");
        EXPECT_EQ(Priv().SecurePrintOn, 1) << "secure printing stays on, the sheet open";
        // commitDone staying 0 shows that a refused Apply commits nothing.
        EXPECT_EQ(ctx->commitDone, 0);
    }
    // Leading zeros are digits like any other, so "0042" passes both notifications and is stored
    // as typed.
    Type(IDC_SECURE_PIN_EDIT, u"0042");
    EXPECT_EQ(Notify(PSN_KILLACTIVE), FALSE);
    EXPECT_EQ(Notify(PSN_APPLY), PSNRET_NOERROR);
    EXPECT_EQ(qo::U16(Priv().SecurePrintPassword), u"0042");
}

TEST_F(SecurePrintPageTest, JobDataWithoutBothNamesIsSwitchedOffAtApply)
{
    DialogDriver driver;
    // A stored PIN and job name but no user name: the page opens with the job data on, although
    // one name is missing.
    Store(u"1234", u"", u"Quarterly");
    Open();
    driver.ignore = sheet;
    ASSERT_TRUE(Checked(IDC_SECURE_JOB_DATA_ON));
    // Apply still succeeds. It switches the incomplete job data off, tells the user once, and
    // disables and empties the name edits.
    EXPECT_EQ(Notify(PSN_APPLY), PSNRET_NOERROR);
    ASSERT_EQ(driver.tips.size(), 1u);
    EXPECT_EQ(driver.tips[0].text, String(IDS_JOB_DATA_INCOMPLETE));
    EXPECT_EQ(Priv().SecureJobInfoOn, 0);
    EXPECT_TRUE(Checked(IDC_SECURE_JOB_DATA_OFF));
    EXPECT_FALSE(Checked(IDC_SECURE_JOB_DATA_ON));
    EXPECT_FALSE(Enabled(IDC_SECURE_USER_EDIT) || Enabled(IDC_SECURE_JOB_EDIT));
    EXPECT_EQ(Text(IDC_SECURE_JOB_EDIT), u"");
}

TEST_F(SecurePrintPageTest, DefaultsSwitchEverythingOff)
{
    // Everything is stored and on, so each value below must be reset by the defaults button
    // itself.
    Store(u"1234", u"Kim", u"Report");
    Open();
    Click(IDC_RESTORE_DEFAULTS);
    EXPECT_EQ(Priv().SecurePrintOn, 0);
    EXPECT_EQ(Priv().SecureJobInfoOn, 0);
    EXPECT_EQ(qo::U16(Priv().SecurePrintPassword), u"");
    EXPECT_EQ(qo::U16(Priv().SecureUserName), u"");
    EXPECT_EQ(qo::U16(Priv().SecureJobName), u"");
    EXPECT_FALSE(Checked(IDC_SECURE_CHECK) || Enabled(IDC_SECURE_PIN_EDIT) || Enabled(IDC_SECURE_JOB_DATA_ON) ||
                 Enabled(IDC_SECURE_USER_EDIT));
    EXPECT_TRUE(Checked(IDC_SECURE_JOB_DATA_OFF));
}

TEST_F(SecurePrintPageTest, ReadOnlySheetDisablesEveryControlAndWritesNothing)
{
    // No PIN but both flags set: a writable sheet would switch them off on opening, as in the
    // first case of OpeningFollowsTheStoredTexts, so any write would show in the final memcmp.
    Store(u"", u"Kim", u"Report");
    Priv().SecurePrintOn = 1;   // a stale flag a writable sheet would correct
    Priv().SecureJobInfoOn = 1;
    ctx->readOnly = 1;
    // A byte copy of the whole private DEVMODE, taken before the page opens.
    const PrivateDevmode before = Priv();
    Open();
    for (int id : {IDC_SECURE_CHECK, IDC_SECURE_PIN_EDIT, IDC_SECURE_JOB_DATA_OFF, IDC_SECURE_JOB_DATA_ON,
                   IDC_SECURE_USER_EDIT, IDC_SECURE_JOB_EDIT, IDC_RESTORE_DEFAULTS})
        EXPECT_FALSE(Enabled(id)) << id;
    Notify(PSN_KILLACTIVE);
    ctx->ActivePage = 1;
    // Activation is a second point where controls could be re-enabled, so they are checked again
    // after it.
    Notify(PSN_SETACTIVE);
    for (int id : {IDC_SECURE_CHECK, IDC_SECURE_PIN_EDIT, IDC_SECURE_JOB_DATA_OFF, IDC_SECURE_JOB_DATA_ON,
                   IDC_SECURE_USER_EDIT, IDC_SECURE_JOB_EDIT, IDC_RESTORE_DEFAULTS})
        EXPECT_FALSE(Enabled(id)) << "after activation " << id;
    // Messages that reach it anyway change nothing.
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_RESTORE_DEFAULTS, BN_CLICKED), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_SECURE_CHECK, BN_CLICKED), 0);
    // Apply still reports success on a read-only sheet.
    EXPECT_EQ(Notify(PSN_APPLY), PSNRET_NOERROR);
    EXPECT_EQ(std::memcmp(&before, &Priv(), sizeof before), 0);
}

// Run by itself in a prefix whose wineserver started under LANG=zh_CN.UTF-8 (zh-prefix): the page cuts the names
// by their length in Wine's ANSI code page, 936 there.
TEST_F(SecurePrintPageTest, ChineseCodePageCutsNamesByTheirBytes)
{
    // The expectations below hold only under this ANSI code page. Under another one, the byte
    // counts differ.
    ASSERT_EQ(GetACP(), 936u) << "this case runs in the Chinese prefix only";
    Store(u"1234", u"", u"Job");
    Open();
    // 20 two-byte characters are 40 bytes against the user name's 32, so 16 remain, both in the
    // edit and in the DEVMODE.
    Type(IDC_SECURE_USER_EDIT, Repeat(u'\u4E2D', 20).c_str());
    EXPECT_EQ(Text(IDC_SECURE_USER_EDIT), Repeat(u'\u4E2D', 16));
    EXPECT_EQ(qo::U16(Priv().SecureUserName), Repeat(u'\u4E2D', 16));
    // The leading ideographic spaces, and the colon and '<' between the two characters, are
    // removed, leaving just those two characters.
    Type(IDC_SECURE_JOB_EDIT, u"\u3000\u3000:\u62A5<\u544A");
    EXPECT_EQ(qo::U16(Priv().SecureJobName), u"\u62A5\u544A");
    // "a" plus 30 two-byte characters is 61 bytes. "a" plus 23 is 47; one more would make 49, over
    // 48.
    Type(IDC_SECURE_JOB_EDIT, (u"a" + Repeat(u'\u6587', 30)).c_str());
    EXPECT_EQ(Text(IDC_SECURE_JOB_EDIT), u"a" + Repeat(u'\u6587', 23));
}

}  // namespace
