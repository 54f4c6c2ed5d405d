/*
 * Runs the dialog that creates or edits a bitmap-file watermark record. InitDialog binds the name
 * and path edits and loads either the current watermark (edit) or built-in record 4 (new). Command
 * reacts to name typing, Browse, Lighten and Centre by updating the record and redrawing the
 * preview. Save checks the name against the built-in and stored records and the path against the
 * file on disk, then stores the record and makes it current. ImageWatermarkDialogProc hands these
 * callbacks to the shared WatermarkDialogProcedure.
 */
#include "ImageWatermarkDialog.h"

#include "EditText.h"
#include "PageMessages.h"
#include "PageStrings.h"
#include "Pcl6PictureRes.h"
#include "Pcl6UiRes.h"
#include "SettingsStore.h"
#include "SystemQueries.h"
#include "WatermarkPage.h"
#include "WatermarkPreview.h"

#include <algorithm>

namespace {

enum : int {
    kName = IDC_BMPWM_NAME,
    kPath = IDC_BMPWM_PATH,
    kBrowse = IDC_BMPWM_BROWSE,
    kLighten = IDC_BMPWM_LIGHTEN,
    kCentre = IDC_BMPWM_CENTRE,
};

const CaptionRow kCaptions[] = {
    {IDC_BMPWM_NAME_LABEL, IDS_WM_NAME_LABEL}, {IDC_BMPWM_PATH_LABEL, IDS_BITMAP_FILE_LABEL}, {kBrowse, IDS_BROWSE},
    {kLighten, IDS_LIGHTEN_BITMAP}, {IDOK, IDS_OK}, {IDCANCEL, IDS_CANCEL}, {IDC_DIALOG_HELP, IDS_HELP},
};
const HelpTopic kEditHelp[] = {
    {kName, 5006}, {kPath, 5007}, {kBrowse, 5007}, {kLighten, 5008},
};
const HelpTopic kNewHelp[] = {
    {kName, 1195}, {kPath, 1196}, {kBrowse, 1196}, {kLighten, 1197},
};



// Read-only open that lets other processes keep reading and writing the file.
HANDLE OpenShared(const WCHAR* path)
{
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void InitDialog(ImageWatermarkDialog* self, HWND dialog, DriverUiContext* ctx, bool edit)
{
    self->dialog = dialog;
    self->ctx = ctx;
    self->isNew = !edit;
    self->path.Bind(dialog, kPath);
    self->name.Bind(dialog, kName);
    // The path edit is disabled, so only Browse changes its text.
    self->path.Enable(FALSE);
    SetControlCaptions(dialog, ctx, kCaptions, sizeof kCaptions / sizeof kCaptions[0]);

    self->previewId = ShowWatermarkPreviewControl(dialog, ctx);

    self->record = edit ? CurrentWatermark(ctx) : BuiltinWatermark(4);
    // Empty for a new record, otherwise the name the record had when the dialog opened.
    lstrcpynW(self->editedName, edit ? self->record.name : L"", 33);
    // Typing is limited to 16 characters, although the record's name holds up to 31.
    SendDlgItemMessageW(dialog, kName, EM_LIMITTEXT, 16, 0);
    SetDlgItemTextW(dialog, kName, self->record.name);
    // The fallback text that CheckNameTyping restores when a typed name is rejected.
    lstrcpynW(self->lastGoodName, self->record.name, 260);
    SendDlgItemMessageW(dialog, kPath, EM_LIMITTEXT, 260, 0);
    SetDlgItemTextW(dialog, kPath, self->record.bitmapPath);
    CheckDlgButton(dialog, kLighten, self->record.lighten ? BST_CHECKED : BST_UNCHECKED);
}

// The message of a check's result; for a name used by another record the user's answer (IDYES, IDNO).
int ShowImageError(ImageWatermarkDialog* self, int code)
{
    switch (code) {
    case -1:
    case -2:
        ShowMessageById(self->dialog, self->ctx, IDS_WATERMARK_NAME_TAKEN, IDS_WARNING, MB_ICONWARNING);
        return 0;
    case -5:
    case -6:
        ShowMessageById(self->dialog, self->ctx, IDS_CHOOSE_BITMAP_FILE, IDS_WARNING, MB_ICONWARNING);
        return 0;
    case -3:
        return AskYesNoById(self->dialog, self->ctx, IDS_NAME_REPLACE);
    default:
        return 0;
    }
}

// Returns false for ids it does not handle, leaving them to the shared procedure.
bool Command(ImageWatermarkDialog* self, int id, int code)
{
    switch (id) {
    case kName:
        if (code == EN_CHANGE)
            self->CheckNameTyping();
        return true;
    case kBrowse:
        if (code == BN_CLICKED)
            self->Browse();
        return true;
    case kLighten:
        if (code == BN_CLICKED) {
            self->record.lighten = IsDlgButtonChecked(self->dialog, kLighten) == BST_CHECKED ? 1 : 0;
            self->Redraw();
        }
        return true;
    case kCentre:
        if (code == BN_CLICKED) {
            // Position 5 is what the Centre button stores.
            self->record.position = 5;
            self->Redraw();
        }
        return true;
    default:
        return false;
    }
}

}  // namespace

// Returns 3 when the file cannot be opened or sized, 1 when it is empty or does not start with
// "BM", 2 when it is larger than kMaxBitmapFileBytes, and 0 otherwise.
int CheckBitmapFile(const WCHAR* file)
{
    HANDLE handle = OpenShared(file);
    if (handle == INVALID_HANDLE_VALUE)
        return 3;
    LARGE_INTEGER size = {};
    BYTE head[2] = {};
    DWORD read = 0;
    const bool sized = GetFileSizeEx(handle, &size);
    const bool signed_ = ReadFile(handle, head, 2, &read, nullptr) && read == 2 && head[0] == 'B' && head[1] == 'M';
    CloseHandle(handle);
    if (!sized)
        return 3;
    if (size.QuadPart == 0 || !signed_)
        return 1;
    return size.QuadPart > kMaxBitmapFileBytes ? 2 : 0;
}

bool IsBitmapFile(const WCHAR* file)
{
    HANDLE handle = OpenShared(file);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BYTE head[32] = {};
    DWORD read = 0;
    // Only the first two bytes are tested; a file shorter than two bytes fails.
    const bool ok = ReadFile(handle, head, sizeof head, &read, nullptr) && read >= 2 && head[0] == 'B' && head[1] == 'M';
    CloseHandle(handle);
    return ok;
}

// Returns 1 for an accepted path. It returns -5 for a bad form: a last ".BMP" that is not at the
// end, or a path not starting with a drive letter, a colon and a slash. It returns -6 when the
// file is not a bitmap.
int CheckBitmapPath(const WCHAR* typed)
{
    WCHAR trimmed[520];
    lstrcpynW(trimmed, typed, 520);
    TrimBlanks(trimmed);
    WCHAR upper[520];
    lstrcpyW(upper, trimmed);
    for (WCHAR* p = upper; *p; ++p)
        if (*p >= L'a' && *p <= L'z')
            *p = WCHAR(*p - L'a' + L'A');
    const int length = lstrlenW(upper);
    // The last ".BMP" of the path must end it (a folder may be named x.bmp.d).
    for (int i = length - 4; i >= 0; --i) {
        if (upper[i] == L'.' && upper[i + 1] == L'B' && upper[i + 2] == L'M' && upper[i + 3] == L'P') {
            if (i + 4 != length)
                return -5;
            break;
        }
    }
    if (length < 3 || upper[1] != L':' || (upper[2] != L'\\' && upper[2] != L'/'))
        return -5;
    return IsBitmapFile(trimmed) ? 1 : -6;
}

void ImageWatermarkDialog::CheckNameTyping()
{
    WCHAR typed[kControlTextChars];
    name.GetText(typed);
    TrimBlanks(typed);
    // An empty name is left in place with focus kept on it; Save rejects it later with -2.
    if (!typed[0]) {
        SetFocus(name.window);
        return;
    }
    if (IsValidName(typed)) {
        lstrcpynW(lastGoodName, typed, 260);
        return;
    }
    // Restores the last accepted name and puts the caret at its end, so typing can continue.
    SetWindowTextW(name.window, lastGoodName);
    SetFocus(name.window);
    SendMessageW(name.window, EM_SETSEL, lstrlenW(lastGoodName), lstrlenW(lastGoodName));
}

// Returns -2 for an empty name and -1 for a reserved name or the name of built-in rows 0 to 2. It
// returns -3 when another stored record already has the name, and 1 otherwise. When editing, the
// record's own stored copy is not counted as a clash.
int ImageWatermarkDialog::CheckName(const std::vector<WatermarkRecord>& stored) const
{
    WCHAR typed[kControlTextChars] = {};
    GetWindowTextW(name.window, typed, kControlTextChars);
    TrimBlanks(typed);
    if (!typed[0])
        return -2;
    if (IsReservedName(typed, ctx))
        return -1;
    // The built-in records are never replaced: the store does not seed them again.
    for (int row = 0; row < 3; ++row)
        if (!lstrcmpW(BuiltinWatermark(row).name, typed))
            return -1;
    for (const WatermarkRecord& r : stored)
        if (r.id >= 0 && r.id <= 2 && !lstrcmpW(r.name, typed))
            return -1;
    if (stored.empty())
        return 1;
    for (const WatermarkRecord& r : stored)
        if (!lstrcmpW(r.name, typed) && !(!isNew && r.id == record.id))
            return -3;
    return 1;
}

int ImageWatermarkDialog::CheckPath() const
{
    WCHAR typed[kControlTextChars];
    GetWindowTextW(path.window, typed, kControlTextChars);
    return CheckBitmapPath(typed);
}

void ImageWatermarkDialog::Browse()
{
    WCHAR chosen[kOpenFilePathChars + 1] = {};
    // The open dialog starts from the Windows directory.
    GetWindowsDirectoryW(chosen, kOpenFilePathChars + 1);
    static const WCHAR kFilter[] = L"bitmap file (*.bmp)\0*.bmp\0";
    if (!ShowOpenFileDialog(dialog, chosen, kFilter))
        return;
    // A chosen file that is missing, empty, not "BM" or too large is ignored without a message.
    if (CheckBitmapFile(chosen) != 0)
        return;
    SetWindowTextW(path.window, chosen);
    lstrcpynW(record.bitmapPath, chosen, 260);
    Redraw();
}

bool ImageWatermarkDialog::Save(INT_PTR* result)
{
    // ClosesUnsaved can finish the dialog, with *result already set, before any checks run.
    if (ClosesUnsaved(result))
        return true;
    const std::vector<WatermarkRecord> stored = LoadAllWatermarks();
    const int nameCheck = CheckName(stored);
    if (nameCheck < 0) {
        const int answer = ShowImageError(this, nameCheck);
        // A name clash with another record proceeds only when the user answers Yes; every other
        // name error returns focus to the name.
        if (!(nameCheck == -3 && answer == IDYES)) {
            SetFocus(name.window);
            return false;
        }
    }
    const int pathCheck = CheckPath();
    if (pathCheck < 0) {
        ShowImageError(this, pathCheck);
        SetFocus(path.window);
        return false;
    }
    WCHAR typed[kControlTextChars];
    WatermarkRecord work = record;
    work.type = 2;
    GetWindowTextW(path.window, typed, kControlTextChars);
    lstrcpynW(work.bitmapPath, TrimBlanks(typed), 260);
    name.GetText(typed);
    lstrcpynW(work.name, TrimBlanks(typed), 33);
    // Caps the stored name at 31 characters.
    work.name[31] = 0;
    const WatermarkRecord before = record;
    record = work;
    // A new record replaces one of its name only when the user said so.
    int saved = Store(nameCheck == -3);
    if (saved == kStoreNameTaken && ShowImageError(this, -3) == IDYES)
        saved = Store(true);
    if (saved != 1) {
        // The record goes back to its state before Save, so a later retry starts from the same
        // values. A name clash the user declined gets no further message.
        record = before;
        if (saved != kStoreNameTaken)
            ErrorById(dialog, ctx, IDS_WATERMARK_LIST_FULL);
        SetFocus(name.window);
        return false;
    }
    work = record;
    record = work;
    SetCurrentWatermark(ctx, record);
    *result = IDOK;
    return true;
}

INT_PTR CALLBACK ImageWatermarkDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const WatermarkPicture pictures[] = {
    {IDC_BMPWM_PICTURE, IDB_WATERMARK_BITMAP_FILE}, {IDC_BMPWM_LIGHT_PICTURE, IDB_WATERMARK_BITMAP_FILE_LIGHTENED},
};
    // Binds this dialog's callbacks, help topics and preview pictures to the shared watermark
    // dialog procedure, which receives every message.
    static const WatermarkDialogProtocol<ImageWatermarkDialog> protocol = {
        .init = InitDialog,
        .initResult = TRUE,
        .command = Command,
        .newHelpTopic = 4400,
        .editHelpTopic = 4200,
        .newHelp = kNewHelp,
        .editHelp = kEditHelp,
        .pictures = pictures,
    };
    return WatermarkDialogProcedure(protocol, dialog, message, wParam, lParam);
}
