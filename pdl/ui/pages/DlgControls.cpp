/*
 * Implements the control wrappers. Bind ties each object to a dialog item, and later calls work on
 * the stored window, id and parent, mostly doing nothing or returning 0 when no item was found.
 * The number edits keep lastGood, the last text that CheckTyping accepted, so that a refused
 * keystroke is undone by putting it back. Commit is the final check: it clamps the value to
 * minimum and maximum. Spin controls step their attached NumericEdit through its typed GetValue
 * and SetValue. Check controls enable or disable their dependents when their checked state
 * changes.
 */
#include "DlgControls.h"

#include "EditText.h"
#include "Pcl6Support.h"
#include "QoWide.h"

#include <commctrl.h>
#include <cmath>
#include <cstdlib>
#include <string>

HWND DlgControl::Bind(HWND parentWindow, int controlId)
{
    parent = parentWindow;
    id = controlId;
    window = GetDlgItem(parentWindow, controlId);
    return window;
}

void DlgControl::Enable(BOOL flag)
{
    if (window)
        EnableWindow(window, static_cast<BYTE>(flag) != 0);
}

int TextEdit::GetText(WCHAR* buffer)
{
    // Emptied first, so the caller gets an empty string when the control is not bound.
    buffer[0] = 0;
    return window ? GetWindowTextW(window, buffer, kControlTextChars) : 0;
}

void TextEdit::SetText(const WCHAR* text)
{
    if (text && window)
        SetWindowTextW(window, text);
}

int NameEdit::GetText(WCHAR* buffer)
{
    // TrimBlanks shifts the kept text to the start of buffer in place, so buffer holds the trimmed
    // text and the returned length is the trimmed length, not GetWindowTextW's.
    TextEdit::GetText(buffer);
    return lstrlenW(TrimBlanks(buffer));
}

int NameEdit::Validate()
{
    WCHAR text[kControlTextChars];
    const int length = GetText(text);
    // A text of blanks only trims to length 0 and fails, and while maxLength is still 0 every text
    // fails.
    if (length >= 1 && length <= maxLength)
        return 1;
    if (window)
        SetFocus(window);
    return -1;
}

void NumericEdit::SetLimits(float minimumValue, float maximumValue, int decimalCount, int maxChars)
{
    minimum = minimumValue;
    maximum = maximumValue;
    decimals = decimalCount;
    maxTextLength = maxChars;
}

int NumericEdit::ReadText(WCHAR* text)
{
    text[0] = 0;
    return window ? GetWindowTextW(window, text, kControlTextChars) : 0;
}

namespace {

// Redraws the caret after the text was put back under it.
void RedrawCursor()
{
    POINT point;
    if (GetCursorPos(&point))
        SetCursorPos(point.x, point.y);
}

void Focus(HWND window)
{
    if (window)
        SetFocus(window);
}

constexpr int kNumberTextChars = 64;

// The number at the start of the text, as _wtoi and _wtof read it (0 when there is none).
std::string Ascii(const WCHAR* text)
{
    // Copying stops at the first character outside 7-bit ASCII, so strtol and strtod see only the
    // leading ASCII part and read as far as a number goes in it.
    std::string ascii;
    for (const WCHAR* p = text; *p && *p < 0x80; ++p)
        ascii += static_cast<char>(*p);
    return ascii;
}

int WideToInt(const WCHAR* text) { return static_cast<int>(strtol(Ascii(text).c_str(), nullptr, 10)); }

double WideToDouble(const WCHAR* text) { return strtod(Ascii(text).c_str(), nullptr); }

// The whole numbers at the ends of a range held with small margins (0.9999 to 999.0001 holds 1 to 999).
int SmallestAllowed(float minimum) { return static_cast<int>(std::ceil(minimum - 0.0001)); }
// Traced: SmallestAllowed(0.9999) is ceil(0.9998) = 1 and LargestAllowed(999.0001) is
// floor(999.0002) = 999.
int LargestAllowed(float maximum) { return static_cast<int>(std::floor(maximum + 0.0001)); }

}  // namespace

void NumericEdit::Refuse()
{
    // lastGood stays empty until RememberGood has run, so before any accepted keystroke Refuse
    // clears the edit.
    SetWindowTextW(window, lastGood);
    Focus(window);
    SendMessageW(window, EM_SETSEL, 0, -1);
    RedrawCursor();
}

void NumericEdit::PutBackOverlong()
{
    Focus(window);
    // Without a remembered text, EM_UNDO takes back the edit's last change instead.
    if (lastGood[0]) {
        SetWindowTextW(window, lastGood);
        RedrawCursor();
    } else {
        SendMessageW(window, EM_UNDO, 0, 0);
    }
}

bool NumericEdit::ReadTyping(WCHAR* text)
{
    // The length is taken before trimming, so blanks count against maxTextLength.
    if (ReadText(text) > maxTextLength) {
        PutBackOverlong();
        return false;
    }
    // An emptied edit returns false without being refused, so the user can clear the field and
    // type again; Commit deals with the empty text later.
    return *TrimBlanks(text) != 0;
}

void NumericEdit::RememberGood(const WCHAR* text)
{
    // lstrcpynW counts the terminator in its size, so at most kControlTextChars - 2 characters are
    // kept.
    lstrcpynW(lastGood, text, kControlTextChars - 1);
}

void IntegerEdit::SetValue(int value)
{
    // 16 characters hold any int in decimal, sign included.
    WCHAR text[16];
    wsprintfW(text, L"%d", value);
    if (window)
        SetWindowTextW(window, text);
}

int IntegerEdit::GetValue(int* value)
{
    WCHAR text[kControlTextChars];
    ReadText(text);
    TrimBlanks(text);
    if (HasBlank(text) || !(negativeAllowed ? IsSignedInteger(text) : IsDigitsOnly(text)) ||
        CountDecimals(text, L'.') > decimals)
        return -1;
    *value = WideToInt(text);
    return 1;
}

int IntegerEdit::Commit()
{
    WCHAR text[kControlTextChars];
    const int length = ReadText(text);
    // An empty or over-long text is taken back with EM_UNDO and refused.
    if (length == 0 || length > maxTextLength) {
        Focus(window);
        SendMessageW(window, EM_UNDO, 0, 0);
        return -1;
    }
    // A text of blanks only gets lastGood back and still counts as accepted.
    if (!*TrimBlanks(text)) {
        SetWindowTextW(window, lastGood);
        return 1;
    }
    if (!(negativeAllowed ? IsSignedInteger(text) : IsDigitsOnly(text))) {
        Focus(window);
        return -1;
    }
    const int value = WideToInt(text);
    // Clamped to the whole numbers inside the limits: with minimum 1 and maximum 999, 0 becomes 1
    // and 5000 becomes 999.
    if (value < minimum)
        SetValue(SmallestAllowed(minimum));
    else if (value > maximum)
        SetValue(LargestAllowed(maximum));
    return 1;
}

int IntegerEdit::CheckTyping()
{
    WCHAR text[kControlTextChars];
    if (!ReadTyping(text))
        return -1;
    if (negativeAllowed) {
        if (lstrcmpW(text, L"-") == 0)
            return 1;   // the start of a negative number
        if (!IsSignedInteger(text)) {
            Refuse();
            return -1;
        }
    } else if (!IsDigitsOnly(text)) {
        Refuse();
        return -1;
    }
    const int value = WideToInt(text);
    // A 0 is kept even outside the limits; only Commit clamps it.
    if ((value < minimum || value > maximum) && value != 0) {
        WCHAR maximumText[16];
        wsprintfW(maximumText, L"%d", static_cast<int>(maximum + 0.0001));
        // With minimum 10 and maximum 999, a typed 5 is 1 character, shorter than the 3 of "999",
        // so it is kept without RememberGood; a typed 1000 is not shorter and is clamped to 999 at
        // once.
        if (minimum > 0 && lstrlenW(text) < lstrlenW(maximumText))
            return 1;   // unfinished: more digits may follow
        SetValue(value >= maximum ? LargestAllowed(maximum) : SmallestAllowed(minimum));
        // Read again so that lastGood holds the clamped text now shown.
        ReadText(text);
    }
    RememberGood(text);
    return 1;
}

void DecimalEdit::SetValue(float value)
{
    WCHAR format[16], text[kNumberTextChars];
    // The first call builds a format such as %.2f for two decimals, and the second formats the
    // value with it.
    qo::FormatW(format, 16, L"%%.%df", decimals);
    qo::FormatW(text, kNumberTextChars, format, static_cast<double>(value));
    if (IsDecimalComma())
        PointToComma(text);
    if (window)
        SetWindowTextW(window, text);
}

namespace {

// A decimal text as typed: no inner blank, "." only without the decimal-comma flag and "," only with it, at
// most one separator not in front, and at most the decimals after it. text is left in point form.
enum class DecimalText { kGood, kNotANumber, kTooManyDecimals };

DecimalText CheckDecimalText(WCHAR* text, int decimals)
{
    if (HasBlank(text))
        return DecimalText::kNotANumber;
    const bool comma = IsDecimalComma();
    // With the decimal-comma flag a point is refused here; without it a comma is refused later by
    // IsDecimalNumber, which takes only digits and points.
    if (comma) {
        for (const WCHAR* p = text; *p; ++p)
            if (*p == L'.')
                return DecimalText::kNotANumber;
    }
    // Counted before the separator is turned into a point, on the text as the user typed it.
    const int typedDecimals = CountDecimals(text, comma ? L',' : L'.');
    if (comma)
        CommaToPoint(text);
    if (!IsDecimalNumber(text))
        return DecimalText::kNotANumber;
    // Traced with decimals 2 and the comma flag: "3,456" counts 3 decimals, becomes "3.456", is a
    // number, and yields kTooManyDecimals.
    return typedDecimals > decimals ? DecimalText::kTooManyDecimals : DecimalText::kGood;
}

}  // namespace

int DecimalEdit::GetValue(float* value)
{
    WCHAR text[kControlTextChars];
    ReadText(text);
    TrimBlanks(text);
    if (CheckDecimalText(text, decimals) != DecimalText::kGood) {
        Focus(window);
        return -1;
    }
    *value = static_cast<float>(WideToDouble(text) + 0.00001);
    return 1;
}

int DecimalEdit::Commit()
{
    WCHAR text[kControlTextChars];
    // Unlike the integer edit, an empty text is taken back with EM_UNDO but still accepted.
    if (ReadText(text) == 0) {
        SendMessageW(window, EM_UNDO, 0, 0);
        return 1;
    }
    TrimBlanks(text);
    switch (CheckDecimalText(text, decimals)) {
    case DecimalText::kNotANumber:
        Focus(window);
        SendMessageW(window, EM_UNDO, 0, 0);
        return -1;
    // Too many decimals leaves the text for the user to shorten, whereas a text that is not a
    // number is taken back.
    case DecimalText::kTooManyDecimals:
        Focus(window);
        return -1;
    case DecimalText::kGood:
        break;
    }
    const double value = WideToDouble(text);
    // Outside the limits, the nearer limit is written back with decimals places.
    if (value >= minimum && value <= maximum)
        return 1;
    SetValue(value >= maximum ? maximum : minimum);
    return 1;
}

int DecimalEdit::CheckTyping()
{
    WCHAR text[kControlTextChars];
    if (!ReadTyping(text))
        return -1;
    if (CheckDecimalText(text, decimals) != DecimalText::kGood) {
        Refuse();
        return -1;
    }
    // CheckDecimalText left the text in point form, so the comma is put back before it is
    // remembered, and a later Refuse shows the text as it was typed.
    if (IsDecimalComma())
        PointToComma(text);
    RememberGood(text);
    return 1;
}

HWND SpinControl::Bind(HWND parentWindow, int controlId)
{
    HWND spin = DlgControl::Bind(parentWindow, controlId);
    // A single acceleration entry with increment 1 replaces the up-down control's acceleration
    // table.
    UDACCEL accel = {200, 1};
    if (spin)
        SendMessageW(spin, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    return spin;
}

void IntegerSpin::Attach(NumericEdit* numericEdit)
{
    edit = numericEdit;
    step = 1;
}

namespace {

// One step of the edit's value inside its limits; the caret goes to the end of the new text.
template <typename Edit, typename Value>
bool StepEdit(NumericEdit* numericEdit, Value step, bool up)
{
    // The cast yields null when the attached edit is not of the type this spin steps, and then
    // nothing changes.
    auto* edit = dynamic_cast<Edit*>(numericEdit);
    Value value = 0;
    if (!edit || edit->GetValue(&value) < 0)
        return false;
    const Value next = up ? value + step : value - step;
    // A step that would leave the limits is not taken and not clamped: with maximum 10 and step 1,
    // 10 stays 10.
    if (next < edit->minimum || next > edit->maximum)
        return false;
    edit->SetValue(next);
    SendMessageW(edit->window, EM_SETSEL, 999, -1);
    return true;
}

}  // namespace

bool IntegerSpin::Step(bool up) { return StepEdit<IntegerEdit>(edit, step, up); }

void DecimalSpin::Attach(NumericEdit* numericEdit)
{
    edit = numericEdit;
    step = 1.0f;
    // The step is ten to the power of minus decimals: two decimals give 0.1f * 0.1f, about 0.01 as
    // a float; a null edit leaves 1.
    for (int i = 0; numericEdit && i < numericEdit->decimals; ++i)
        step *= 0.1f;
}

bool DecimalSpin::Step(bool up) { return StepEdit<DecimalEdit>(edit, step, up); }

void ControlGroup::Add(DlgControl* control)
{
    if (control)
        members.push_back(control);
}

void ControlGroup::Enable(BOOL flag)
{
    for (DlgControl* member : members)
        member->Enable(flag);
}

void RadioGroup::SelectById(int selectedId)
{
    // Members that are not check controls are skipped, and SetChecked also switches a control's
    // dependents when its state changes.
    for (DlgControl* member : members)
        if (auto* check = dynamic_cast<CheckControl*>(member))
            check->SetChecked(check->id == selectedId);
}

void CheckControl::Enable(BOOL flag)
{
    // The dependents take the flag whether or not the button is checked.
    for (DlgControl* dependent : dependents)
        dependent->Enable(flag);
    DlgControl::Enable(flag);
}

bool CheckControl::IsChecked() const
{
    return parent && IsDlgButtonChecked(parent, id) == BST_CHECKED;
}

void CheckControl::SetChecked(bool flag)
{
    // When the state already matches, nothing is done, so the dependents are not touched either.
    if (!parent || IsChecked() == flag)
        return;
    CheckDlgButton(parent, id, flag ? BST_CHECKED : BST_UNCHECKED);
    for (DlgControl* dependent : dependents)
        dependent->Enable(flag);
}

bool CheckControl::SelectById(int selectedId)
{
    const bool matched = selectedId == id;
    // A non-matching id leaves the button as it is but still disables its dependents.
    if (matched)
        SetChecked(true);
    for (DlgControl* dependent : dependents)
        dependent->Enable(matched);
    return matched;
}
