#include "LayoutPage.h"

#include "PageHelpers.h"
#include "PaperTables.h"
#include "Pcl6Support.h"
#include "PreviewBitmap.h"
#include "QoWide.h"

#include <prsht.h>

namespace {

enum : int {
    kPortrait = 1125,
    kLandscape = 1240,
    kScaleEdit = 1025,
    kPagesLabel = 1043,
    kPagesCombo = 1044,
    kOrderCombo = 1046,
    kFrameLabel = 1047,
    kFrameCombo = 1393,
    kDensityCombo = 1394,
    kOrderLabel = 1409,
    kScaleLabel = 1410,
    kPercentLabel = 1411,
    kScaleRange = 1443,
    kTonerCheck = 1414,
    kRotateCheck = 1415,
    kDensityLabel = 1437,
    kScaleIcon = 1452,
    kBookletIcon = 1453,
    kBookletLabel = 1472,
    kBookletCheck = 1473,
    kPreview = 1067,
    kRestore = 1064,
};

const ComboRow kPagesRows[] = {{195, 1}, {143, 2}, {144, 4}, {167, 8}, {168, 16}, {147, 22}};
const ComboRow kOrderTwoPortrait[] = {{154, 0}, {155, 0}};   // two per sheet: the position is the order
const ComboRow kOrderTwoLandscape[] = {{410, 0}, {412, 0}};
const ComboRow kOrderRows[] = {{150, 2}, {151, 3}, {152, 4}, {153, 5}};
const ComboRow kFrameRows[] = {{4028, 0}, {4029, 1}};
const ComboRow kDensityRows[] = {{165, 0}, {415, 1}, {166, 2}};

const CaptionRow kCaptions[] = {
    {1408, 4020}, {1409, 4021}, {1043, 1204}, {1410, 4022}, {1411, 1057}, {1125, 4023}, {1240, 4024},
    {1047, 1015}, {1064, 1011}, {1414, 4057}, {1415, 4059}, {1437, 4061}, {1458, 4057}, {1472, 6006},
};

const HelpTopic kHelpTopics[] = {
    {1044, 1172}, {1393, 1172}, {1046, 1172}, {1025, 1172}, {1473, 1172}, {1240, 1165}, {1125, 1165},
    {1414, 1736}, {1415, 1702}, {1394, 1456}, {1437, 1456}, {1064, 2004},
};

// Every control that changes a setting, and their labels: disabled on a read-only sheet.
const int kEditingControls[] = {kPortrait,   kLandscape,   kPagesLabel,    kPagesCombo,  kOrderLabel,
                                kOrderCombo, kFrameLabel,  kFrameCombo,    kScaleLabel,  kScaleEdit,
                                kPercentLabel, kScaleRange, kBookletCheck, kBookletLabel, kRotateCheck,
                                kTonerCheck, kDensityLabel, kDensityCombo, kRestore,     1015};

constexpr int kPagesPerSheet[] = {1, 2, 4, 8, 16, 22};

PrivateDevmode& Private(DriverUiContext* ctx) { return *ctx->privatePart; }

void RedrawPreview(HWND page)
{
    if (HWND preview = GetDlgItem(page, kPreview))
        InvalidateRect(preview, nullptr, TRUE);
}

// What every change on this page ends with.
void SettingChanged(HWND page, DriverUiContext* ctx)
{
    MarkSettingsUntitled(ctx);
    RedrawPreview(page);
    SendPageChanged(page);
}

void SelectCombo(HWND page, int id, int index) { SendDlgItemMessageW(page, id, CB_SETCURSEL, index, 0); }

int SelectedIndex(HWND page, int id) { return static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0)); }

int PagesIndex(int multipleUp)
{
    for (int i = 0; i < 6; ++i)
        if (kPagesPerSheet[i] == multipleUp)
            return i;
    return 0;
}

void SelectOrder(HWND page, DriverUiContext* ctx)
{
    const PrivateDevmode& priv = Private(ctx);
    int index;
    if (priv.MultipleUp == 2)
        index = priv.PageOrder == 1 ? 1 : 0;   // both rows carry 0: the position is the order
    else
        index = FindComboItemByData(GetDlgItem(page, kOrderCombo), priv.PageOrder);
    SelectCombo(page, kOrderCombo, index < 0 ? 0 : index);
}

// The order list for a number of pages per sheet; a new number of pages per sheet starts its own first order.
void FillOrderList(HWND page, DriverUiContext* ctx, int multipleUp, bool newPagesPerSheet)
{
    if (multipleUp == 2) {
        const bool landscape = ctx->publicPart->dmOrientation == DMORIENT_LANDSCAPE;
        FillComboFromTable(page, ctx, kOrderCombo, 2, landscape ? kOrderTwoLandscape : kOrderTwoPortrait, 0);
    } else {
        FillComboFromTable(page, ctx, kOrderCombo, 4, kOrderRows, 0);
        if (newPagesPerSheet && (multipleUp == 4 || multipleUp == 8 || multipleUp == 16))
            Private(ctx).PageOrder = 2;
    }
    SelectOrder(page, ctx);
    ShowWindow(GetDlgItem(page, kOrderCombo), SW_SHOW);
}

void SwitchScaling(HWND page, bool enable)
{
    for (int id : {int(kScaleEdit), int(kScaleLabel), int(kScaleRange), 1027, 1024})
        EnableControl(page, id, enable);
    ShowControl(page, kScaleIcon, !enable);
    if (!enable)
        SetDlgItemTextW(page, kScaleEdit, L"100");
}

void SwitchPerSheet(HWND page, int multipleUp)
{
    EnableControl(page, kPagesLabel, true);
    EnableControl(page, kPagesCombo, true);
    const bool several = multipleUp >= 2 && multipleUp <= 20;
    for (int id : {kOrderCombo, kFrameLabel, kFrameCombo, kOrderLabel})
        EnableControl(page, id, several);
    if (several) {
        SwitchScaling(page, false);
    } else {
        SelectCombo(page, kFrameCombo, 0);
        SwitchScaling(page, multipleUp != 22);
    }
}

// Two-sided printing follows the booklet: short edge while it is on, one-sided when it is turned off.
void SetBookletTwoSided(HWND page, DriverUiContext* ctx, bool booklet)
{
    DEVMODEW& dm = *ctx->publicPart;
    const short before = dm.dmDuplex;
    if (booklet && dm.dmDuplex != DMDUP_HORIZONTAL) {
        const PaperIndexMap map;
        const int row = map.RowOf(dm.dmPaperSize);
        if (row >= 0 && PaperDuplexTable[row].shortEdge != 1) {
            ShowPaperDuplexMessage(page, ctx);
            dm.dmDuplex = DMDUP_SIMPLEX;
        } else {
            dm.dmMediaType = 1;
            if (Private(ctx).MultipleUp == 22) {
                ShowMessage5032(page, ctx);
                dm.dmDuplex = DMDUP_SIMPLEX;
            } else {
                dm.dmDuplex = DMDUP_HORIZONTAL;
            }
        }
    } else if (!booklet) {
        dm.dmDuplex = DMDUP_SIMPLEX;
    }
    if (dm.dmDuplex != before) {
        MarkSettingsUntitled(ctx);
        SendPageChanged(page);
    }
}

void Refresh(LayoutPage* self, HWND page, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    const int pagesIndex = PagesIndex(priv.MultipleUp);
    SelectCombo(page, kPagesCombo, pagesIndex);
    FillOrderList(page, ctx, priv.MultipleUp, false);
    SelectCombo(page, kFrameCombo, priv.PageBorder == 1 ? 1 : 0);
    EnableControl(page, kOrderCombo, pagesIndex > 0);
    EnableControl(page, kFrameCombo, pagesIndex > 0);

    self->scaleEdit.SetValue(priv.Scale);
    self->orientationGroup.SelectById(ctx->publicPart->dmOrientation == DMORIENT_LANDSCAPE ? kLandscape : kPortrait);
    self->rotateCheck.SetChecked(priv.Rotate180 != 0);
    self->tonerCheck.SetChecked(priv.TonerSavingMode != 0);
    SelectCombo(page, kDensityCombo, priv.Thickness >= 0 && priv.Thickness <= 2 ? priv.Thickness : 1);
    EnableControl(page, kDensityCombo, priv.TonerSavingMode == 0);
    self->bookletCheck.SetChecked(priv.SimpleBookle == 1);

    SwitchPerSheet(page, priv.MultipleUp);
    SwitchScaling(page, !(priv.Negative != 0 || priv.MultipleUp > 1));
    ctx->ActivePage = kLayoutPageNumber;
    self->SyncConflicts(ctx);
    if (priv.SimpleBookle == 1) {
        EnableControl(page, kPagesLabel, false);
        EnableControl(page, kPagesCombo, false);
        SwitchScaling(page, false);
    }
}

void InitPage(LayoutPage* self, HWND page, DriverUiContext* ctx)
{
    WCHAR title[260];
    LoadPageString(ctx, 126, title, 260);
    SetWindowTextW(page, title);
    SetControlCaptions(page, ctx, kCaptions, sizeof kCaptions / sizeof kCaptions[0]);
    self->page = page;
    ListenToSheet(ctx, self);
    self->scaleEdit.Bind(page, kScaleEdit);
    self->scaleEdit.SetLimits(24.99999f, 400.0f, 0, 3);
    self->nupCombo.Bind(page, kPagesCombo);
    self->orderCombo.Bind(page, kOrderCombo);
    self->borderCombo.Bind(page, kFrameCombo);
    self->landscape.Bind(page, kLandscape);
    self->portrait.Bind(page, kPortrait);
    self->orientationGroup.members.clear();
    self->orientationGroup.Add(&self->landscape);
    self->orientationGroup.Add(&self->portrait);
    self->orientationGroup.SelectById(kPortrait);
    self->rotateCheck.Bind(page, kRotateCheck);
    self->thicknessCombo.Bind(page, kDensityCombo);
    self->tonerCheck.Bind(page, kTonerCheck);
    self->bookletCheck.Bind(page, kBookletCheck);

    PrivateDevmode& priv = Private(ctx);
    FillComboFromTable(page, ctx, kPagesCombo, 6, kPagesRows, PagesIndex(priv.MultipleUp));
    FillOrderList(page, ctx, priv.MultipleUp, false);
    FillComboFromTable(page, ctx, kFrameCombo, 2, kFrameRows, priv.PageBorder == 1 ? 1 : 0);
    FillComboFromTable(page, ctx, kDensityCombo, 3, kDensityRows,
                       priv.Thickness >= 0 && priv.Thickness <= 2 ? priv.Thickness : 1);
    self->scaleEdit.SetValue(priv.Scale);
    self->orientationGroup.SelectById(ctx->publicPart->dmOrientation == DMORIENT_LANDSCAPE ? kLandscape : kPortrait);
    CreateInfoIcon(page, ctx, kScaleIcon);
    self->scaleTip = CreateTooltip(page, ctx, kScaleIcon);
    SwitchScaling(page, !(priv.Negative != 0 || priv.MultipleUp > 1));
    CreateInfoIcon(page, ctx, kBookletIcon);
    self->bookletTip = CreateTooltip(page, ctx, kBookletIcon);
}

void PagesPerSheetChosen(LayoutPage* self, HWND page, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    const int index = SelectedIndex(page, kPagesCombo);
    if (index < 0 || index >= 6)
        return;
    const int value = kPagesPerSheet[index];
    const int current = priv.MultipleUp;
    auto refuse = [&] { SelectCombo(page, kPagesCombo, PagesIndex(current)); };
    if (value == 22) {
        const short duplex = ctx->publicPart->dmDuplex;
        if (duplex == 2 || duplex == 3 || duplex == 5 || priv.Duplex == 5) {
            ShowMessage5032(page, ctx);
            priv.MultipleUp = 1;
            SelectCombo(page, kPagesCombo, 0);
            priv.PageBorder = 0;
            priv.PageOrder = 0;
            FillOrderList(page, ctx, 1, true);
            SwitchPerSheet(page, 1);
            SelectCombo(page, kOrderCombo, 0);
            SelectCombo(page, kFrameCombo, priv.PageBorder);
            self->SyncConflicts(ctx);
            SettingChanged(page, ctx);
            return;
        }
        if (priv.WatermarkData.id > 0) {
            ShowMessage2067or2068(page, ctx, 1);
            refuse();
            return;
        }
    }
    if (priv.Scale != 100 && value != 1) {
        ShowMessageById(page, ctx, value == 22 ? 5045 : 5044, 5004, MB_ICONWARNING);
        refuse();
        return;
    }
    if (value != current) {
        priv.MultipleUp = static_cast<int16_t>(value);
        if (value == 1 || value == 22) {
            priv.PageBorder = 0;
            SelectCombo(page, kFrameCombo, 0);
        }
        priv.PageOrder = 0;
        FillOrderList(page, ctx, value, true);
        SwitchPerSheet(page, value);
    }
    self->SyncConflicts(ctx);
    SettingChanged(page, ctx);
}

void OrientationChosen(LayoutPage* self, HWND page, DriverUiContext* ctx, int id)
{
    const int16_t wanted = id == kLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    int16_t orientation = DMORIENT_PORTRAIT;
    GetDevmodeField(ctx, DM_ORIENTATION, &orientation);
    self->orientationGroup.SelectById(id);
    if (orientation == wanted)
        return;
    SetDevmodeField(ctx, DM_ORIENTATION, &wanted);
    if (Private(ctx).MultipleUp == 2) {
        Private(ctx).PageOrder = 0;
        FillOrderList(page, ctx, 2, true);
    }
    for (int redraw : {kOrderCombo, kPreview, kPagesCombo})
        InvalidateRect(GetDlgItem(page, redraw), nullptr, TRUE);
    SettingChanged(page, ctx);
}

void ScaleTyped(LayoutPage* self, HWND page, DriverUiContext* ctx, bool leaving)
{
    PrivateDevmode& priv = Private(ctx);
    int value = 0;
    if (!leaving) {
        if (self->scaleEdit.CheckTyping() != 1 || self->scaleEdit.GetValue(&value) != 1)
            return;
        if (value < 25 || value > 400 || value == priv.Scale)
            return;
        priv.Scale = static_cast<int16_t>(value);
        RedrawPreview(page);
        SendPageChanged(page);
        return;
    }
    if (self->scaleEdit.GetValue(&value) != 1)
        value = 0;
    value = value < 25 ? 25 : value > 400 ? 400 : value;
    if (value != priv.Scale) {
        priv.Scale = static_cast<int16_t>(value);
        SettingChanged(page, ctx);
    }
    self->scaleEdit.SetValue(value);
    self->SyncConflicts(ctx);
}

void BookletClicked(HWND page, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    priv.SimpleBookle = priv.SimpleBookle ? 0 : 1;
    const bool booklet = IsDlgButtonChecked(page, kBookletCheck) == BST_CHECKED;
    SetBookletTwoSided(page, ctx, booklet);
    EnableControl(page, kPagesCombo, !booklet);
    EnableControl(page, kPagesLabel, !booklet);
    SwitchScaling(page, !booklet && priv.MultipleUp <= 1 && priv.Negative == 0);
    RedrawPreview(page);
}

void TonerClicked(HWND page, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    priv.TonerSavingMode = priv.TonerSavingMode ? 0 : 1;
    priv.Thickness = priv.TonerSavingMode ? 0 : 1;
    EnableControl(page, kDensityCombo, priv.TonerSavingMode == 0);
    SelectCombo(page, kDensityCombo, priv.Thickness);
    RedrawPreview(page);
    SendPageChanged(page);
}

void Restore(LayoutPage* self, HWND page, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    SelectCombo(page, kPagesCombo, 0);
    priv.MultipleUp = 1;
    priv.PageOrder = 0;
    priv.PageBorder = 0;
    FillOrderList(page, ctx, 1, true);
    SelectCombo(page, kFrameCombo, 0);
    self->orientationGroup.SelectById(kPortrait);
    ctx->publicPart->dmOrientation = DMORIENT_PORTRAIT;
    priv.Scale = 100;
    self->scaleEdit.SetValue(100);
    priv.Rotate180 = 0;
    self->rotateCheck.SetChecked(false);
    priv.Thickness = 1;
    priv.TonerSavingMode = 0;
    self->tonerCheck.SetChecked(false);
    EnableControl(page, kDensityCombo, true);
    SelectCombo(page, kDensityCombo, 1);
    priv.SimpleBookle = 0;
    self->bookletCheck.SetChecked(false);
    SwitchPerSheet(page, 1);
    SwitchScaling(page, priv.Negative == 0);
    self->SyncConflicts(ctx);
    SettingChanged(page, ctx);
    SetFocus(GetDlgItem(page, kRestore));
}

bool Command(LayoutPage* self, HWND page, DriverUiContext* ctx, int id, int code)
{
    switch (id) {
    case kPagesCombo:
        if (code == CBN_SELCHANGE)
            PagesPerSheetChosen(self, page, ctx);
        return true;
    case kOrderCombo:
        if (code == CBN_SELCHANGE) {
            const int index = SelectedIndex(page, kOrderCombo);
            if (index < 0)
                return true;
            const int16_t order = static_cast<int16_t>(
                Private(ctx).MultipleUp == 2 ? index : SendDlgItemMessageW(page, kOrderCombo, CB_GETITEMDATA, index, 0));
            if (order != Private(ctx).PageOrder) {
                SetFeatureByName(ctx, "PageOrder", &order, sizeof order);
                SettingChanged(page, ctx);
            }
        }
        return true;
    case kFrameCombo:
        if (code == CBN_SELCHANGE) {
            const int index = SelectedIndex(page, kFrameCombo);
            if (index >= 0 && index != Private(ctx).PageBorder) {
                Private(ctx).PageBorder = static_cast<int16_t>(index);
                SettingChanged(page, ctx);
            }
        }
        return true;
    case kDensityCombo:
        if (code == CBN_SELCHANGE) {
            const int index = SelectedIndex(page, kDensityCombo);
            if (index >= 0) {
                Private(ctx).Thickness = static_cast<int16_t>(index);
                RedrawPreview(page);
                SendPageChanged(page);
            }
        }
        return true;
    case kLandscape:
    case kPortrait:
        if (code == BN_CLICKED)
            OrientationChosen(self, page, ctx, id);
        return true;
    case kScaleEdit:
        if (code == EN_CHANGE || code == EN_KILLFOCUS)
            ScaleTyped(self, page, ctx, code == EN_KILLFOCUS);
        return true;
    case kRotateCheck:
        if (code == BN_CLICKED) {
            Private(ctx).Rotate180 = Private(ctx).Rotate180 ? 0 : 1;
            RedrawPreview(page);
            SendPageChanged(page);
        }
        return true;
    case kTonerCheck:
        if (code == BN_CLICKED)
            TonerClicked(page, ctx);
        return true;
    case kBookletCheck:
        if (code == BN_CLICKED)
            BookletClicked(page, ctx);
        return true;
    case kRestore:
        if (code == BN_CLICKED)
            Restore(self, page, ctx);
        return true;
    default:
        return false;
    }
}

// Leaving the page: a custom scaling value must lie within 25 to 400 %.
bool KeepPageForScale(HWND page, DriverUiContext* ctx)
{
    PrivateDevmode& priv = Private(ctx);
    if (priv.MultipleUp > 1 || priv.ScaleFlag != 2)
        return false;
    WCHAR text[16] = {};
    GetDlgItemTextW(page, kScaleEdit, text, 16);
    BOOL ok = FALSE;
    int value = static_cast<int>(GetDlgItemInt(page, kScaleEdit, &ok, TRUE));
    if (!text[0] || !ok || value < 25 || value > 400)
        return true;
    if (value != priv.ScaleRadio) {
        const int32_t scale = value;
        SetFeatureByName(ctx, "ScaleRadio", &scale, sizeof scale);
        SendPageChanged(page);
        SetDlgItemInt(page, kScaleEdit, value, TRUE);
    }
    return false;
}

void TooltipText(LayoutPage* self, DriverUiContext* ctx, NMTTDISPINFOW* info)
{
    static WCHAR empty[1];
    info->lpszText = empty;
    const int id = TooltipControlId(info);
    const PrivateDevmode& priv = Private(ctx);
    if (id == kScaleIcon) {
        UINT text = 0;
        if (priv.SimpleBookle == 1)
            text = 6013;
        else if (priv.MultipleUp != 1 && priv.Negative == 0)
            text = 5043;
        if (text) {
            LoadPageString(ctx, text, self->tipText, LayoutPage::kTipChars);
            info->lpszText = self->tipText;
        }
    } else if (id == kBookletIcon) {
        const int mask = FeatureConflictMask(ctx);
        self->tipText[0] = 0;
        const struct {
            int bit;
            UINT text;
        } reasons[] = {{0x01, 6007}, {0x02, 6008}, {0x04, 6009}, {0x20, 6010}, {0x10, 6011}};
        for (const auto& reason : reasons) {
            if (!(mask & reason.bit))
                continue;
            WCHAR line[512];
            LoadPageString(ctx, reason.text, line, 512);
            const int used = lstrlenW(self->tipText);
            qo::FormatW(self->tipText + used, LayoutPage::kTipChars - used, L"%s\r\n", line);
        }
        info->lpszText = self->tipText;
    }
}

void DrawPreview(LayoutPage*, DriverUiContext* ctx, const DRAWITEMSTRUCT* item)
{
    if (item->CtlType == ODT_COMBOBOX || item->CtlID != kPreview)
        return;
    const PrivateDevmode& priv = Private(ctx);
    int16_t order = 0, border = 0, orientation = DMORIENT_PORTRAIT;
    if (FAILED(GetFeatureByName(ctx, "PageOrder", &order, sizeof order)))
        order = 0;
    if (FAILED(GetFeatureByName(ctx, "PageBorder", &border, sizeof border)))
        border = 0;
    GetDevmodeField(ctx, DM_ORIENTATION, &orientation);
    const UINT id = LayoutPreviewBitmapId(priv.MultipleUp, order, border, orientation);
    HBITMAP bitmap = ctx->imageLibrary ? static_cast<HBITMAP>(LoadImageW(ctx->imageLibrary, MAKEINTRESOURCEW(id),
                                                                        IMAGE_BITMAP, 0, 0, 0))
                                       : nullptr;
    BITMAP info;
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) {
        if (bitmap)
            DeleteObject(bitmap);
        return;
    }
    const RECT rect = {item->rcItem.left, item->rcItem.top, item->rcItem.left + info.bmWidth,
                       item->rcItem.top + info.bmHeight};
    const int density = priv.TonerSavingMode ? 0 : priv.Thickness;
    DrawPreviewBitmap(item->hDC, bitmap, rect, density, priv.Rotate180, priv.Scale);
    DeleteObject(bitmap);
}

INT_PTR Notify(LayoutPage* self, HWND page, DriverUiContext* ctx, NMHDR* header)
{
    switch (header->code) {
    case PSN_SETACTIVE:
        if (ctx->ActivePage != kLayoutPageNumber)
            Refresh(self, page, ctx);
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        SetWindowLongPtrW(page, DWLP_MSGRESULT, KeepPageForScale(page, ctx) ? TRUE : FALSE);
        return TRUE;
    case TTN_GETDISPINFOW:
        TooltipText(self, ctx, reinterpret_cast<NMTTDISPINFOW*>(header));
        return TRUE;
    default:
        return HandleSheetNotify(page, ctx, header, 506) ? TRUE : FALSE;
    }
}

}  // namespace

int FeatureConflictMask(DriverUiContext* ctx)
{
    const DEVMODEW& dm = *ctx->publicPart;
    const PrivateDevmode& priv = *ctx->privatePart;
    int mask = 0;
    if (priv.Opposite == 1)
        mask |= 0x01;
    const PaperIndexMap map;
    const int row = map.RowOf(dm.dmPaperSize);
    if (IsCustomPaperId(dm.dmPaperSize) || (row >= 0 && PaperDuplexTable[row].shortEdge == 0))
        mask |= 0x02;
    if (dm.dmMediaType != 1)
        mask |= 0x04;
    if (priv.MultipleUp != 1)
        mask |= 0x20;
    if (priv.Scale != 100)
        mask |= 0x10;
    DebugPrintf("-------[TEST]  mutexFlag:%d", mask);
    return mask;
}

void LayoutPage::SyncConflicts(DriverUiContext* ctx)
{
    if (!page)
        return;
    const bool forbidden = FeatureConflictMask(ctx) != 0;
    bookletCheck.Enable(!forbidden);
    EnableControl(page, kBookletLabel, !forbidden);
    if (forbidden) {
        bookletCheck.SetChecked(false);
        ctx->privatePart->SimpleBookle = 0;   // what cannot be chosen is not printed either
    }
    ShowControl(page, kBookletIcon, forbidden);
}

INT_PTR CALLBACK LayoutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const PageTooltip<LayoutPage> tooltips[] = {{&LayoutPage::scaleTip, kScaleIcon},
                                                       {&LayoutPage::bookletTip, kBookletIcon}};
    static const PageProtocol<LayoutPage> protocol = {
        .init = InitPage,
        .command = Command,
        .notify = Notify,
        .helpTopics = kHelpTopics,
        .editingControls = kEditingControls,
        .drawItem = DrawPreview,
        .tooltips = tooltips,
    };
    return PageProcedure(protocol, page, message, wParam, lParam);
}
