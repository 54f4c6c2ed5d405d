/*
 * Runs the device settings property page: the driver's name and version, a link to the maker's
 * support page, font substitution, and the printer's sleep time, silent printing and automatic
 * shutdown. Only a USB printer that is local, for a user who is an administrator, gets the device
 * controls; Init reads the device once when it answers and is idle, and otherwise shows the
 * defaults. The choices meet in DeviceSettingsPage (values, the shown values and the flags that
 * say which choices the user made) and in ctx->SilentPrintChoice. On PSN_APPLY,
 * ApplyDeviceSettings sends what changed, stores the sleep time and silent printing as printer
 * data once the device takes them, and keeps the sheet open when a choice the user made was not
 * taken. A timer marks the page as changed again after a busy message.
 */
#include "DeviceSettingsPage.h"

#include "DeviceSettings.h"
#include "FontSubstitutionDialog.h"
#include "PageMessages.h"
#include "PageStrings.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "QoStrSafe.h"

#include <prsht.h>
#include <shellapi.h>
#include <winspool.h>

#include <cstdlib>
#include <vector>

namespace {

enum : int {
    kDriverNameLabel = IDC_DEVICE_DRIVER_NAME_LABEL,
    kDriverName = IDC_DEVICE_DRIVER_NAME,
    kVersionLabel = IDC_DEVICE_VERSION_LABEL,
    kVersion = IDC_DEVICE_VERSION,
    kWebButton = IDC_DEVICE_WEB_BUTTON,
    kSleepLabel = IDC_DEVICE_SLEEP_LABEL,
    kSleepCombo = IDC_DEVICE_SLEEP_COMBO,
    kSilentCheck = IDC_DEVICE_SILENT_CHECK,
    kFontButton = IDC_DEVICE_FONT_BUTTON,
    kDeviceGroup = IDC_DEVICE_DRIVER_GROUP,
    kShutdownGroup = IDC_DEVICE_SHUTDOWN_GROUP,
    kShutdownTimeLabel = IDC_DEVICE_SHUTDOWN_TIME_LABEL,
    kShutdownConditionLabel = IDC_DEVICE_SHUTDOWN_CONDITION_LABEL,
    kShutdownTimeCombo = IDC_DEVICE_SHUTDOWN_TIME_COMBO,
    kShutdownConditionCombo = IDC_DEVICE_SHUTDOWN_CONDITION_COMBO,
};

// The one-shot timer after which the page is marked as changed again; OtherMessage handles it.
constexpr UINT_PTR kRemarkTimer = 1;
constexpr UINT kBusyMessage = IDS_PRINTER_BUSY;
constexpr UINT kBusyCaption = IDS_PROFILES_CAPTION;

const ComboRow kSleepTimeRows[] = {
    {IDS_MINUTES_1, 1}, {IDS_MINUTES_5, 5}, {IDS_MINUTES_15, 15}, {IDS_MINUTES_30, 30}, {IDS_MINUTES_60, 60},
};
const ComboRow kShutdownTimeRows[] = {
    {IDS_HOURS_2, 2}, {IDS_HOURS_4, 4}, {IDS_HOURS_8, 8}, {IDS_SHUTDOWN_NEVER, 255},
};
const ComboRow kShutdownConditionRows[] = {
    {IDS_SHUTDOWN_ALWAYS, 0}, {IDS_SHUTDOWN_IDLE, 1},
};

const CaptionRow kCaptions[] = {
    {kDriverNameLabel, IDS_DRIVER_NAME_LABEL}, {kVersionLabel, IDS_DRIVER_VERSION_LABEL},
    {kWebButton, IDS_SUPPORT_WEB_SITE}, {kSleepLabel, IDS_SLEEP_TIME_LABEL}, {kSilentCheck, IDS_SILENT_PRINTING},
    {kFontButton, IDS_FONT_SUBSTITUTION}, {kDeviceGroup, IDS_DRIVER_INFORMATION},
    {kShutdownGroup, IDS_AUTOMATIC_SHUTDOWN}, {kShutdownTimeLabel, IDS_SHUT_DOWN_AFTER_LABEL},
    {kShutdownConditionLabel, IDS_CONDITION_LABEL},
};

const HelpTopic kHelpTopics[] = {
    {kSleepCombo, 1171}, {kSleepLabel, 1171}, {kDeviceGroup, 1170}, {kWebButton, 1170},
    {IDC_DEVICE_HELP_OTHER, 1170}, {kFontButton, 1200}, {kSilentCheck, 1179},
};

const int kShutdownControls[] = {kShutdownGroup, kShutdownTimeLabel, kShutdownConditionLabel, kShutdownTimeCombo,
                                  kShutdownConditionCombo};

const char kShutdownTimeQuery[] = "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_TIME -->";
const char kShutdownConditionQuery[] = "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_CONDITION -->";
const char kShutdownEnabledQuery[] = "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_ENABLED -->";

const WCHAR kDefaultMakerAddress[] = L"https://www.quorel.com/support/";

// The device could not be reached: the message, and the page marked as changed again shortly after, so that
// the user can apply once the device is ready.
void ShowBusy(HWND page, DriverUiContext* ctx, bool remark)
{
    ShowMessageById(page, ctx, kBusyMessage, kBusyCaption, MB_OK);
    // The timer fires after 25 milliseconds.
    if (remark)
        SetTimer(page, kRemarkTimer, 25, nullptr);
}

// The printer's port is served by the USB port monitor.
bool IsUsbPort(HANDLE printer)
{
    WCHAR port[MAX_PATH], driver[MAX_PATH], monitor[MAX_PATH];
    return GetPortAndDriverName(printer, port, driver) && GetPortMonitorName(port, monitor) &&
           lstrcmpW(monitor, L"Dynamic Print Monitor") == 0;
}

// Printer data "SleepTime" and "SilentPrint": decimal text.
int ReadStoredValue(HANDLE printer, const WCHAR* name, int absent)
{
    WCHAR text[32] = {};
    DWORD type = 0, needed = 0;
    // The size passed leaves the last WCHAR of the zeroed buffer free, so the text stays
    // terminated.
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(text), sizeof text - sizeof(WCHAR),
                        &needed) != ERROR_SUCCESS ||
        type != REG_SZ)
        return absent;
    char narrow[32] = {};
    // The text is narrowed character by character, with anything outside ASCII written as '?', so
    // that strtol can read it.
    for (int i = 0; i < 31 && text[i]; ++i)
        narrow[i] = text[i] < 128 ? static_cast<char>(text[i]) : '?';
    char* end = nullptr;
    const long value = std::strtol(narrow, &end, 10);
    // Text that does not begin with a number gives absent; "15" gives 15.
    return end == narrow ? absent : static_cast<int>(value);
}

void StoreValue(HANDLE printer, const WCHAR* name, int value)
{
    WCHAR text[16];
    wsprintfW(text, L"%d", value);
    // The size counts the terminating zero.
    SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_SZ, reinterpret_cast<BYTE*>(text),
                    (lstrlenW(text) + 1) * sizeof(WCHAR));
}

void HideShutdownControls(HWND page)
{
    for (int id : kShutdownControls)
        ShowControl(page, id, false);
    // Both shutdown combos are disabled as well as hidden.
    EnableControl(page, kShutdownTimeCombo, false);
    EnableControl(page, kShutdownConditionCombo, false);
}

void InitDeviceSettingsPage(DeviceSettingsPage* self, HWND page, DriverUiContext* ctx)
{
    self->page = page;
    // values holds the sleep time (divided by 60 for the minutes combo), silent printing, the
    // shutdown switch, the shutdown time and the shutdown condition; the first default, 60,
    // selects the 1 minute row.
    const int defaults[5] = {60, 0, 0, 4, 0};
    for (int i = 0; i < 5; ++i)
        self->values[i] = defaults[i];
    self->shutdownChanged[0] = self->shutdownChanged[1] = false;
    self->sleepChosen = self->silentChosen = false;
    self->deviceRead = false;

    WCHAR title[260];
    LoadPageString(ctx, IDS_DEVICE_SETTINGS_TITLE, title, 260);
    SetWindowTextW(page, title);
    SetControlCaptions(page, ctx, kCaptions, sizeof kCaptions / sizeof kCaptions[0]);
    SetDlgItemTextW(page, kDriverName, ctx->driverName);
    WCHAR version[128];
    GetDriverVersionFromInf(version, ctx->driverName);
    SetDlgItemTextW(page, kVersion, version);

    // Without this access the device controls are hidden and Init returns, leaving the defaults
    // and deviceRead false.
    self->deviceAccess = IsUsbPort(ctx->hPrinter) && IsLocalPrinter(ctx->hPrinter) && IsUserAdmin();
    if (!self->deviceAccess) {
        ShowControl(page, kSleepLabel, false);
        EnableControl(page, kSleepCombo, false);
        ShowControl(page, kSleepCombo, false);
        EnableControl(page, kSilentCheck, false);
        ShowControl(page, kSilentCheck, false);
        HideShutdownControls(page);
        return;
    }
    const int ready = ProbeUsbReady(page);
    // Only a device that answered and has no job to print is asked; otherwise the page shows the defaults (and
    // the apply sends only what the user chooses).
    self->deviceRead = ready == 1 && IsPrinterIdle(ctx->hPrinter) && QueryDeviceSettings(ctx->hPrinter, self->values);
    // The sleep and shutdown combos select the rows whose data match the values, falling back to
    // the first row when none matches.
    FillComboFromTable(page, ctx, kSleepCombo, kSleepTimeRows, 0);
    SelectComboByData(page, kSleepCombo, self->values[0] / 60);
    CheckDlgButton(page, kSilentCheck, self->values[1] != 0 ? BST_CHECKED : BST_UNCHECKED);
    // SilentPrintChoice starts from the value read, or the default, and the check box keeps it up
    // to date.
    ctx->SilentPrintChoice = self->values[1] != 0 ? 1 : 0;
    // What the page showed first is kept, so that apply can tell whether the user's choice differs
    // from it.
    self->shownSleep = GetComboData(page, kSleepCombo);
    self->shownSilent = ctx->SilentPrintChoice;
    FillComboFromTable(page, ctx, kShutdownTimeCombo, kShutdownTimeRows, 0);
    SelectComboByData(page, kShutdownTimeCombo, self->values[3]);
    FillComboFromTable(page, ctx, kShutdownConditionCombo, kShutdownConditionRows, 0);
    SelectComboByData(page, kShutdownConditionCombo, self->values[4]);
    // A device that answered with its shutdown switch at zero gets no shutdown controls.
    if (self->values[2] == 0 && ready == 1)
        HideShutdownControls(page);
}

int ShutdownRow(int control) { return control == kShutdownTimeCombo ? 0 : 1; }

// A shutdown choice: a query (after the user chose) tells whether the choice differs from the device's value;
// a set sends it. Returns the exchange's result, 0 when nothing was sent.
BOOL DeviceSettingChoice(DeviceSettingsPage* self, HWND page, DriverUiContext* ctx, bool set, int ready, int control,
                         BYTE command, const char* key)
{
    const int chosen = GetComboData(page, control);
    // A query starts from 0 and has the device's value written into d; a set sends the chosen
    // value.
    int d = set ? chosen : 0;
    BOOL result = FALSE;
    // Only a device that answered is asked; a busy device gets the message only when a value was
    // to be sent.
    if (ready == 1)
        result = SetDeviceSetting(ctx->hPrinter, &d, set ? TRUE : FALSE, command, key);
    else if (ready == 0 && set)
        ShowBusy(page, ctx, true);
    if (set) {
        // Only a choice the device took is no longer pending.
        self->shutdownChanged[ShutdownRow(control)] = !result;
        return result;
    }
    // After a query, the page is marked as changed, and the choice as pending, only when it
    // differs from the device's value; a device that was not asked leaves d at 0.
    SendPageChanged(page, d != chosen);
    self->shutdownChanged[ShutdownRow(control)] = d != chosen;
    return result;
}

void OnSleepTimeChanged(DeviceSettingsPage* self, HWND page, DriverUiContext* ctx)
{
    self->sleepChosen = true;
    const int ready = ProbeUsbReady(page);
    // The device's sleep time is read only when it answered and is idle.
    const bool idle = IsPrinterIdle(ctx->hPrinter) != FALSE;
    int current = 0;
    if (ready == 1 && idle) {
        if (!SetQueryDeviceSetting(ctx->hPrinter, &current, FALSE, ACL_CMD_READ_SLEEP))
            current = 0;
    } else if (ready != -1) {
        ShowBusy(page, ctx, false);
    }
    // When the device was not read the comparison is made against 0.
    SendPageChanged(page, current != GetComboData(page, kSleepCombo));
}

// The outcome of writing one value to the device.
enum class Write { NotNeeded, Done, Failed };

// Sends a value to the device and stores it as printer data once the device took it. A busy device or one
// that does not answer gets nothing, and nothing is stored.
Write ApplyDeviceValue(HWND page, DriverUiContext* ctx, int ready, bool idle, int value, BYTE command,
                       const WCHAR* name)
{
    // A network port needs no write, and nothing is stored.
    if (IsNetworkPort(page))
        return Write::NotNeeded;
    if (ready != 1 || !idle)
        return Write::Failed;
    if (!SetQueryDeviceSetting(ctx->hPrinter, &value, TRUE, command))
        return Write::Failed;
    // The value is stored as printer data only after the device took it.
    StoreValue(ctx->hPrinter, name, value);
    return Write::Done;
}

Write ApplySleepTime(HWND page, DriverUiContext* ctx, int ready, bool idle)
{
    const int minutes = GetComboData(page, kSleepCombo);
    // No selection gives CB_ERR and no page gives -2, so neither is sent.
    if (minutes <= 0)
        return Write::NotNeeded;
    return ApplyDeviceValue(page, ctx, ready, idle, minutes, ACL_CMD_SET_SLEEP, L"SleepTime");
}

Write ApplySilentPrint(HWND page, DriverUiContext* ctx, int ready, bool idle)
{
    // The value sent is the silent printing choice kept in ctx, which the check box updates.
    return ApplyDeviceValue(page, ctx, ready, idle, ctx->SilentPrintChoice ? 1 : 0, ACL_CMD_SET_QUIET, L"SilentPrint");
}

// Sends the shutdown choices the user changed; false when one of them could not be sent.
bool ApplyShutdown(DeviceSettingsPage* self, HWND page, DriverUiContext* ctx, int ready, bool idle)
{
    // With no shutdown choice pending nothing is sent and apply is not held up.
    if (!self->shutdownChanged[0] && !self->shutdownChanged[1])
        return true;
    if (ready != 1 || !idle)
        return false;
    int enabled = 0;
    // The device's shutdown switch is asked first; a device with it off gets nothing, and its
    // pending choices stay as they are.
    if (!SetDeviceSetting(ctx->hPrinter, &enabled, FALSE, ACL_CMD_QUERY_SSI, kShutdownEnabledQuery))
        return false;
    if (enabled == 0)
        return true;
    bool ok = true;
    // The condition is sent only after the time was taken, and each set clears its own pending
    // flag only when the device took it.
    if (self->shutdownChanged[0])
        ok = DeviceSettingChoice(self, page, ctx, true, ready, kShutdownTimeCombo, ACL_CMD_SET_NAMED,
                                 "OID_PLATFORM_AUTO_SHUTDOWN_TIME") != FALSE;
    if (ok && self->shutdownChanged[1])
        ok = DeviceSettingChoice(self, page, ctx, true, ready, kShutdownConditionCombo, ACL_CMD_SET_NAMED,
                                 "OID_PLATFORM_AUTO_SHUTDOWN_CONDITION") != FALSE;
    return ok;
}

// Apply: only a page that may talk to the device sends anything. The sleep time and silent printing are sent
// when the choice differs from what the page showed of the device or from what this computer stored last time.
// A value the user changed in this sheet that the device did not take keeps the sheet open with the message;
// anything else never blocks OK.
LONG ApplyDeviceSettings(DeviceSettingsPage* self, HWND page, DriverUiContext* ctx)
{
    // A page that may not talk to the device sends nothing.
    if (!self->deviceAccess)
        return PSNRET_NOERROR;
    const int ready = ProbeUsbReady(page);
    const bool idle = IsPrinterIdle(ctx->hPrinter) != FALSE;
    // A missing stored sleep time reads as -1, which differs from any row's data, so the first
    // apply sends it; a missing silent value reads as 0.
    const int storedSleep = ReadStoredValue(ctx->hPrinter, L"SleepTime", -1);
    const int storedSilent = ReadStoredValue(ctx->hPrinter, L"SilentPrint", 0);
    const int sleepChoice = GetComboData(page, kSleepCombo);
    const int silentChoice = IsDlgButtonChecked(page, kSilentCheck) == BST_CHECKED ? 1 : 0;
    // A page that could not read the device shows the defaults: only what the user chose goes to the device.
    const bool sendSleep = self->deviceRead || self->sleepChosen;
    const bool sendSilent = self->deviceRead || self->silentChosen;
    bool failed = false;
    // Nothing is sent while both choices match what the page showed and what this computer stored.
    if (storedSleep != sleepChoice || self->shownSleep != sleepChoice || storedSilent != silentChoice ||
        self->shownSilent != silentChoice) {
        const Write sleep = sendSleep ? ApplySleepTime(page, ctx, ready, idle) : Write::NotNeeded;
        // A failure counts only for a value the user chose in this sheet.
        failed = sleep == Write::Failed && self->sleepChosen;
        if (sleep == Write::Done)
            self->shownSleep = sleepChoice;
        // Silent printing is tried only when the sleep time did not fail.
        if (!failed) {
            const Write quiet = sendSilent ? ApplySilentPrint(page, ctx, ready, idle) : Write::NotNeeded;
            failed = quiet == Write::Failed && self->silentChosen;
            if (quiet == Write::Done)
                self->shownSilent = ctx->SilentPrintChoice ? 1 : 0;
        }
    }
    // The shutdown choices are sent only when nothing failed before.
    if (!failed)
        failed = !ApplyShutdown(self, page, ctx, ready, idle);
    if (failed) {
        ShowBusy(page, ctx, true);
        // PSNRET_INVALID_NOCHANGEPAGE keeps the sheet open on this page, after the busy message
        // and the timer that marks it as changed again.
        return PSNRET_INVALID_NOCHANGEPAGE;
    }
    return PSNRET_NOERROR;
}

void OpenMakerPage(DriverUiContext* ctx, HWND page)
{
    WCHAR address[kMakerAddressChars];
    GetMakerAddress(ctx->driverName, address);
    // The address is converted to the ANSI code page for ShellExecuteA; the buffer has two bytes
    // for each character, and a failed conversion opens nothing.
    char narrow[kMakerAddressChars * 2];
    if (!WideCharToMultiByte(CP_ACP, 0, address, -1, narrow, sizeof narrow, nullptr, nullptr))
        return;
    ShellExecuteA(page, "open", narrow, nullptr, nullptr, SW_SHOWNORMAL);
}

bool Command(DeviceSettingsPage* self, HWND page, DriverUiContext* ctx, int id, int code)
{
    switch (id) {
    case kWebButton:
        if (code == BN_CLICKED)
            OpenMakerPage(ctx, page);
        return true;
    case kSleepCombo:
        if (code == CBN_SELCHANGE && self->deviceAccess)
            OnSleepTimeChanged(self, page, ctx);
        return true;
    case kShutdownTimeCombo:
    case kShutdownConditionCombo:
        // A shutdown choice is compared with the device's value only while the printer is idle.
        if (code == CBN_SELCHANGE && self->deviceAccess && IsPrinterIdle(ctx->hPrinter))
            DeviceSettingChoice(self, page, ctx, false, ProbeUsbReady(page), id, ACL_CMD_QUERY_SSI,
                                id == kShutdownTimeCombo ? kShutdownTimeQuery : kShutdownConditionQuery);
        return true;
    case kFontButton:
        // The page is marked as changed only when the font substitution dialog returns a positive
        // result.
        if (code == BN_CLICKED && ctx->resourceLibrary &&
            DialogBoxParamW(ctx->resourceLibrary, MAKEINTRESOURCEW(IDD_FONT_SUBSTITUTION), page, FontSubstitutionDlgProc,
                            reinterpret_cast<LPARAM>(ctx)) > 0)
            SendPageChanged(page);
        return true;
    case kSilentCheck:
        if (code == BN_CLICKED && self->deviceAccess) {
            self->silentChosen = true;
            const int32_t choice = IsDlgButtonChecked(page, kSilentCheck) == BST_CHECKED ? 1 : 0;
            // The page is marked as changed only when the new state differs from the kept choice;
            // the kept choice is updated either way.
            const bool changed = choice != ctx->SilentPrintChoice;
            ctx->SilentPrintChoice = choice;
            SendPageChanged(page, changed);
        }
        return true;
    default:
        return false;
    }
}

INT_PTR OnNotify(DeviceSettingsPage* self, HWND page, DriverUiContext* ctx, NMHDR* header)
{
    switch (header->code) {
    case PSN_APPLY:
        SetWindowLongPtrW(page, DWLP_MSGRESULT, ApplyDeviceSettings(self, page, ctx));
        return TRUE;
    case PSN_SETACTIVE:
        // A result of 0 lets the page become active.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
    default:
        // Every other notification goes to HandleSheetNotify.
        return HandleSheetNotify(page, ctx, header, 511) ? TRUE : FALSE;
    }
}

INT_PTR OtherMessage(DeviceSettingsPage*, HWND page, DriverUiContext*, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kRemarkTimer) {
            // The timer is killed before the page is marked as changed, so it fires only once.
            KillTimer(page, kRemarkTimer);
            SendPageChanged(page);
        }
        return TRUE;
    case WM_MOUSEMOVE:
        // The arrow cursor is set on each mouse move, and FALSE leaves the message to the default
        // handling.
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

int SelectComboByData(HWND page, int control, int value)
{
    HWND combo = GetDlgItem(page, control);
    const int index = combo ? FindComboItemByData(combo, value) : -1;
    // A value that no item holds selects the first item, and -1 is returned.
    SendDlgItemMessageW(page, control, CB_SETCURSEL, index >= 0 ? index : 0, 0);
    return index >= 0 ? index : -1;
}

int GetComboData(HWND page, int control)
{
    // No page gives -2 and no selection gives CB_ERR, both below any data the tables give.
    if (!page)
        return -2;
    const LRESULT index = SendDlgItemMessageW(page, control, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return CB_ERR;
    return static_cast<int>(SendDlgItemMessageW(page, control, CB_GETITEMDATA, index, 0));
}

void GetMakerAddress(const WCHAR* driverName, WCHAR* address)
{
    // The built-in address is copied first and stays whenever the driver has no usable stored
    // address.
    lstrcpynW(address, kDefaultMakerAddress, kMakerAddressChars);
    WCHAR keyName[300];
    if (!driverName || FAILED(StringCchPrintfW(keyName, 300, L"Software\\%s", driverName)))
        return;
    WCHAR value[kMakerAddressChars] = {};
    // The size leaves the last WCHAR of the zeroed buffer free, so the value read stays
    // terminated.
    DWORD size = sizeof value - sizeof(WCHAR), type = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, keyName, L"SupportAddress", RRF_RT_REG_SZ, &type, value, &size) != ERROR_SUCCESS)
        return;
    // Only a web address is opened: any other text would run as a program or open a file.
    const bool web = CompareStringOrdinal(value, 7, L"http://", 7, TRUE) == CSTR_EQUAL ||
                     CompareStringOrdinal(value, 8, L"https://", 8, TRUE) == CSTR_EQUAL;
    bool plain = true;
    // Any blank, control character or double quote rejects the stored address.
    for (const WCHAR* p = value; *p && plain; ++p)
        plain = *p > L' ' && *p != L'"';
    if (web && plain)
        lstrcpynW(address, value, kMakerAddressChars);
    else
        DebugPrintf("GetMakerAddress: the stored address is not a web address; the built-in one is used\n");
}

INT_PTR CALLBACK DeviceSettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The protocol table is built once; PageProcedure sends each message to the handler the table
    // gives.
    static const PageProtocol<DeviceSettingsPage> protocol = {
        .init = InitDeviceSettingsPage,
        .command = Command,
        .notify = OnNotify,
        .helpTopics = kHelpTopics,
        .other = OtherMessage,
    };
    return PageProcedure(protocol, page, message, wParam, lParam);
}
