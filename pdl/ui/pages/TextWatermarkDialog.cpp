/*
 * Runs the dialog that creates a text watermark record or edits one. InitDialog loads the record:
 * the sheet's current one when editing, BuiltinWatermark(3) when new. Bind then wires the edit,
 * spin, combo and radio helpers to their controls and fills the size and density lists. Each
 * control notice routed through Command or Notify updates the record and redraws the preview. The
 * name box is disabled, and the name is rebuilt from the text on every change. Save commits
 * pending text, checks the name against reserved and stored names, stores the record through
 * WatermarkDialogState::Store, and only then makes it the sheet's current watermark.
 */
#include "TextWatermarkDialog.h"

#include "EditText.h"
#include "FontFamilyCache.h"
#include "PageMessages.h"
#include "PageStrings.h"
#include "Pcl6PictureRes.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "QoWide.h"
#include "SettingsStore.h"
#include "WatermarkPage.h"
#include "WatermarkPreview.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

namespace {

enum : int {
    kName = IDC_TEXTWM_NAME,
    kText = IDC_TEXTWM_TEXT,
    kFace = IDC_TEXTWM_FACE,
    kSize = IDC_TEXTWM_SIZE,
    kDensity = IDC_TEXTWM_DENSITY,
    kBold = IDC_TEXTWM_BOLD,
    kItalic = IDC_TEXTWM_ITALIC,
    kColour = IDC_TEXTWM_COLOUR,
    kCentre = IDC_TEXTWM_CENTRE,
    kCustom = IDC_TEXTWM_CUSTOM,
    kPosX = IDC_TEXTWM_X,
    kPosXSpin = IDC_TEXTWM_X_SPIN,
    kPosY = IDC_TEXTWM_Y,
    kPosYSpin = IDC_TEXTWM_Y_SPIN,
    kAngle = IDC_TEXTWM_ANGLE,
    kAngleSpin = IDC_TEXTWM_ANGLE_SPIN,
};

// Each row pairs a control with the string id that SetControlCaptions loads and puts on it.
const CaptionRow kCaptions[] = {
    {IDC_TEXTWM_NAME_LABEL, IDS_WM_NAME_LABEL}, {IDC_TEXTWM_TEXT_LABEL, IDS_WM_TEXT_LABEL},
    {IDC_TEXTWM_FACE_LABEL, IDS_FACE_LABEL}, {IDC_TEXTWM_SIZE_LABEL, IDS_SIZE_LABEL},
    {IDC_TEXTWM_FONT_GROUP, IDS_FONT_GROUP}, {IDC_TEXTWM_ANGLE_GROUP, IDS_ANGLE_GROUP},
    {IDC_TEXTWM_POSITION_GROUP, IDS_POSITION_GROUP}, {IDOK, IDS_OK}, {IDCANCEL, IDS_CANCEL},
    {IDC_DIALOG_HELP, IDS_HELP}, {IDC_TEXTWM_X_LABEL, IDS_X_LABEL}, {IDC_TEXTWM_Y_LABEL, IDS_Y_LABEL},
    {IDC_TEXTWM_X_PERCENT, IDS_POSITION_PERCENT}, {kCentre, IDS_CENTRE},
    {IDC_TEXTWM_Y_PERCENT, IDS_POSITION_PERCENT}, {kCustom, IDS_CUSTOM_POSITION},
    {IDC_TEXTWM_DENSITY_LABEL, IDS_DENSITY_LABEL},
};
// Each row becomes one entry of the size list whose item data is the point size. Bind writes that
// data and Command reads it back into record.fontSize, so the shown label and the stored value are
// separate.
const struct {
    UINT stringId;   // 0: the text "12"
    int points;
} kSizes[] = {{0, 12}, {IDS_FONT_SIZE_24, 24}, {IDS_FONT_SIZE_36, 36}, {IDS_FONT_SIZE_44, 44}, {IDS_FONT_SIZE_54, 54}, {IDS_FONT_SIZE_72, 72},
              {IDS_FONT_SIZE_88, 88}, {IDS_FONT_SIZE_114, 114}, {IDS_FONT_SIZE_140, 140}, {IDS_FONT_SIZE_200, 200}, {IDS_FONT_SIZE_288, 288}};
// Help topics per control for an edited watermark; kNewHelp gives the same controls their topics
// for a new one. Several controls share one topic; for example, every position control maps to the
// same topic.
const HelpTopic kEditHelp[] = {
    {kName, 5001}, {kText, 5002}, {kAngle, 5003}, {kCentre, 5004}, {kCustom, 5004}, {kPosX, 5004}, {kPosY, 5004},
    {kSize, 5005}, {kBold, 5005}, {kItalic, 5005}, {kFace, 5005}, {kDensity, 5005},
};
const HelpTopic kNewHelp[] = {
    {kName, 1190}, {kText, 1191}, {kAngle, 1192}, {kCentre, 1193}, {kCustom, 1193}, {kPosX, 1193}, {kPosY, 1193},
    {kSize, 1194}, {kBold, 1194}, {kItalic, 1194}, {kFace, 1194}, {kDensity, 1194},
};



// A whole number as typed: an optional "-" and digits.
bool ParseWhole(const WCHAR* text, int* value)
{
    // Requires at least one digit after the optional minus. Empty text or a lone "-" returns false
    // and leaves *value untouched.
    const WCHAR* p = text;
    bool negative = false;
    if (*p == L'-') {
        negative = true;
        ++p;
    }
    if (!*p)
        return false;
    long result = 0;
    for (; *p; ++p) {
        if (*p < L'0' || *p > L'9')
            return false;
        // Saturating at 100000 keeps a long run of digits from overflowing. For example, "9999999"
        // yields 100000, which callers then clamp to their own range.
        result = std::min(result * 10 + (*p - L'0'), 100000L);
    }
    *value = static_cast<int>(negative ? -result : result);
    return true;
}

int Clamp(int value, int low, int high) { return std::max(low, std::min(high, value)); }

void SetInt(HWND dialog, int id, int value)
{
    WCHAR text[16];
    wsprintfW(text, L"%d", value);
    SetDlgItemTextW(dialog, id, text);
}

// Builds the bold font shown on the Bold and Italic check boxes themselves, italic only for the
// latter. The caller owns the returned font; ReleaseFonts deletes it.
HFONT CaptionFont(HWND control, bool italic)
{
    HDC dc = GetDC(control);
    // A negative height asks for the character height in pixels from the control's DPI. At 96 dpi
    // this is -(1152 / 88) = -13.
    const int height = -(12 * GetDeviceCaps(dc, LOGPIXELSY) / 88);
    ReleaseDC(control, dc);
    return CreateFontW(height, 0, 0, 0, FW_BOLD, italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_ROMAN, L"MS Shell Dlg");
}

// Order matters here. The record must be set before Bind, because Bind ends in ShowRecord, which
// reads it. editedName keeps the stored name so that Store can find the original record after the
// name changes. For a new record, Bind replaces the built-in id with NextWatermarkId.
void InitDialog(TextWatermarkDialog* self, HWND dialog, DriverUiContext* ctx, bool edit)
{
    WCHAR text[260];
    LoadPageString(ctx, edit ? IDS_EDIT_TEXT_WATERMARK : IDS_NEW_TEXT_WATERMARK, text, 260);
    SetWindowTextW(dialog, text);
    SetControlCaptions(dialog, ctx, kCaptions, sizeof kCaptions / sizeof kCaptions[0]);
    self->record = edit ? CurrentWatermark(ctx) : BuiltinWatermark(3);
    lstrcpynW(self->editedName, edit ? self->record.name : L"", 33);
    self->Bind(dialog, ctx, !edit);

    // Redraw and DrawItem find the preview by this id.
    self->previewId = ShowWatermarkPreviewControl(dialog, ctx);

    SendDlgItemMessageW(dialog, kName, EM_LIMITTEXT, 34, 0);
    SetDlgItemTextW(dialog, kName, self->record.name);
    // lastName holds the last name that passed the length check in Command, so an over-long edit
    // can be rolled back to it.
    lstrcpynW(self->lastName, self->record.name, 100);
    SendDlgItemMessageW(dialog, kText, EM_LIMITTEXT, 28, 0);
    SetDlgItemTextW(dialog, kText, self->record.text);
    FillFaceCombo(dialog, self->record.faceName, !edit);

    SendDlgItemMessageW(dialog, kAngle, EM_LIMITTEXT, 3, 0);
    SetInt(dialog, kAngle, self->record.angle);
    // UDM_SETRANGE32 takes the lower bound in wParam, hence the cast of -90.
    SendDlgItemMessageW(dialog, kAngleSpin, UDM_SETRANGE32, WPARAM(-90), 90);
    SendDlgItemMessageW(dialog, kAngleSpin, UDM_SETPOS32, 0, self->record.angle);

    // Position 5 is the centred setting, which SelectPosition also writes. Any other value counts
    // as custom and enables the X and Y edits and spins.
    const bool isCustom = self->record.position != 5;
    CheckDlgButton(dialog, kCustom, isCustom ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kCentre, isCustom ? BST_UNCHECKED : BST_CHECKED);
    for (int id : {kPosX, kPosY, kPosXSpin, kPosYSpin})
        EnableWindow(GetDlgItem(dialog, id), isCustom);
    CheckDlgButton(dialog, kBold, self->record.bold ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kItalic, self->record.italic ? BST_CHECKED : BST_UNCHECKED);

    // The fonts are kept in the dialog object so that ReleaseFonts can delete them when the dialog
    // goes.
    self->boldFont = CaptionFont(GetDlgItem(dialog, kBold), false);
    self->italicFont = CaptionFont(GetDlgItem(dialog, kItalic), true);
    SendDlgItemMessageW(dialog, kBold, WM_SETFONT, reinterpret_cast<WPARAM>(self->boldFont), FALSE);
    SendDlgItemMessageW(dialog, kItalic, WM_SETFONT, reinterpret_cast<WPARAM>(self->italicFont), FALSE);

    // Focus starts in the text box with all of its text selected. The protocol's initResult of
    // FALSE keeps the dialog manager from moving the focus elsewhere.
    HWND textEdit = GetDlgItem(dialog, kText);
    SetFocus(textEdit);
    SendMessageW(textEdit, EM_SETSEL, 0, -1);
}

void ChooseColour(TextWatermarkDialog* self)
{
    static COLORREF custom[16];   // only seeded and read inside this call
    // Each call resets all sixteen custom slots to white and puts the record's colour in slot 0.
    for (COLORREF& colour : custom)
        colour = 0xFFFFFF;
    custom[0] = self->record.colour;
    CHOOSECOLORW choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = self->dialog;
    choice.rgbResult = self->record.colour;
    choice.lpCustColors = custom;
    choice.Flags = CC_RGBINIT | CC_FULLOPEN;
    // Cancel leaves both the record and the preview untouched.
    if (ChooseColorW(&choice)) {
        self->record.colour = choice.rgbResult;
        self->Redraw();
    }
}

// Routes WM_COMMAND from the dialog's controls. It returns true for every id it owns, whatever the
// notification code, and false for any other id.
bool Command(TextWatermarkDialog* self, int id, int code)
{
    HWND dialog = self->dialog;
    WatermarkRecord& r = self->record;
    switch (id) {
    // EN_CHANGE arrives with each keystroke and rebuilds the name and preview. EN_KILLFOCUS
    // validates and commits the final text.
    case kText:
        if (code == EN_CHANGE)
            self->OnTextChanged();
        else if (code == EN_KILLFOCUS)
            self->CommitText();
        return true;
    case kName:
        if (code == EN_CHANGE) {
            WCHAR name[260];
            GetDlgItemTextW(dialog, kName, name, 260);
            char oem[260];
            // The name is measured in its OEM encoding. When WideToOem's result minus one exceeds
            // 64, the box is put back to lastName; otherwise, lastName takes the new text.
            if (WideToOem(oem, sizeof oem, name) - 1 > 64)
                SetDlgItemTextW(dialog, kName, self->lastName);
            else
                lstrcpynW(self->lastName, name, 100);
        } else if (code == EN_KILLFOCUS) {
            self->CommitName();
        }
        return true;
    case kFace:
        if (code == CBN_SELCHANGE) {
            WCHAR face[260] = {};
            GetComboSelectedText(GetDlgItem(dialog, kFace), face, 260);
            // faceName keeps up to 31 characters. faceChosen marks that the face came from the
            // user's selection.
            lstrcpynW(r.faceName, face, 32);
            r.faceChosen = 1;
            self->Redraw();
        }
        return true;
    case kSize:
    case kDensity:
        if (code == CBN_SELCHANGE) {
            const LRESULT row = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
            if (row >= 0) {
                // The item data written in Bind carries the value: the point size for the size
                // list, and the level 0 to 4 for the density list. It is narrowed to int16_t for
                // the record.
                const auto data = static_cast<int16_t>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, row, 0));
                (id == kSize ? r.fontSize : r.density) = data;
                self->Redraw();
            }
        }
        return true;
    case kBold:
    case kItalic:
        if (code == BN_CLICKED) {
            (id == kBold ? r.bold : r.italic) = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
            self->Redraw();
        }
        return true;
    case kColour:
        if (code == BN_CLICKED)
            ChooseColour(self);
        return true;
    case kCentre:
    case kCustom:
        if (code == BN_CLICKED)
            self->SelectPosition(id);
        return true;
    case kPosX:
    case kPosY:
        // Position edits check each keystroke through their IntegerEdit, and are clamped to 0..100
        // and committed when the focus leaves.
        if (code == EN_CHANGE)
            (id == kPosX ? self->posX : self->posY).CheckTyping();
        else if (code == EN_KILLFOCUS)
            id == kPosX ? self->CommitPosX() : self->CommitPosY();
        return true;
    case kAngle:
        if (code == EN_CHANGE)
            self->CheckAngleTyping();
        else if (code == EN_KILLFOCUS)
            self->CommitAngle();
        return true;
    default:
        return false;
    }
}

// The up-down controls step the angle and the position.
INT_PTR Notify(TextWatermarkDialog* self, const NMHDR* header)
{
    if (header->code != UDN_DELTAPOS)
        return FALSE;
    // A positive iDelta steps the angle up but steps the X and Y positions down.
    const int delta = reinterpret_cast<const NMUPDOWN*>(header)->iDelta;
    if (header->idFrom == kAngleSpin)
        self->StepAngle(delta > 0);
    else if (header->idFrom == kPosXSpin)
        self->StepPosX(delta < 0);
    else if (header->idFrom == kPosYSpin)
        self->StepPosY(delta < 0);
    return FALSE;
}

void ReleaseFonts(TextWatermarkDialog* self)
{
    // Each font is deleted and its member set to null, so a repeated call deletes nothing.
    for (HFONT* font : {&self->boldFont, &self->italicFont}) {
        if (*font)
            DeleteObject(*font);
        *font = nullptr;
    }
}

}  // namespace

void StripUnstorableName(WCHAR* name)
{
    // The first pass removes every '>' in place by compacting the string.
    WCHAR* out = name;
    for (const WCHAR* in = name; *in; ++in)
        if (*in != L'>')
            *out++ = *in;
    *out = 0;
    static const WCHAR kTypeTag[] = L",type";
    // Then every ",type" is cut, with the scan restarting at 0 after each cut. For example,
    // ",ty,typepe" becomes ",type" after one cut and becomes empty after the second.
    for (int i = 0; name[i];) {
        int matched = 0;
        while (kTypeTag[matched] && name[i + matched] == kTypeTag[matched])
            ++matched;
        if (kTypeTag[matched]) {
            ++i;
            continue;
        }
        memmove(name + i, name + i + matched, (lstrlenW(name + i + matched) + 1) * sizeof(WCHAR));
        i = 0;   // what closes up around the cut may spell the tag again
    }
}

void MakeUniqueWatermarkName(const std::vector<WatermarkRecord>& stored, const WatermarkRecord& work, bool isNew,
                             const WCHAR* text, WCHAR (&name)[32])
{
    // base keeps up to 64 characters of the stripped text, so suffixed candidates are built from
    // more than the 31 characters that name holds.
    WCHAR base[65];
    lstrcpynW(base, text, 65);
    StripUnstorableName(base);
    lstrcpynW(name, base, 32);
    // For a new record, no stored record counts as the one being edited.
    auto isEdited = [&](const WatermarkRecord& r) { return !isNew && r.id == work.id; };
    // An edited record whose stored text equals the given text keeps its stored name, whatever
    // that name is.
    if (!isNew) {
        for (const WatermarkRecord& r : stored)
            if (isEdited(r) && lstrcmpW(r.text, text) == 0) {
                lstrcpynW(name, r.name, 32);
                return;
            }
    }
    auto usedByOther = [&](const WCHAR* candidate) {
        return std::any_of(stored.begin(), stored.end(),
                           [&](const WatermarkRecord& r) { return !isEdited(r) && lstrcmpW(r.name, candidate) == 0; });
    };
    // The stripped text itself is kept as the name when no other record already has that name.
    if (!usedByOther(name))
        return;
    // Otherwise, the suffixes ~1 to ~31 are tried in order, and each candidate is cut to 31
    // characters. If every candidate is taken, name is left as the stripped text.
    for (int k = 1; k <= 31; ++k) {
        WCHAR candidate[100];
        qo::FormatW(candidate, 100, L"%s~%d", base, k);
        candidate[31] = 0;
        if (!usedByOther(candidate)) {
            lstrcpynW(name, candidate, 32);
            return;
        }
    }
}

// Attaches each helper to its control, fills both combo lists, and shows the record. It needs the
// dialog's controls to exist and record to be set.
void TextWatermarkDialog::Bind(HWND dialogWindow, DriverUiContext* context, bool create)
{
    dialog = dialogWindow;
    ctx = context;
    posX.Bind(dialog, kPosX);
    posX.SetLimits(-0.001f, 100.001f, 0, 3);
    posY.Bind(dialog, kPosY);
    posY.SetLimits(-0.001f, 100.001f, 0, 3);
    angle.Bind(dialog, kAngle);
    angle.SetLimits(-90.0001f, 90.0001f, 0, 3);
    // Only the angle edit sets negativeAllowed, matching its -90..90 range.
    angle.negativeAllowed = true;
    posXSpin.Bind(dialog, kPosXSpin);
    posXSpin.Attach(&posX);
    posYSpin.Bind(dialog, kPosYSpin);
    posYSpin.Attach(&posY);
    angleSpin.Attach(&angle);
    name.Bind(dialog, kName);
    name.maxLength = 64;
    text.Bind(dialog, kText);
    text.maxLength = 60;
    sizeList.Bind(dialog, kSize);
    densityList.Bind(dialog, kDensity);
    centre.Bind(dialog, kCentre);
    custom.Bind(dialog, kCustom);
    // Custom's dependents are enabled with it; ShowRecord and SelectPosition walk the same list.
    custom.dependents = {&posX, &posY, &posXSpin, &posYSpin};
    positionGroup.Bind(dialog, kCentre);
    // The group is emptied before Custom and Centre are added, so its members are exactly these
    // two.
    positionGroup.members.clear();
    positionGroup.Add(&custom);
    positionGroup.Add(&centre);
    isNew = create;
    // The id a new record shows until it is stored; the store gives the one it keeps.
    if (create)
        record.id = static_cast<int16_t>(NextWatermarkId());

    // Both lists are emptied first, so the rows always match kSizes and the five density levels.
    SendMessageW(sizeList.window, CB_RESETCONTENT, 0, 0);
    for (const auto& size : kSizes) {
        WCHAR label[64] = L"12";
        if (size.stringId)
            LoadPageString(ctx, size.stringId, label, 64);
        const LRESULT row = SendMessageW(sizeList.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
        if (row >= 0)
            SendMessageW(sizeList.window, CB_SETITEMDATA, row, size.points);
    }
    SendMessageW(densityList.window, CB_RESETCONTENT, 0, 0);
    // Density rows take five consecutive string ids starting at IDS_WM_DENSITY_LIGHTEST; each
    // row's data is its level, 0 to 4.
    for (int level = 0; level < 5; ++level) {
        WCHAR label[64];
        LoadPageString(ctx, IDS_WM_DENSITY_LIGHTEST + level, label, 64);
        const LRESULT row = SendMessageW(densityList.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
        if (row >= 0)
            SendMessageW(densityList.window, CB_SETITEMDATA, row, level);
    }
    // The name box stays disabled; the name is set only from the text, in OnTextChanged and Save.
    name.Enable(FALSE);
    ShowRecord();
}

// FindComboItemByData picks the row whose item data equals the stored size or density.
void TextWatermarkDialog::ShowRecord()
{
    positionGroup.SelectById(record.position == 5 ? kCentre : kCustom);
    custom.SetChecked(record.position != 5);
    for (DlgControl* dependent : custom.dependents)
        dependent->Enable(record.position != 5);
    SendMessageW(sizeList.window, CB_SETCURSEL, WPARAM(FindComboItemByData(sizeList.window, record.fontSize)), 0);
    SendMessageW(densityList.window, CB_SETCURSEL, WPARAM(FindComboItemByData(densityList.window, record.density)), 0);
    posX.SetValue(record.posX);
    posY.SetValue(record.posY);
}

void TextWatermarkDialog::OnTextChanged()
{
    WCHAR typed[kControlTextChars];
    text.GetText(typed);
    // Any change of text enables OK again.
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    lstrcpynW(record.text, typed, 65);
    WCHAR unique[32];
    // The "<New>" label stays whole in the name box (the store's rule would cut its ">"); Save refuses it.
    if (IsReservedName(typed, ctx))
        lstrcpynW(unique, typed, 32);
    else
        MakeUniqueWatermarkName(LoadAllWatermarks(), record, isNew, typed, unique);
    // The derived name goes to both the record and the box, so Save reads the same name from the
    // box.
    lstrcpynW(record.name, unique, 33);
    SetDlgItemTextW(dialog, kName, unique);
    Redraw();
}

void TextWatermarkDialog::CommitText()
{
    // When the focus moves to Cancel, the text is neither committed nor reset.
    if (GetFocus() == GetDlgItem(dialog, IDCANCEL))
        return;
    WCHAR typed[kControlTextChars];
    // Empty text falls back to the text of BuiltinWatermark(3), both in the record and in the box.
    if (!text.GetText(typed)) {
        const WatermarkRecord blank = BuiltinWatermark(3);
        lstrcpynW(record.text, blank.text, 65);
        SetDlgItemTextW(dialog, kText, blank.text);
        return;
    }
    // Only a Validate result of 1 commits; any other result leaves record.text as it was.
    if (text.Validate() == 1) {
        lstrcpynW(record.text, typed, 65);
        Redraw();
    }
}

void TextWatermarkDialog::CommitName()
{
    WCHAR typed[kControlTextChars];
    // The name is copied into the record only when Validate returns 1, cut to 31 characters.
    if (name.Validate() == 1) {
        name.GetText(typed);
        lstrcpynW(record.name, typed, 32);
    }
}

namespace {

// Unreadable input counts as 0, and the value is clamped to 0..100 and written back; for example,
// a typed 150 shows 100. The preview redraws only when the stored field changes.
void CommitPosition(TextWatermarkDialog* self, IntegerEdit& edit, int16_t& field)
{
    int value = 0;
    if (edit.GetValue(&value) != 1)
        value = 0;
    value = Clamp(value, 0, 100);
    edit.SetValue(value);
    if (value != field) {
        field = static_cast<int16_t>(value);
        self->Redraw();
    }
}

}  // namespace

void TextWatermarkDialog::CommitPosX() { CommitPosition(this, posX, record.posX); }

void TextWatermarkDialog::CommitPosY() { CommitPosition(this, posY, record.posY); }

// Runs on each keystroke in the angle box. An empty box is left alone, so the user can clear it
// and type again.
void TextWatermarkDialog::CheckAngleTyping()
{
    WCHAR typed[16] = {};
    GetDlgItemTextW(dialog, kAngle, typed, 16);
    if (!typed[0])
        return;
    int value = 0;
    // Text that is not a whole number, or is zero, sets the angle to 0. "--" and "---" are reduced
    // to "-" so the minus can be continued. Anything else except "0" and "-" is cleared.
    if (!ParseWhole(typed, &value) || value == 0) {
        value = 0;
        if (!lstrcmpW(typed, L"--") || !lstrcmpW(typed, L"---"))
            SetDlgItemTextW(dialog, kAngle, L"-");
        else if (lstrcmpW(typed, L"0") && lstrcmpW(typed, L"-"))
            SetDlgItemTextW(dialog, kAngle, L"");
    }
    // For example, "-120" stores -90 while the box still shows -120 until CommitAngle rewrites it.
    record.angle = static_cast<int16_t>(Clamp(value, -90, 90));
    Redraw();
}

void TextWatermarkDialog::CommitAngle()
{
    WCHAR typed[16] = {};
    GetDlgItemTextW(dialog, kAngle, typed, 16);
    // An empty box commits -90, because ParseWhole is not called and value keeps its start. Text
    // that does not parse commits 0.
    int value = -90;
    if (typed[0] && !ParseWhole(typed, &value))
        value = 0;
    record.angle = static_cast<int16_t>(Clamp(value, -90, 90));
    SetInt(dialog, kAngle, Clamp(value, -90, 90));
    Redraw();
}

void TextWatermarkDialog::SelectPosition(int id)
{
    positionGroup.SelectById(id);
    const bool isCustom = id == kCustom;
    // Centre forces position 5 and both coordinates to 50. Custom sets position 10 and shows the
    // coordinates kept in the record, which are 50 and 50 right after a Centre choice.
    if (!isCustom) {
        record.position = 5;
        record.posX = record.posY = 50;
        posX.SetValue(50);
        posY.SetValue(50);
    } else {
        record.position = 10;
        posX.SetValue(record.posX);
        posY.SetValue(record.posY);
    }
    for (DlgControl* dependent : custom.dependents)
        dependent->Enable(isCustom);
    Redraw();
}

namespace {

// spin.Step moves the attached edit; when it reports no move, nothing changes. The field takes the
// edit's value only when it reads back as a number, but the preview redraws either way.
void StepField(TextWatermarkDialog* self, SpinControl& spin, IntegerEdit& edit, int16_t& field, bool up)
{
    if (!spin.Step(up))
        return;
    int value = 0;
    if (edit.GetValue(&value) == 1)
        field = static_cast<int16_t>(value);
    self->Redraw();
}

}  // namespace

void TextWatermarkDialog::StepAngle(bool up) { StepField(this, angleSpin, angle, record.angle, up); }

void TextWatermarkDialog::StepPosX(bool up) { StepField(this, posXSpin, posX, record.posX, up); }

void TextWatermarkDialog::StepPosY(bool up) { StepField(this, posYSpin, posY, record.posY, up); }

// For a new record, every stored name counts. For an edit, records with the edited id are skipped,
// so the record's own stored name is no clash.
bool TextWatermarkDialog::IsNameTaken(const std::vector<WatermarkRecord>& stored, const WCHAR* candidate) const
{
    return std::any_of(stored.begin(), stored.end(), [&](const WatermarkRecord& r) {
        return (isNew || r.id != record.id) && lstrcmpW(r.name, candidate) == 0;
    });
}

bool TextWatermarkDialog::Save(INT_PTR* result)
{
    // The text box may still hold uncommitted text when OK is pressed, so it is committed before
    // anything is checked.
    CommitText();
    // ClosesUnsaved may end the dialog here, with nothing stored.
    if (ClosesUnsaved(result))
        return true;
    const std::vector<WatermarkRecord> stored = LoadAllWatermarks();
    WCHAR typed[kControlTextChars];
    name.GetText(typed);
    // The "<New>" label is no name, neither typed as the name nor left as the text.
    if (!typed[0] || IsReservedName(typed, ctx) || IsReservedName(record.text, ctx)) {
        WarnById(dialog, ctx, IDS_WATERMARK_NAME_TAKEN);
        SetFocus(name.window);
        return false;
    }
    // A clash with a stored name is shown before the store is touched. Store can still report a
    // clash that arises later.
    if (!stored.empty() && IsNameTaken(stored, typed)) {
        ErrorById(dialog, ctx, IDS_WATERMARK_NAME_TAKEN);
        SetFocus(name.window);
        return false;
    }
    lstrcpynW(record.name, typed, 32);
    const int saved = Store();
    if (saved == kStoreNameTaken) {
        // Another sheet stored a watermark of this name since the name was made: it is made again.
        ErrorById(dialog, ctx, IDS_WATERMARK_NAME_TAKEN);
        WCHAR unique[32];
        // The new name is made against the store as it is now, and the user must press OK again.
        MakeUniqueWatermarkName(LoadAllWatermarks(), record, isNew, record.text, unique);
        lstrcpynW(record.name, unique, 33);
        SetDlgItemTextW(dialog, kName, unique);
        return false;
    }
    // Every other failure is reported with the list-full message.
    if (saved != 1) {
        ErrorById(dialog, ctx, IDS_WATERMARK_LIST_FULL);
        return false;
    }
    // Only after a successful store does the record become the sheet's current watermark. The
    // dialog then closes with IDOK, which makes the page refill its list.
    SetCurrentWatermark(ctx, record);
    *result = IDOK;
    return true;
}

INT_PTR CALLBACK TextWatermarkDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const WatermarkPicture pictures[] = {
    {IDC_TEXTWM_ANGLE_PICTURE, IDB_WATERMARK_ANGLE}, {IDC_TEXTWM_POSITION_PICTURE, IDB_WATERMARK_POSITION},
    {IDC_TEXTWM_LETTER_PICTURE, IDB_WATERMARK_LETTER},
};
    // Connects this dialog's handlers, help tables and bitmaps to the shared
    // WatermarkDialogProcedure, which drives the message loop for both watermark dialogs.
    static const WatermarkDialogProtocol<TextWatermarkDialog> protocol = {
        .init = InitDialog,
        .initResult = FALSE,   // the focus is set
        .command = Command,
        .newHelpTopic = 4300,
        .editHelpTopic = 4100,
        .newHelp = kNewHelp,
        .editHelp = kEditHelp,
        .pictures = pictures,
        .notify = Notify,
        .release = ReleaseFonts,
    };
    return WatermarkDialogProcedure(protocol, dialog, message, wParam, lParam);
}
