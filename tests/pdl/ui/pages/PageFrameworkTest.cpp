// The pages' framework: the text and number helpers, lengths with units, the shared paper tables, the
// control wrappers on real Win32 controls, and the page objects of a sheet.
#include "EditText.h"
#include "Pcl6TestSupport.h"

#include "DlgControls.h"
#include "MeasuredValue.h"
#include "PageObjects.h"
#include "PaperTables.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "SettingsStore.h"
#include "UserSettingsFile.h"

#include <commctrl.h>
#include <functional>
#include <initializer_list>
#include <memory>

namespace {

// Copies the text into a 64-character buffer (lstrcpynW keeps at most 63 characters plus the
// terminator) and runs the in-place operation on it. The result is read through the pointer the
// operation returns rather than from the buffer itself.
std::u16string Applied(const char16_t* text, WCHAR* (*operation)(WCHAR*))
{
    WCHAR buffer[64];
    lstrcpynW(buffer, reinterpret_cast<const WCHAR*>(text), 64);
    return qo::U16(operation(buffer));
}

// Reinterprets a char16_t literal as WCHAR; both are 16-bit units on Windows, so no conversion
// takes place.
const WCHAR* W(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }

TEST(PageText, NamesAndNumbers)
{
    // Every character in the second row's set, the point included, is stripped, so only "abc"
    // survives from "a<b>.c".
    EXPECT_EQ(Applied(u"a<b>.c", StripForbiddenChars), u"abc");
    EXPECT_EQ(Applied(u"<>(),;?:|\\/'.\"*x", StripForbiddenChars), u"x");
    // TrimBlanks cuts both ASCII spaces and U+3000 ideographic spaces from both ends but keeps the
    // inner space of "ab c"; a text made only of blanks ends up empty.
    EXPECT_EQ(Applied(u"\u3000\u3000\u3000", TrimBlanks), u"");
    EXPECT_EQ(Applied(u" \u3000 ab c\u3000 ", TrimBlanks), u"ab c");
    // A colon makes a name invalid, while an inner space does not.
    EXPECT_FALSE(IsValidName(W(u"report:1")));
    EXPECT_TRUE(IsValidName(W(u"Report 1")));

    // Each row holds the three validator results and the decimal counts for a point and for a
    // comma.
    struct Row {
        const char16_t* text;
        bool signedInteger, digits, decimal;
        int pointDecimals, commaDecimals;
    };
    // The empty text passes all three validators with zero decimals. CountDecimals counts every
    // character after the first separator, so "1.25" gives 2, "1.2.3" gives 3 and "12,345" gives 3
    // with a comma. A separator at the start, as in ".5" or ",5", counts 0. "12." is a decimal
    // number with 0 decimals, but ".5" is not a number at all.
    const Row rows[] = {
        {u"", true, true, true, 0, 0},          {u"-", false, false, false, 0, 0},
        {u"-12", true, false, false, 0, 0},     {u"12", true, true, true, 0, 0},
        {u"12.", false, false, true, 0, 0},     {u".5", false, false, false, 0, 0},
        {u"1.25", false, false, true, 2, 0},    {u"1.2.3", false, false, false, 3, 0},
        {u"12,345", false, false, false, 0, 3}, {u",5", false, false, false, 0, 0},
        {u"1a", false, false, false, 0, 0},
    };
    // SCOPED_TRACE tags any failure in the loop with the row's text.
    for (const Row& row : rows) {
        SCOPED_TRACE(qo::Narrow(row.text));
        EXPECT_EQ(IsSignedInteger(W(row.text)), row.signedInteger);
        EXPECT_EQ(IsDigitsOnly(W(row.text)), row.digits);
        EXPECT_EQ(IsDecimalNumber(W(row.text)), row.decimal);
        EXPECT_EQ(CountDecimals(W(row.text), L'.'), row.pointDecimals);
        EXPECT_EQ(CountDecimals(W(row.text), L','), row.commaDecimals);
    }
    // Every point is swapped, not only the first.
    EXPECT_EQ(Applied(u"1.5.0", PointToComma), u"1,5,0");
    EXPECT_EQ(Applied(u"1,5", CommaToPoint), u"1.5");
}

TEST(MeasuredValueTest, ConvertsAndFormats)
{
    // The first field acts as dots per inch: 4960 dots at 600 give 4960 / 600 × 25.4 = 209.97333
    // mm.
    MeasuredValue a4Width{600, MeasuredValue::kDots, 4960, 1};
    EXPECT_NEAR(a4Width.ToMillimetres(), 209.97333, 0.00001);   // one decimal: not cut
    // With two decimals the same conversion comes back as 209.973, not the full 209.97333 seen
    // above.
    a4Width.decimals = 2;
    EXPECT_NEAR(a4Width.ToMillimetres(), 209.973, 0.00001);

    struct Row {
        MeasuredValue value;
        double dots;
        const char16_t* millimetres;
        const char16_t* inches;
    };
    // Millimetres become dots by mm / 25.4 × 600, so 210 mm gives 4960.629 and 148 mm gives
    // 3496.063. Inches become dots by in × 600, so 8.5 in gives 5100. Each text uses the value's
    // own decimal count, so 148 mm with one decimal shows "148.0" and "5.8". The last row, 8400
    // dots, formats exactly as 14 in does.
    const Row rows[] = {
        {{600, MeasuredValue::kMillimetres, 210, 2}, 4960.629, u"210.00", u"8.27"},
        {{600, MeasuredValue::kMillimetres, 148, 1}, 3496.0630, u"148.0", u"5.8"},
        {{600, MeasuredValue::kInches, 8.5, 2}, 5100, u"215.90", u"8.50"},
        {{600, MeasuredValue::kInches, 14, 2}, 8400, u"355.60", u"14.00"},
        {{600, MeasuredValue::kDots, 8400, 2}, 8400, u"355.60", u"14.00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(qo::Narrow(row.millimetres));
        EXPECT_NEAR(row.value.ToDots(), row.dots, 0.001);
        WCHAR text[MeasuredValue::kTextChars];
        row.value.FormatMillimetres(text);
        EXPECT_EQ(qo::U16(text), row.millimetres);
        row.value.FormatInches(text);
        EXPECT_EQ(qo::U16(text), row.inches);
    }
    // 210.0 mm typed against the dots of 210 mm; 210.1 mm does not match them.
    const MeasuredValue dots{600, MeasuredValue::kDots, MeasuredValue{600, MeasuredValue::kMillimetres, 210, 1}.ToDots(), 1};
    // 210.0 mm converts back to the 4960.63 dots it was built from. 210.1 mm converts to about
    // 4962.99 (210.1 / 25.4 × 600) and does not match.
    EXPECT_TRUE((MeasuredValue{600, MeasuredValue::kMillimetres, 210.0, 1}.Matches(dots)));
    EXPECT_FALSE((MeasuredValue{600, MeasuredValue::kMillimetres, 210.1, 1}.Matches(dots)));
}

TEST(PaperTablesTest, RowsFollowThePaperList)
{
    // Codes whose duplex row allows long-edge and short-edge printing; every other row allows
    // one-sided printing only.
    const std::initializer_list<int> twoSided = {1, 9, 5, 245, 14, 243};
    // Codes for which PaperFeedsFromAnySource is false; every other listed code gives true.
    const std::initializer_list<int> manualOnly = {37, 27, 28, 20, 43, 31, 242, 276, 277, 278, 279, 280};
    auto contains = [](std::initializer_list<int> codes, int code) {
        for (int c : codes)
            if (c == code)
                return true;
        return false;
    };
    // PaperIndexMap inverts PaperCodeAt, so RowOf(PaperCodeAt(row)) gives back row for each row of
    // the paper list.
    const PaperIndexMap map;
    for (int row = 0; row < kPaperNameRows; ++row) {
        const int code = PaperCodeAt(row);
        SCOPED_TRACE(code);
        EXPECT_EQ(map.RowOf(code), row);
        EXPECT_EQ(PaperDuplexTable[row].oneSided, 1);
        EXPECT_EQ(PaperDuplexTable[row].longEdge, contains(twoSided, code) ? 1 : 0);
        EXPECT_EQ(PaperDuplexTable[row].shortEdge, contains(twoSided, code) ? 1 : 0);
        EXPECT_EQ(PaperFeedsFromAnySource(code), !contains(manualOnly, code));
    }
    EXPECT_EQ(PaperCodeAt(0), 1);
    EXPECT_EQ(PaperNameIdAt(27), UINT(IDS_ENVELOPE_114_X_162));
    // Code 290 has no paper row and still feeds from any source.
    EXPECT_TRUE(PaperFeedsFromAnySource(290));
    EXPECT_EQ(MediaTypeTable[6].code, 264);
    EXPECT_EQ(MediaTypeTable[5].nameId, UINT(IDS_TYPE_TRANSPARENCY));
}

TEST(PaperTablesTest, DuplexConflictOverCodesAndModes)
{
    const PaperIndexMap map;
    // Codes outside the paper list map to row -1, including the 16-bit extremes.
    for (int code : {-1, 0, 511, 512, 600, -32768, 32767})
        EXPECT_EQ(map.RowOf(code), -1) << code;
    // Codes with no paper row and outside the custom range never conflict; one-sided and unknown modes never do.
    for (int code : {-1, 0, 511, 512, 600})
        for (int mode = 0; mode <= 7; ++mode)
            EXPECT_EQ(GetDuplexConflict(map, code, mode), kNoConflict) << code << " mode " << mode;
    struct Row {
        int code, mode, expected;
    };
    // Code 11 is neither two-sided nor manual-only. It conflicts in modes 2, 3 and 5, with mode 5
    // giving the same 3 as mode 3, but not in modes 1, 4 or 6. The two-sided codes 9 and 243 never
    // conflict. Code 290 gives 1 in modes 2, 3 and 5 but -1 in modes 0 and 1. Codes 288 and 308
    // also give 1 in mode 2, while 287 and 309 give -1. The manual-only code 27 gives 2 in mode 2,
    // as code 11 does.
    const Row rows[] = {
        {11, 2, 2},  {11, 3, 3},  {11, 5, 3},  {11, 1, -1}, {11, 4, -1}, {11, 6, -1},
        {9, 2, -1},  {9, 3, -1},  {9, 5, -1},  {290, 3, 1}, {290, 2, 1}, {290, 5, 1},
        {290, 1, -1}, {290, 0, -1}, {288, 2, 1}, {308, 2, 1}, {309, 2, -1}, {287, 2, -1},
        {27, 2, 2},  {243, 3, -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GetDuplexConflict(map, row.code, row.mode), row.expected) << row.code << " mode " << row.mode;
}

TEST(SheetPlumbingTest, DefaultSourceFollowsTheTray)
{
    // The public and private pointers must aim at the context's own devmode before the call,
    // because the result is read back through publicPart.
    DriverUiContext ctx = {};
    ctx.publicPart = &ctx.devmode.pub;
    ctx.privatePart = &ctx.devmode.priv;
    // Trays 0, 1 and 2 map to bins 7, 4 and 1.
    for (auto [tray, bin] : {std::pair{0, 7}, {1, 4}, {2, 1}}) {
        SetDefaultSourceFromTray(tray, &ctx);
        EXPECT_EQ(ctx.publicPart->dmDefaultSource, bin);
    }
    // Trays outside 0 to 2 leave the field alone. The previous loop ended with tray 2, so the
    // value checked here is 1.
    for (int tray : {-1, 3, 100}) {
        SetDefaultSourceFromTray(tray, &ctx);
        EXPECT_EQ(ctx.publicPart->dmDefaultSource, 1) << "unchanged";
    }
}

// A dialog of real edit, up-down and button controls; EN_CHANGE runs the edits' typing check as a page does.
class ControlDialog : public ::testing::Test {
protected:
    // Child control ids of the fixture dialog. Only the integer and decimal edits have their
    // EN_CHANGE answered by Proc.
    enum { kInteger = 101, kDecimal = 102, kSpin = 103, kCheck = 104, kRadioA = 105, kRadioB = 106, kDependent = 107 };

    void SetUp() override
    {
        InitCommonControls();
        // An in-memory template with no controls: the three zero words after the header mean no
        // menu, the default dialog class and an empty title.
        struct {
            DLGTEMPLATE header;
            WORD menu, windowClass, title;
        } empty = {{WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 0, 200, 100}, 0, 0, 0};
        // s_current is set before the dialog exists, so the static Proc can reach this fixture for
        // messages sent during creation and afterwards.
        s_current = this;
        dialog = CreateDialogIndirectParamW(nullptr, &empty.header, nullptr, Proc, 0);
        ASSERT_NE(dialog, nullptr);
        // Each child is a visible 80 × 20 window; its id goes in the HMENU argument, which is how
        // a child window gets its control id.
        auto child = [&](const WCHAR* cls, DWORD style, int id) {
            return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 80, 20, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        };
        child(L"EDIT", ES_AUTOHSCROLL | WS_BORDER, kInteger);
        child(L"EDIT", ES_AUTOHSCROLL | WS_BORDER, kDecimal);
        child(UPDOWN_CLASSW, 0, kSpin);
        child(L"BUTTON", BS_CHECKBOX, kCheck);
        child(L"BUTTON", BS_RADIOBUTTON, kRadioA);
        child(L"BUTTON", BS_RADIOBUTTON, kRadioB);
        child(L"EDIT", 0, kDependent);
        // The wrappers are bound by dialog and id only after their children exist.
        integer.Bind(dialog, kInteger);
        decimal.Bind(dialog, kDecimal);
    }
    void TearDown() override
    {
        // Destroying the dialog also destroys its children. s_current is cleared so that a late
        // message finds no fixture.
        DestroyWindow(dialog);
        s_current = nullptr;
    }

    static INT_PTR CALLBACK Proc(HWND, UINT message, WPARAM wParam, LPARAM)
    {
        // Only EN_CHANGE from the two edits, and only while typing is set, runs CheckTyping, and
        // each result is appended to typingResults in order. Returning FALSE leaves every message
        // to the default dialog handling.
        if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && s_current && s_current->typing) {
            if (LOWORD(wParam) == kInteger)
                s_current->typingResults.push_back(s_current->integer.CheckTyping());
            else if (LOWORD(wParam) == kDecimal)
                s_current->typingResults.push_back(s_current->decimal.CheckTyping());
        }
        return FALSE;
    }

    // Types the characters one by one, as the keyboard would.
    void Type(HWND edit, const char16_t* keys)
    {
        // Each WM_CHAR carries a repeat count of 1, so the edit takes one character at a time and
        // the typing check can run after each one.
        SetFocus(edit);
        for (const char16_t* k = keys; *k; ++k)
            SendMessageW(edit, WM_CHAR, *k, 1);
    }
    std::u16string Text(HWND edit)
    {
        // Texts longer than 259 characters come back cut.
        WCHAR text[260] = {};
        GetWindowTextW(edit, text, 260);
        return qo::U16(text);
    }
    // Puts a text into the edit as a program would, without the typing check.
    void SetText(HWND edit, const char16_t* text)
    {
        // typing is cleared while the text is set, so the EN_CHANGE this raises skips CheckTyping.
        // The undo buffer is then emptied, so the edit has nothing from before this text to undo.
        typing = false;
        SetWindowTextW(edit, W(text));
        SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
        typing = true;
    }

    HWND dialog = nullptr;
    IntegerEdit integer;
    DecimalEdit decimal;
    std::vector<int> typingResults;
    // The gate Proc checks; while it is false, EN_CHANGE is ignored.
    bool typing = true;
    // The one fixture Proc reports to, set in SetUp and cleared in TearDown.
    static inline ControlDialog* s_current;
};

TEST_F(ControlDialog, IntegerEditTypingKeepsAGoodText)
{
    struct Row {
        float minimum, maximum;
        int maxChars;
        bool negative;
        const char16_t* keys;
        const char16_t* shown;
        const char16_t* remembered;
    };
    // Each row gives the limits, the maximum characters, the negative flag, the keys, the text
    // shown and lastGood. "1234" with 3 characters keeps "123". "5" against a minimum of 10 stays
    // shown but leaves lastGood empty. "500" against 400 becomes "400" and "-70" against -50
    // becomes "-50". A minus after a digit, as in "4-", is refused.
    const Row rows[] = {
        {0.9999f, 999.0001f, 3, false, u"12", u"12", u"12"},
        {0.9999f, 999.0001f, 3, false, u"1234", u"123", u"123"},     // a fourth digit is cut back
        {0.9999f, 999.0001f, 3, false, u"0", u"0", u"0"},            // 0 is never clamped while typing
        {0.9999f, 999.0001f, 3, false, u"5x", u"5", u"5"},           // a letter is refused
        {10.0f, 99.0f, 2, false, u"5", u"5", u""},                   // unfinished: not remembered yet
        {24.99999f, 400.0f, 3, false, u"500", u"400", u"400"},       // above the maximum
        {-50.0f, 50.0f, 3, true, u"-", u"-", u""},                   // the start of a negative number
        {-50.0f, 50.0f, 3, true, u"-70", u"-50", u"-50"},            // below the minimum
        {-50.0f, 50.0f, 3, true, u"4-", u"4", u"4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(qo::Narrow(row.keys));
        integer.SetLimits(row.minimum, row.maximum, 0, row.maxChars);
        integer.negativeAllowed = row.negative;
        // lastGood and the text are reset for each row, so nothing is carried over from the
        // previous row.
        integer.lastGood[0] = 0;
        SetText(integer.window, u"");
        Type(integer.window, row.keys);
        EXPECT_EQ(Text(integer.window), row.shown);
        EXPECT_EQ(qo::U16(integer.lastGood), row.remembered);
    }
}

TEST_F(ControlDialog, IntegerEditCommitClampsOrRefuses)
{
    struct Row {
        float minimum, maximum;
        const char16_t* text;
        int result;
        const char16_t* shown;
        int value;   // GetValue afterwards, 0 when it fails
    };
    // Commit clamps a number outside the limits and returns 1: "0" against 0.9999 shows "1", "5"
    // against 10 shows "10" and "999" against 400 shows "400". " 7 " is accepted with its blanks
    // left in the text and reads as 7. Texts with a letter or an inner blank return -1, stay shown
    // and read as 0.
    const Row rows[] = {
        {0.9999f, 999.0001f, u"12", 1, u"12", 12},
        {0.9999f, 999.0001f, u" 7 ", 1, u" 7 ", 7},
        {0.9999f, 999.0001f, u"0", 1, u"1", 1},
        {10.0f, 99.0f, u"5", 1, u"10", 10},
        {24.99999f, 400.0f, u"999", 1, u"400", 400},
        {0.9999f, 999.0001f, u"12a", -1, u"12a", 0},
        {0.9999f, 999.0001f, u"1 2", -1, u"1 2", 0},
        {0.9999f, 999.0001f, u"1234", -1, nullptr, 0},               // longer than the edit allows
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(qo::Narrow(row.text));
        integer.SetLimits(row.minimum, row.maximum, 0, 3);
        integer.negativeAllowed = false;
        SetText(integer.window, row.text);
        EXPECT_EQ(integer.Commit(), row.result);
        if (!row.shown)   // a refused text is undone
            continue;
        EXPECT_EQ(Text(integer.window), row.shown);
        int value = 0;
        // A negative result counts as 0, whatever GetValue wrote.
        if (integer.GetValue(&value) < 0)
            value = 0;
        EXPECT_EQ(value, row.value);
    }
}

TEST_F(ControlDialog, DecimalEditTypingAndCommit)
{
    ASSERT_FALSE(IsDecimalComma()) << "the comma case runs in a process of its own";
    // The limits run from 74.9999 to 216.0001 with one decimal and 5 characters. Typing "12.34"
    // therefore stops at "12.3", because the second decimal is refused.
    decimal.SetLimits(74.9999f, 216.0001f, 1, 5);
    Type(decimal.window, u"12.34");
    EXPECT_EQ(Text(decimal.window), u"12.3");
    EXPECT_EQ(qo::U16(decimal.lastGood), u"12.3");

    struct Row {
        const char16_t* text;
        int result;
        const char16_t* shown;
    };
    // The minimum 74.9999 shown with one decimal reads "75.0", and the maximum reads "216.0".
    const Row rows[] = {
        {u"100.5", 1, u"100.5"},
        {u"70", 1, u"75.0"},       // below the minimum
        {u"300", 1, u"216.0"},     // above the maximum
        {u"12.34", -1, u"12.34"},  // too many decimals: refused without undo
        {u"12,3", -1, nullptr},    // not a number here: refused and undone
        {u"1 2", -1, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(qo::Narrow(row.text));
        SetText(decimal.window, row.text);
        EXPECT_EQ(decimal.Commit(), row.result);
        if (row.shown) {
            EXPECT_EQ(Text(decimal.window), row.shown);
        }
    }
    // SetValue writes the value with the edit's one decimal, and GetValue returns 1 when it reads
    // that text back.
    decimal.SetValue(148.0f);
    EXPECT_EQ(Text(decimal.window), u"148.0");
    float value = 0;
    ASSERT_EQ(decimal.GetValue(&value), 1);
    EXPECT_NEAR(value, 148.0, 0.0001);
}

TEST_F(ControlDialog, SpinsStepInsideTheLimits)
{
    // The spin works on the edit it is attached to, after that edit's limits are set. Step returns
    // false when it cannot move.
    IntegerSpin integerSpin;
    integerSpin.Bind(dialog, kSpin);
    integer.SetLimits(0.9999f, 999.0001f, 0, 3);
    integerSpin.Attach(&integer);
    SetText(integer.window, u"5");
    EXPECT_TRUE(integerSpin.Step(true));
    EXPECT_EQ(Text(integer.window), u"6");
    // At the maximum 999 a step up fails. From 1 a step down fails as well, since 0 lies below the
    // 0.9999 minimum.
    SetText(integer.window, u"999");
    EXPECT_FALSE(integerSpin.Step(true));
    SetText(integer.window, u"1");
    EXPECT_FALSE(integerSpin.Step(false));

    DecimalSpin decimalSpin;
    decimal.SetLimits(2.9499f, 8.5001f, 2, 5);
    decimalSpin.Attach(&decimal);
    // With two decimals the step is 0.01, so 8.49 goes to 8.50. The next step up to 8.51 would
    // pass 8.5001, so it fails. A text that is not a number cannot be stepped.
    EXPECT_FLOAT_EQ(decimalSpin.step, 0.01f);
    SetText(decimal.window, u"8.49");
    EXPECT_TRUE(decimalSpin.Step(true));
    EXPECT_EQ(Text(decimal.window), u"8.50");
    EXPECT_FALSE(decimalSpin.Step(true));
    SetText(decimal.window, u"x");
    EXPECT_FALSE(decimalSpin.Step(false));
}

TEST_F(ControlDialog, CheckBoxesCarryTheirDependents)
{
    DlgControl dependent;
    dependent.Bind(dialog, kDependent);
    CheckControl check, radioA, radioB;
    check.Bind(dialog, kCheck);
    check.dependents.push_back(&dependent);
    check.SetChecked(true);
    EXPECT_TRUE(check.IsChecked());
    EXPECT_TRUE(IsWindowEnabled(dependent.window));
    // Unchecking the box disables its dependent. Enable(TRUE) then enables both the box and its
    // dependent, even though the box stays unchecked.
    check.SetChecked(false);
    EXPECT_FALSE(IsWindowEnabled(dependent.window));
    check.Enable(TRUE);
    EXPECT_TRUE(IsWindowEnabled(dependent.window) && IsWindowEnabled(check.window));

    RadioGroup group;
    radioA.Bind(dialog, kRadioA);
    radioB.Bind(dialog, kRadioB);
    group.Add(&radioA);
    group.Add(&radioB);
    // Add ignores a null member, so the group keeps two.
    group.Add(nullptr);
    EXPECT_EQ(group.members.size(), 2u);
    // SelectById checks the member with that id and unchecks the other. Enable(FALSE) disables
    // every member.
    group.SelectById(kRadioB);
    EXPECT_FALSE(radioA.IsChecked());
    EXPECT_TRUE(radioB.IsChecked());
    group.Enable(FALSE);
    EXPECT_FALSE(IsWindowEnabled(radioA.window) || IsWindowEnabled(radioB.window));
}

// With the decimal-comma flag ("Suffix" "de"), which never clears: run in a process of its own.
TEST_F(ControlDialog, DecimalCommaEditsTakeTheCommaOnly)
{
    HKEY key;
    // The key holds "Suffix" as "de": 6 bytes are the two UTF-16 characters plus the terminator.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\QoTest Decimal Comma", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"Suffix", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"de"), 6);
    RegCloseKey(key);
    WCHAR name[MAX_PATH];
    // Calling GetResourceDllName with this key's name is what turns IsDecimalComma on here; the
    // name it fills is not used.
    GetResourceDllName(L"QoTest Decimal Comma", name);
    ASSERT_TRUE(IsDecimalComma());

    decimal.SetLimits(0.0f, 999.0f, 1, 6);
    struct Typed {
        const char16_t* keys;
        const char16_t* shown;
    };
    // Once the comma is the separator, a point is refused: "12." shows "12" and "." leaves
    // nothing. "12,3" is kept, and "12,34" is cut to one decimal.
    for (const Typed& typed : {Typed{u"12.", u"12"}, Typed{u".", u""}, Typed{u"12,3", u"12,3"}, Typed{u"12,34", u"12,3"}}) {
        SCOPED_TRACE(qo::Narrow(typed.keys));
        decimal.lastGood[0] = 0;
        SetText(decimal.window, u"");
        Type(decimal.window, typed.keys);
        EXPECT_EQ(Text(decimal.window), typed.shown);
    }
    struct Row {
        int decimals;
        const char16_t* text;
        int result;
    };
    // GetValue and Commit agree on each text. Too many decimals, a point or a leading comma give
    // -1. "12,3" with one decimal and "12,34" with two give 1.
    for (const Row& row : {Row{1, u"12,345", -1}, Row{1, u"12,3", 1}, Row{2, u"12,34", 1}, Row{1, u"12.3", -1},
                           Row{1, u",5", -1}}) {
        SCOPED_TRACE(qo::Narrow(row.text));
        decimal.decimals = row.decimals;
        SetText(decimal.window, row.text);
        float value = 0;
        EXPECT_EQ(decimal.GetValue(&value), row.result);
        EXPECT_EQ(decimal.Commit(), row.result);
    }
    decimal.decimals = 1;
    // SetValue writes the comma as well, and GetValue reads "12,5" back as 12.5.
    decimal.SetValue(12.5f);
    EXPECT_EQ(Text(decimal.window), u"12,5");
    float value = 0;
    ASSERT_EQ(decimal.GetValue(&value), 1);
    EXPECT_NEAR(value, 12.5, 0.0001);
}

// kPageSlot chooses the store slot, and alive counts live instances so the test can see each
// creation and destruction.
struct FakePage {
    static constexpr int kPageSlot = kBasicPageSlot;
    static inline int alive = 0;
    FakePage() { ++alive; }
    ~FakePage() { --alive; }
};
// Kept in the image and watermark dialog slot and counted the same way.
struct FakeDialog {
    static constexpr int kPageSlot = kImageWatermarkDialogSlot;
    static inline int alive = 0;
    FakeDialog() { ++alive; }
    ~FakeDialog() { --alive; }
};

TEST(PageObjectsTest, EachSheetKeepsItsOwnObjects)
{
    // Two contexts act as two sheets on one thread.
    DriverUiContext first = {}, second = {};
    // FindPageObject only looks things up; the store stays null until GetPageObject creates it.
    EXPECT_EQ(FindPageObject<FakePage>(&first), nullptr);
    EXPECT_EQ(first.pageObjects, nullptr) << "looking up never creates the store";
    FakePage* a = GetPageObject<FakePage>(&first);
    FakePage* b = GetPageObject<FakePage>(&second);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b) << "two sheets on one thread";
    // A second GetPageObject returns the same object rather than a new one.
    EXPECT_EQ(GetPageObject<FakePage>(&first), a);
    EXPECT_EQ(FindPageObject<FakePage>(&first), a);
    GetPageObject<FakeDialog>(&first);
    EXPECT_EQ(FakePage::alive, 2);
    EXPECT_EQ(FakeDialog::alive, 1);

    // Releasing one sheet destroys all of its objects and nulls its store without touching the
    // other sheet. Releasing a sheet a second time changes nothing.
    ReleasePageObjects(&first);
    EXPECT_EQ(first.pageObjects, nullptr);
    EXPECT_EQ(FakePage::alive, 1) << "the second sheet keeps its page";
    EXPECT_EQ(FakeDialog::alive, 0) << "dialogs are freed with their sheet";
    EXPECT_EQ(FindPageObject<FakePage>(&second), b);
    ReleasePageObjects(&second);
    ReleasePageObjects(&second);
    EXPECT_EQ(FakePage::alive, 0);
}

TEST(PageObjectsTest, DriverDefaultsNeverShareASheetsObjects)
{
    DriverUiContext ctx = {};
    lstrcpynW(ctx.driverName, L"Quorel CedarFX Series PCL6", 260);
    // The page object exists before InitUiContext runs. CopyDriverDefaultContext then fills a
    // fresh context, which must come out with no page objects while ctx keeps its own.
    GetPageObject<FakePage>(&ctx);
    InitUiContext(&ctx);
    auto defaults = std::make_unique<DriverUiContext>();
    ASSERT_TRUE(CopyDriverDefaultContext(defaults.get()));
    EXPECT_NE(ctx.pageObjects, nullptr);
    EXPECT_EQ(defaults->pageObjects, nullptr);
    ReleasePageObjects(&ctx);
}

// Custom paper ids: the first is 288, a deleted id is reused, a full store has none.
TEST(CustomPaperIds, SmallestFreeIdUntilTheStoreIsFull)
{
    // The store is emptied first, listing up to 32 names, so ids start from nothing; with no
    // records the next id is 288.
    ASSERT_TRUE(EnsureSettingsFile(true));
    CustomPaperStore store;
    NameList names;
    int count = store.List(&names, 32);
    for (int i = 0; i < count; ++i)
        store.Remove(names.names[i]);
    EXPECT_EQ(NextCustomPaperId(), 288);
    // Each record carries its id in paperId and the name "Paper N", which is also the key Remove
    // uses.
    auto save = [&](int id) {
        CustomPaperRecord record = {};
        record.width = 4960;
        record.length = 7015;
        wsprintfW(record.name, L"Paper %d", id);
        record.paperId = static_cast<uint16_t>(id);
        record.unit = 1;
        return store.Save(record.name, record);
    };
    for (int id : {288, 289, 290})
        ASSERT_TRUE(save(id));
    // The next id is the smallest free one. After 288 to 290 it is 291, and removing 289 makes it
    // 289 again. LoadAllCustomPapers returns the two remaining records in id order.
    EXPECT_EQ(NextCustomPaperId(), 291);
    ASSERT_TRUE(store.Remove(L"Paper 289"));
    EXPECT_EQ(NextCustomPaperId(), 289);
    std::vector<CustomPaperRecord> papers = LoadAllCustomPapers();
    ASSERT_EQ(papers.size(), 2u);
    EXPECT_EQ(papers[0].paperId, 288);
    EXPECT_EQ(papers[1].paperId, 290);
    // Fourteen more ids, 291 to 304, bring the store to 16 records. Although 289 is still free,
    // the full store gives -1.
    for (int id = 291; id < 291 + 14; ++id)
        ASSERT_TRUE(save(id));
    EXPECT_EQ(LoadAllCustomPapers().size(), 16u);
    EXPECT_EQ(NextCustomPaperId(), -1);
    // The store is emptied again so that no custom papers remain afterwards.
    count = store.List(&names, 32);
    for (int i = 0; i < count; ++i)
        store.Remove(names.names[i]);
}

}  // namespace
