/*
 * Runs the Secure print property page by tying its check box, PIN edit, job-data radio pair and
 * name edits to the secure fields of the context's private DEVMODE. SecurePrintPageProc passes
 * initialisation, commands and notifications to the page protocol. Opening binds the controls and
 * shows the fields, each command writes its field at once, and leaving or applying checks the PIN.
 * A read-only sheet ignores commands, takes on and off from whether the stored texts are empty,
 * and keeps every control disabled. pinExisted is set when the PIN is shown and decides which PIN
 * edits count as a change to the sheet.
 */
#include "SecurePrintPage.h"

#include "EditText.h"
#include "PageStrings.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"

#include <prsht.h>

namespace {

enum : int {
    kSecureGroup = IDC_SECURE_GROUP,
    kSecureCheck = IDC_SECURE_CHECK,
    kPinLabel = IDC_SECURE_PIN_LABEL,
    kPinEdit = IDC_SECURE_PIN_EDIT,
    kPinHint = IDC_SECURE_PIN_HINT,
    kJobDataGroup = IDC_SECURE_JOB_DATA_GROUP,
    kJobDataOff = IDC_SECURE_JOB_DATA_OFF,
    kJobDataOn = IDC_SECURE_JOB_DATA_ON,
    kUserLabel = IDC_SECURE_USER_LABEL,
    kUserEdit = IDC_SECURE_USER_EDIT,
    kJobLabel = IDC_SECURE_JOB_LABEL,
    kJobEdit = IDC_SECURE_JOB_EDIT,
    kDefaults = IDC_RESTORE_DEFAULTS,
};

// The edits are capped at these counts, and the lstrcpynW calls copy limit + 1 so that a
// full-length text keeps its terminator: a four-digit PIN takes five slots.
constexpr int kPinChars = 4;
constexpr int kUserNameLimit = 32;
constexpr int kJobNameLimit = 48;
// The PIN error message reuses the hint label's string.
constexpr UINT kPinMessage = IDS_PIN_HINT;
constexpr UINT kJobDataMessage = IDS_JOB_DATA_INCOMPLETE;

const CaptionRow kCaptions[] = {
    {kSecureGroup, IDS_SECURE_PRINT}, {kSecureCheck, IDS_SECURE_PRINT}, {kPinLabel, IDS_PIN_LABEL},
    {kPinHint, IDS_PIN_HINT}, {kJobDataGroup, IDS_JOB_DATA_GROUP}, {kJobDataOff, IDS_JOB_DATA_OFF},
    {kJobDataOn, IDS_JOB_DATA_ON}, {kUserLabel, IDS_USER_NAME_LABEL}, {kJobLabel, IDS_JOB_NAME_LABEL},
    {kDefaults, IDS_RESTORE_DEFAULTS},
};

// Help topics by control id, passed to the page protocol; controls without a row, such as the name
// edits, have no topic.
const HelpTopic kHelpTopics[] = {
    {kSecureCheck, 3500}, {kPinEdit, 3501}, {kJobDataGroup, 3510}, {kJobDataOff, 3512}, {kJobDataOn, 3513},
    {kDefaults, 3520},
};

// Every control of the page: all of them are disabled on a read-only sheet.
const int kAllControls[] = {kSecureGroup, kSecureCheck, kPinLabel,  kPinEdit, kPinHint, kJobDataGroup, kJobDataOff,
                            kJobDataOn,   kUserLabel,   kUserEdit,  kJobLabel, kJobEdit, kDefaults};

PrivateDevmode& Private(DriverUiContext* ctx) { return *ctx->privatePart; }

// Secure printing and the job data as the page shows them. A read-only sheet writes no field: it shows what
// the stored texts say.
bool SecureOn(DriverUiContext* ctx)
{
    // Example: a read-only sheet whose stored PIN is "1234" shows secure printing on even when
    // SecurePrintOn is 0. An editable sheet goes by the flag, which InitSecurePrintPage derived
    // from the same text.
    return ctx->readOnly ? Private(ctx).SecurePrintPassword[0] != 0 : Private(ctx).SecurePrintOn == 1;
}

bool JobInfoOn(DriverUiContext* ctx)
{
    return ctx->readOnly ? Private(ctx).SecureJobName[0] != 0 : Private(ctx).SecureJobInfoOn == 1;
}

// Text by id with the driver's name as the caption.
void ShowPageMessage(HWND page, DriverUiContext* ctx, UINT textId)
{
    WCHAR text[512];
    LoadPageString(ctx, textId, text, 512);
    ShowMessageBox(page, text, ctx->driverName, MB_OK);
}

void ShowSecurePrint(SecurePrintPage* self, DriverUiContext* ctx)
{
    const bool on = SecureOn(ctx);
    self->pinEdit.Enable(on);
    // The mark comes first: showing the stored PIN is no change of it.
    self->pinExisted = on ? 1 : 0;
    self->secureCheck.SetChecked(on);
    // On an editable sheet the EN_CHANGE from this text reaches PinTyped. With pinExisted already
    // 1, a stored four-digit PIN reports no change.
    self->pinEdit.SetText(on ? Private(ctx).SecurePrintPassword : L"");
}

void ShowSecureJob(SecurePrintPage* self, DriverUiContext* ctx)
{
    const bool on = SecureOn(ctx);
    self->jobDataOff.Enable(on);
    self->jobDataOn.Enable(on);
    // Job data counts as on only while secure printing is on, so with secure printing off the name
    // edits are disabled and emptied whatever SecureJobInfoOn holds.
    const bool jobData = on && JobInfoOn(ctx);
    self->userEdit.Enable(jobData);
    self->jobEdit.Enable(jobData);
    self->userEdit.SetText(jobData ? Private(ctx).SecureUserName : L"");
    self->jobEdit.SetText(jobData ? Private(ctx).SecureJobName : L"");
    self->jobDataGroup.SelectById(jobData ? kJobDataOn : kJobDataOff);
}

void InitSecurePrintPage(SecurePrintPage* self, HWND page, DriverUiContext* ctx)
{
    WCHAR title[260];
    LoadPageString(ctx, IDS_SECURE_PRINT, title, 260);
    SetWindowTextW(page, title);
    SetControlCaptions(page, ctx, kCaptions, sizeof kCaptions / sizeof kCaptions[0]);
    // These caps limit typing by characters; CleanSecureText also checks the byte length in the
    // code page.
    SendDlgItemMessageW(page, kPinEdit, EM_LIMITTEXT, kPinChars, 0);
    SendDlgItemMessageW(page, kUserEdit, EM_LIMITTEXT, kUserNameLimit, 0);
    SendDlgItemMessageW(page, kJobEdit, EM_LIMITTEXT, kJobNameLimit, 0);

    self->page = page;
    self->secureCheck.Bind(page, kSecureCheck);
    self->pinEdit.Bind(page, kPinEdit);
    self->jobDataOff.Bind(page, kJobDataOff);
    self->jobDataOn.Bind(page, kJobDataOn);
    // Clearing first keeps a page that is initialised again from adding the two radios a second
    // time.
    self->jobDataGroup.members.clear();
    self->jobDataGroup.Add(&self->jobDataOff);
    self->jobDataGroup.Add(&self->jobDataOn);
    self->userEdit.Bind(page, kUserEdit);
    self->jobEdit.Bind(page, kJobEdit);

    // A DEVMODE without a PIN opens with secure printing off, one without a job name without job data.
    if (!ctx->readOnly) {
        PrivateDevmode& priv = Private(ctx);
        priv.SecurePrintOn = priv.SecurePrintPassword[0] ? 1 : 0;
        priv.SecureJobInfoOn = priv.SecureJobName[0] ? 1 : 0;
    }
}

void SecureClicked(SecurePrintPage* self, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    // IsChecked reads the state after the click, and setting it again fixes the box in that state.
    // Turning secure printing off erases the stored PIN, not only the edit.
    if (self->secureCheck.IsChecked()) {
        self->secureCheck.SetChecked(true);
        self->pinEdit.Enable(TRUE);
        priv.SecurePrintOn = 1;
    } else {
        self->secureCheck.SetChecked(false);
        self->pinEdit.Enable(FALSE);
        self->pinEdit.SetText(L"");
        priv.SecurePrintPassword[0] = 0;
        priv.SecurePrintOn = 0;
    }
    // The job-data radios and edits follow secure printing on or off.
    ShowSecureJob(self, ctx);
}

void PinTyped(SecurePrintPage* self, HWND page, DriverUiContext* ctx)
{
    WCHAR text[kControlTextChars];
    const int length = self->pinEdit.GetText(text);
    // Copies at most four characters plus the terminator, whatever the edit holds.
    lstrcpynW(Private(ctx).SecurePrintPassword, text, kPinChars + 1);
    // Example: if no PIN was stored at the last showing, typing the fourth digit marks the sheet
    // changed. If a PIN was stored, emptying the edit does. Any other length reports unchanged.
    SendPageChanged(page, (self->pinExisted == 0 && length == kPinChars) || (self->pinExisted == 1 && length == 0));
}

void NameTyped(TextEdit& edit, WCHAR* field, int limit)
{
    WCHAR text[kControlTextChars];
    edit.GetText(text);
    // When cleaning altered the text, the edit gets the cleaned text and the caret goes to its end
    // so typing continues there. The field takes the cleaned text either way.
    if (CleanSecureText(text, kControlTextChars, limit, CP_ACP)) {
        edit.SetText(text);
        SendMessageW(edit.window, EM_SETSEL, lstrlenW(text), lstrlenW(text));
    }
    lstrcpynW(field, text, limit + 1);
}

void JobDataChosen(SecurePrintPage* self, DriverUiContext* ctx, bool on)
{
    Private(ctx).SecureJobInfoOn = on ? 1 : 0;
    self->jobDataGroup.SelectById(on ? kJobDataOn : kJobDataOff);
    self->userEdit.Enable(on);
    self->jobEdit.Enable(on);
    // Turning job data off empties both edits; turning it on keeps what they hold.
    if (!on) {
        self->userEdit.SetText(L"");
        self->jobEdit.SetText(L"");
    }
}

void RestoreDefaults(SecurePrintPage* self, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    // Returns the page to secure printing off with no PIN and no job data. ShowSecureJob then
    // disables the radios and empties the name edits, because SecureOn now reads false.
    self->secureCheck.SetChecked(false);
    self->pinEdit.Enable(FALSE);
    self->pinEdit.SetText(L"");
    priv.SecurePrintPassword[0] = 0;
    priv.SecurePrintOn = 0;
    self->jobDataGroup.SelectById(kJobDataOff);
    priv.SecureJobInfoOn = 0;
    ShowSecureJob(self, ctx);
}

bool Command(SecurePrintPage* self, HWND page, DriverUiContext* ctx, int id, int code)
{
    // A read-only sheet shows the settings and changes none; the texts it shows raise EN_CHANGE too.
    if (ctx->readOnly)
        return false;
    // Each known id returns true even for notification codes it ignores, so only other ids fall
    // through as unhandled.
    switch (id) {
    case kSecureCheck:
        if (code == BN_CLICKED)
            SecureClicked(self, ctx);
        return true;
    case kPinEdit:
        if (code == EN_CHANGE)
            PinTyped(self, page, ctx);
        return true;
    case kJobDataOn:
    case kJobDataOff:
        if (code == BN_CLICKED)
            JobDataChosen(self, ctx, id == kJobDataOn);
        return true;
    case kUserEdit:
        if (code == EN_CHANGE)
            NameTyped(self->userEdit, Private(ctx).SecureUserName, kUserNameLimit);
        return true;
    case kJobEdit:
        if (code == EN_CHANGE)
            NameTyped(self->jobEdit, Private(ctx).SecureJobName, kJobNameLimit);
        return true;
    case kDefaults:
        if (code == BN_CLICKED)
            RestoreDefaults(self, ctx);
        return true;
    default:
        return false;
    }
}

// Secure printing on with a PIN that is not four digits: the message, the PIN edit emptied and focused.
bool CheckPin(SecurePrintPage* self, HWND page, DriverUiContext* ctx)
{
    // There is nothing to check while read-only or with secure printing off, so the page may be
    // left.
    if (ctx->readOnly || Private(ctx).SecurePrintOn == 0)
        return true;
    WCHAR pin[kControlTextChars];
    self->pinEdit.GetText(pin);
    // Example: "0042" passes; "42" and "4a21" fail.
    if (IsValidSecurePin(pin))
        return true;
    ShowPageMessage(page, ctx, kPinMessage);
    self->pinEdit.SetText(L"");
    if (self->pinEdit.window)
        SetFocus(self->pinEdit.window);
    return false;
}

// Shows the fields; a read-only sheet keeps every control disabled.
void ShowAll(SecurePrintPage* self, HWND page, DriverUiContext* ctx)
{
    ShowSecurePrint(self, ctx);
    ShowSecureJob(self, ctx);
    if (ctx->readOnly)
        DisableControls(page, kAllControls, CountOf(kAllControls));
}

void Activate(SecurePrintPage* self, HWND page, DriverUiContext* ctx)
{
    // Nothing is shown again when the context already records this page as active.
    if (ctx->ActivePage == kSecurePrintPageNumber)
        return;
    ctx->ActivePage = kSecurePrintPageNumber;
    ShowAll(self, page, ctx);
}

INT_PTR OnNotify(SecurePrintPage* self, HWND page, DriverUiContext* ctx, NMHDR* header)
{
    switch (header->code) {
    case PSN_SETACTIVE:
        Activate(self, page, ctx);
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        // TRUE in DWLP_MSGRESULT keeps the page active when the PIN check fails, and FALSE lets it
        // go. Returning here skips HandleSheetNotify's own PSN_KILLACTIVE answer.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, CheckPin(self, page, ctx) ? FALSE : TRUE);
        return TRUE;
    case PSN_APPLY:
        // A valid page falls through to HandleSheetNotify, which sets PSNRET_NOERROR and commits
        // the context.
        if (!ctx->readOnly && !ValidateSecurePrint(self, page, ctx)) {
            // Nothing is committed: the sheet stays open.
            SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
            return TRUE;
        }
        break;
    default:
        break;
    }
    // Apply, reset, help (topic 515) and other shared codes go to the common handler; the result
    // is TRUE only when it handled the code.
    return HandleSheetNotify(page, ctx, header, 515) ? TRUE : FALSE;
}

void OpenSecurePrintPage(SecurePrintPage* self, HWND page, DriverUiContext* ctx)
{
    // The controls must be bound before ShowAll writes to them.
    InitSecurePrintPage(self, page, ctx);
    ShowAll(self, page, ctx);
}

}  // namespace

bool IsValidSecurePin(const WCHAR* pin)
{
    for (int i = 0; i < kPinChars; ++i)
        if (pin[i] < L'0' || pin[i] > L'9')
            return false;
    // Exactly five characters are read, four digits and then the terminator, so "12345" fails at
    // pin[4].
    return pin[kPinChars] == 0;
}

bool CleanSecureText(WCHAR* text, int capacity, int limit, UINT codePage)
{
    if (!text || capacity <= 0 || limit <= 0)
        return false;
    // Forcing the last slot to 0 keeps every scan below inside the buffer, even if the text
    // arrived unterminated.
    text[capacity - 1] = 0;
    bool changed = false;
    int start = 0;
    // Both the ASCII space and the ideographic space U+3000 count as leading blanks. The memmove
    // shifts the rest of the text together with its terminator.
    while (text[start] == L' ' || text[start] == 0x3000)
        ++start;
    if (start > 0) {
        memmove(text, text + start, (lstrlenW(text + start) + 1) * sizeof(WCHAR));
        changed = true;
    }
    // Forbidden characters are stripped only when IsValidName rejects the text.
    if (!IsValidName(text)) {
        StripForbiddenChars(text);
        changed = true;
    }
    int length = lstrlenW(text);
    // Example with limit 32: a 40-character text is cut to 31 characters.
    if (length > limit) {
        length = limit - 1;
        text[length] = 0;
        changed = true;
    }
    // Characters then go from the end while the code-page byte count exceeds limit. Example: with
    // limit 32 and 20 two-byte characters (40 bytes), four go, leaving 16 characters in 32 bytes.
    while (length > 0 && WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr) > limit) {
        text[--length] = 0;
        changed = true;
    }
    return changed;
}

bool ValidateSecurePrint(SecurePrintPage* self, HWND page, DriverUiContext* ctx)
{
    if (ctx->readOnly || Private(ctx).SecurePrintOn == 0)
        return true;
    // The PIN test is repeated so that Apply is refused on a bad PIN even when the page was never
    // left.
    if (!CheckPin(self, page, ctx))
        return false;
    PrivateDevmode& priv = Private(ctx);
    WCHAR text[kControlTextChars];
    // The fields take the edits' texts so the DEVMODE holds what is shown, within the same limits
    // as typing.
    self->pinEdit.GetText(text);
    if (lstrcmpW(text, priv.SecurePrintPassword) != 0)
        lstrcpynW(priv.SecurePrintPassword, text, kPinChars + 1);
    self->userEdit.GetText(text);
    lstrcpynW(priv.SecureUserName, text, kUserNameLimit + 1);
    self->jobEdit.GetText(text);
    lstrcpynW(priv.SecureJobName, text, kJobNameLimit + 1);
    // If either name is missing, job data is turned off with a message, yet Apply still goes ahead
    // with true.
    if (priv.SecureJobInfoOn == 1 && (!priv.SecureUserName[0] || !priv.SecureJobName[0])) {
        ShowPageMessage(page, ctx, kJobDataMessage);
        priv.SecureJobInfoOn = 0;
        ShowSecureJob(self, ctx);
    }
    return true;
}

INT_PTR CALLBACK SecurePrintPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Built once; the page protocol routes initialisation, commands, notifications and help topics
    // to the functions above.
    static const PageProtocol<SecurePrintPage> protocol = {
        .init = OpenSecurePrintPage,
        .command = Command,
        .notify = OnNotify,
        .helpTopics = kHelpTopics,
    };
    return PageProcedure(protocol, page, message, wParam, lParam);
}
