// Every label of every dialog of the English and Arabic resource libraries fits its control: each static
// text, button caption, check box, radio button and group box title is laid out in its dialog's font the way
// the control lays it out, and must not run past the control's width or wrap past its height. (The pages set
// their captions again from the library's strings when they open; the templates hold the same texts.)
#include "Pcl6TestSupport.h"

#include <commctrl.h>

#include <sstream>
#include <string>
#include <vector>

using pcl6test::StageFile;

namespace {

INT_PTR CALLBACK IdleDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

BOOL CALLBACK CollectDialog(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<int>*>(found)->push_back(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

// Where a control draws its label and how: the rectangle the label may fill (client coordinates) and the
// DrawTextW flags the control passes. The rectangles follow the controls' own painting: a push button keeps
// its 2-pixel frame and a pixel of the focus rectangle's room on each side, a check box or radio button
// starts its label after the 13-pixel box and half a digit's gap, a group box insets its title by 7 pixels.
// The controls come from a dialog made from the template, so their sizes are the template's dialog units
// mapped through the template's font, as the pages get them.
struct Label {
    std::u16string text;
    RECT room{};
    UINT format = 0;
};

bool LabelOf(HWND control, Label* label)
{
    WCHAR cls[32] = {};
    GetClassNameW(control, cls, 32);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    WCHAR text[512] = {};
    if (GetWindowTextW(control, text, 512) <= 0)
        return false;
    label->text = qo::U16(text);
    GetClientRect(control, &label->room);
    if (lstrcmpiW(cls, L"Static") == 0) {
        switch (style & SS_TYPEMASK) {
        case SS_LEFT: label->format = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK; break;
        case SS_CENTER: label->format = DT_CENTER | DT_EXPANDTABS | DT_WORDBREAK; break;
        case SS_RIGHT: label->format = DT_RIGHT | DT_EXPANDTABS | DT_WORDBREAK; break;
        case SS_SIMPLE: label->format = DT_LEFT | DT_SINGLELINE; break;
        case SS_LEFTNOWORDWRAP: label->format = DT_LEFT | DT_EXPANDTABS; break;
        default: return false;  // pictures, frames
        }
        if (style & SS_NOPREFIX)
            label->format |= DT_NOPREFIX;
        if (style & SS_CENTERIMAGE)
            label->format |= DT_SINGLELINE | DT_VCENTER;
        return true;
    }
    if (lstrcmpiW(cls, L"Button") != 0)
        return false;
    label->format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        InflateRect(&label->room, -3, -3);
        label->format |= DT_CENTER;
        return true;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON: {
        HDC dc = GetDC(control);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
        INT digit = 0;
        GetCharWidthW(dc, L'0', L'0', &digit);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
        label->room.left += 13 + digit / 2;
        return true;
    }
    case BS_GROUPBOX:
        InflateRect(&label->room, -7, 0);
        label->format = DT_SINGLELINE;
        return true;
    default:
        return false;  // owner-drawn
    }
}

// The width of a one-line text's ink as GDI draws it: ExtTextOutW shapes Arabic (its letters join into
// narrower forms), which GetTextExtentPoint32W and DrawTextW's DT_CALCRECT do not (under Wine they add up the
// letters' isolated forms, up to half again as wide). The text is drawn at x = 0 into a memory bitmap and the
// rightmost dark column counts.
int InkWidth(HFONT font, const std::u16string& text, UINT format, int height)
{
    const int width = 2048;
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB};
    DWORD* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    if (!bitmap) {
        DeleteDC(dc);
        return 0;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, qo::W(text), -1, &all, DT_LEFT | DT_SINGLELINE | DT_NOCLIP | (format & DT_NOPREFIX));
    GdiFlush();
    int ink = 0;
    for (int y = 0; y < height; ++y)
        for (int x = width - 1; x >= ink; --x)
            if ((bits[y * width + x] & 0xFFFFFF) != 0xFFFFFF) {
                ink = x + 1;
                break;
            }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ink;
}

// What a label needs of its room. Which measure counts depends on how the control uses it:
// - A wrapping label (a static's DT_WORDBREAK) is broken into lines by DrawTextW, whose line breaking measures
//   unshaped words; its lines are then drawn shaped. The control cuts what its height does not hold, so the
//   layout DT_CALCRECT returns is the truth here: a shaped measure would miss the line that falls off.
// - A centred or right-aligned line (push buttons) is placed by the same unshaped layout: wider than the room,
//   it starts before the room's edge, so that layout must fit too.
// - A left-aligned single line (check boxes, radio buttons, group box titles) starts at the room's edge and
//   its ink is the shaped text: that is measured as drawn.
SIZE Needs(HWND control, const Label& label, int* oneLine)
{
    HDC dc = GetDC(control);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font);
    RECT calc = {0, 0, label.room.right - label.room.left, label.room.bottom - label.room.top};
    std::u16string text = label.text;
    DrawTextW(dc, qo::W(text), -1, &calc, label.format | DT_CALCRECT);
    RECT line = {0, 0, 0, 0};
    DrawTextW(dc, qo::W(text), -1, &line, (label.format & DT_NOPREFIX) | DT_SINGLELINE | DT_CALCRECT);
    *oneLine = line.right;
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    SIZE needs = {calc.right - calc.left, calc.bottom - calc.top};
    const bool wraps = (label.format & DT_WORDBREAK) && !(label.format & DT_SINGLELINE);
    if (!wraps && !(label.format & (DT_CENTER | DT_RIGHT)))
        *oneLine = needs.cx = InkWidth(font, text, label.format, needs.cy);
    return needs;
}

class TextFit : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { InitCommonControls(); }
};

TEST_P(TextFit, EveryLabelFitsItsControl)
{
    HMODULE library = LoadLibraryExW(qo::W(StageFile(GetParam())), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(library, nullptr) << GetParam();
    std::vector<int> templates;
    EnumResourceNamesW(library, reinterpret_cast<LPCWSTR>(RT_DIALOG), CollectDialog,
                       reinterpret_cast<LONG_PTR>(&templates));
    ASSERT_FALSE(templates.empty());
    struct {
        DLGTEMPLATE header;
        WORD menu, windowClass, title;
    } empty = {{WS_POPUP, 0, 0, 0, 0, 400, 300}, 0, 0, 0};
    HWND parent = CreateDialogIndirectParamW(nullptr, &empty.header, nullptr, IdleDialog, 0);
    std::ostringstream misfits;
    for (int id : templates) {
        HWND dialog = CreateDialogParamW(library, MAKEINTRESOURCEW(id), parent, IdleDialog, 0);
        ASSERT_NE(dialog, nullptr) << "template " << id;
        for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
            Label label;
            if (!LabelOf(control, &label))
                continue;
            int oneLine = 0;
            const SIZE needs = Needs(control, label, &oneLine);
            const int width = label.room.right - label.room.left, height = label.room.bottom - label.room.top;
            if (needs.cx > width || needs.cy > height)
                misfits << "\n  template " << id << " control " << GetDlgCtrlID(control) << " \""
                        << qo::Narrow(label.text) << "\": needs " << needs.cx << "x" << needs.cy << ", has " << width
                        << "x" << height << " (on one line " << oneLine << ")";
        }
        DestroyWindow(dialog);
    }
    DestroyWindow(parent);
    FreeLibrary(library);
    if (!misfits.str().empty())
        ADD_FAILURE() << GetParam() << ": labels that do not fit (pixels):" << misfits.str();
}

INSTANTIATE_TEST_SUITE_P(Libraries, TextFit, ::testing::Values("qorowanPCL6UIenus.dll", "qorowanPCL6UIar.dll"));

}  // namespace
