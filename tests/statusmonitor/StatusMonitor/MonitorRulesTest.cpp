// The monitor's rules that need no window: the pop-up decision for a status message, the language library
// choice and the command line.
#include "qotest.h"
#include "QoWide.h"

#include "PopupPolicy.h"
#include "StatusLanguage.h"
#include "StatusMonitorCommandLine.h"

namespace {

// One row of the policy table: a label for the trace, the situation handed to DecidePopupAction
// and the action the row expects.
struct PolicyCase {
    const char* what;
    PopupSituation s;
    PopupAction expected;
};

// Builds a situation from a short owner word: an empty owner means no job owner is set, exactly
// "own" means the job is this computer's, and any other word, such as "other", means another
// computer's job. Changed defaults to true, so only rows that pass false test an unchanged status.
PopupSituation Situation(BYTE category, BYTE code, bool popupOpen, bool notify, const char* owner, bool changed = true)
{
    PopupSituation s;
    s.category = category;
    s.code = code;
    s.popupOpen = popupOpen;
    s.notify = notify;
    s.changed = changed;
    s.jobOwnerSet = owner[0] != 0;
    s.ownJob = std::string(owner) == "own";
    return s;
}

// Takes the situation by value and returns a changed copy, so a row can add the toner fields and
// the user's show-again choice to a Situation call without a named variable.
PopupSituation With(PopupSituation s, int tonerLow, int tonerStatusChange, int showDlgAgain)
{
    s.tonerLow = tonerLow;
    s.tonerStatusChange = tonerStatusChange;
    s.showDlgAgain = showDlgAgain;
    return s;
}

}  // namespace

// The rows are grouped by whether the pop-up is already open. For example, with none open an error
// launches it only for the own job, while unreachable (126) or paused (128, 129) launches it for
// another computer's job too. Once one is open, a set show-again of 1 no longer stops a refresh.
TEST(PopupPolicy, DecidesLaunchRefreshCloseOrNothing)
{
    const PolicyCase cases[] = {
        // No pop-up open.
        { "own job, error", Situation(4, 2, false, true, "own"), PopupAction::Launch },
        { "own job, error, closed by the user", With(Situation(4, 2, false, true, "own"), 0, 0, 1), PopupAction::None },
        { "other computer's job, error", Situation(4, 2, false, true, "other"), PopupAction::None },
        { "no job, error", Situation(4, 2, false, true, ""), PopupAction::None },
        { "other computer's job, unreachable", Situation(126, 0, false, true, "other"), PopupAction::Launch },
        { "other computer's job, paused", Situation(128, 129, false, true, "other"), PopupAction::Launch },
        { "unreachable, closed by the user", With(Situation(126, 0, false, true, ""), 0, 0, 1), PopupAction::None },
        { "own job, not to be told", Situation(4, 2, false, false, "own"), PopupAction::None },
        { "own job, printing with toner low, not told", With(Situation(128, 132, false, false, "own"), 2, 0, 0),
          PopupAction::Launch },
        { "other job, printing with toner low", With(Situation(128, 132, false, false, "other"), 2, 0, 0),
          PopupAction::None },
        { "own job, ready with toner low", With(Situation(128, 128, false, false, "own"), 2, 0, 0), PopupAction::None },
        // Pop-up open.
        { "open, not to be told", Situation(4, 2, true, false, "own"), PopupAction::Close },
        { "open, changed, job owner", Situation(4, 2, true, true, "other"), PopupAction::Refresh },
        { "open, unchanged, toner changed", With(Situation(4, 2, true, true, "other", false), 0, 1, 0),
          PopupAction::RefreshTonerOnly },
        { "open, unchanged, nothing new", Situation(4, 2, true, true, "other", false), PopupAction::None },
        { "open, no job owner, error", Situation(4, 2, true, true, ""), PopupAction::Close },
        { "open, no job owner, unreachable", Situation(126, 0, true, true, ""), PopupAction::Refresh },
        { "open, no job owner, paused, unchanged", Situation(128, 129, true, true, "", false), PopupAction::None },
        { "open, user closed it before: still refreshed", With(Situation(4, 2, true, true, "own"), 0, 0, 1),
          PopupAction::Refresh },
    };
    // SCOPED_TRACE adds the row's label to any failure, since every row is checked by the same
    // EXPECT.
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecidePopupAction(c.s), c.expected);
    }
}

// Each row checks two steps in turn: the language ID to a name, then that name to a library file.
// Names with no library of their own fall back to the English library.
TEST(StatusLanguage, ChoosesTheLibraryFromTheSystemLanguage)
{
    const struct {
        LANGID lang;
        const char16_t* name;
        const char16_t* file;
    } cases[] = {
        { 0x0409, u"English", u"qocedarsmenus.dll" },
        { 0x0804, u"Simplified_Chinese", u"qocedarsmzhcn.dll" },
        { 0x1004, u"Simplified_Chinese", u"qocedarsmzhcn.dll" },  // Singapore
        { 0x0404, u"Traditional_Chinese", u"qocedarsmzhtw.dll" },
        { 0x0C04, u"Traditional_Chinese", u"qocedarsmzhtw.dll" },
        { 0x1404, u"Traditional_Chinese", u"qocedarsmzhtw.dll" },
        { 0x7C04, u"Traditional_Chinese", u"qocedarsmzhtw.dll" },
        { 0x0419, u"Russian", u"qocedarsmru.dll" },
        { 0x041F, u"Turkish", u"qocedarsmtr.dll" },
        { 0x080A, u"Spanish", u"qocedarsmesmx.dll" },
        { 0x0416, u"Portuguese", u"qocedarsmpt.dll" },
        { 0x040D, u"Hebrew", u"qocedarsmhe.dll" },
        { 0x0411, u"Japanese", u"qocedarsmenus.dll" },   // named, but no library of its own
        { 0x041D, u"Swedish", u"qocedarsmenus.dll" },
        { 0x0414, u"Norwegian", u"qocedarsmenus.dll" },
        { 0x0405, u"English", u"qocedarsmenus.dll" },    // Czech: not named
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        std::u16string name = LanguageNameForLangId(c.lang);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(qo::U16(LanguageLibraryFileName(name)), c.file);
    }
    // The setting's names are compared exactly.
    EXPECT_EQ(qo::U16(LanguageLibraryFileName(u"german")), u"qocedarsmenus.dll");
    // German has a library, reached only through the name and not through any language ID in the
    // table above.
    EXPECT_EQ(qo::U16(LanguageLibraryFileName(u"German")), u"qocedarsmde.dll");
}

// Overrides the Language value under the printer's key and restores the earlier value, or deletes
// it if there was none, before any expectation runs. Restoring first leaves the machine's setting
// as it was even when a check fails.
TEST(StatusLanguage, TheRegistrySettingWinsOverTheSystemLanguage)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Quorel CedarFX Series PCL6", 0, nullptr, 0,
                              KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS);
    WCHAR previous[64] = {};
    DWORD size = sizeof(previous);
    bool had = RegQueryValueExW(key, L"Language", nullptr, nullptr, reinterpret_cast<BYTE*>(previous), &size) == ERROR_SUCCESS;
    const WCHAR polish[] = L"Polish";
    // sizeof covers the terminating null, so the stored string is complete.
    RegSetValueExW(key, L"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(polish), sizeof(polish));
    std::u16string path = GetLanguageDllPath();
    if (had)
        RegSetValueExW(key, L"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(previous), size);
    else
        RegDeleteValueW(key, L"Language");
    RegCloseKey(key);
    // The library path is the monitor's own folder joined directly to the file name. The next
    // check makes sure that folder ends in a backslash, so the join needs no separator.
    EXPECT_EQ(path, OwnFolder() + u"qocedarsmpl.dll");
    EXPECT_EQ(OwnFolder().back(), u'\\');
}

TEST(StatusMonitorCommandLine, EmptyEndsHiddenSwitchOrNormal)
{
    EXPECT_EQ(ParseStatusMonitorCommandLine(L""), MonitorStart::End);
    // A null command line is treated like an empty one and ends the start.
    EXPECT_EQ(ParseStatusMonitorCommandLine(nullptr), MonitorStart::End);
    EXPECT_EQ(ParseStatusMonitorCommandLine(L"-KV8261"), MonitorStart::Hidden);
    // Only the exact text "-KV8261" gives a hidden start: a different letter case or a trailing
    // space makes it a normal start, the same as a printer name.
    EXPECT_EQ(ParseStatusMonitorCommandLine(L"-kv8261"), MonitorStart::Normal);
    EXPECT_EQ(ParseStatusMonitorCommandLine(L"-KV8261 "), MonitorStart::Normal);
    EXPECT_EQ(ParseStatusMonitorCommandLine(L"Quorel CedarFX Series PCL6"), MonitorStart::Normal);
}
