#include "ReadingOrder.h"

#include "Pcl6Support.h"

#include <commctrl.h>

// Wine's controls draw their texts as left-to-right paragraphs whatever the template says: static texts and
// buttons ignore WS_EX_RTLREADING, tooltips TTF_RTLREADING, message boxes MB_RTLREADING, and a mirrored window
// (WS_EX_LAYOUTRTL) mirrors the layout but not the reading order. GDI reads a text from right to left when the
// DC it is drawn on has TA_RTLREADING, and every control hands that DC to its parent first (WM_CTLCOLOR*; a
// drop-down list box WM_CTLCOLOREDIT): the dialog sets the reading order there. A tooltip paints on the DC it
// is given with WM_PAINT, which its own subclass prepares. Wine's edit control in a mirrored window places the
// runs of its line in reverse order ("C:\a\b.bmp" read "bmp.b\a\:C"): the edits drop the inherited layout and
// read from left to right. A combo box's drop-down list drops it too: mirrored, Wine drew its scroll bar as a
// black band and took no click on it (the list takes a click on its scroll bar only at its right edge).
//
// A disabled button's label: user32's buttons, and comctl32's too, draw it through DrawStateW on a memory DC
// of their own, which takes no reading order from the dialog: a left-to-right paragraph, in which "تحرير..."
// had its dots on the right. A button's label therefore carries its reading order in itself: explicit marks
// that make a left-to-right paragraph draw it as a right-to-left one would (a right-to-left paragraph draws it
// the same with the marks). A page keeps the activation context it was made in active while it handles a
// message, so that the dialogs it opens get comctl32's buttons too.

namespace {

constexpr UINT_PTR kSubclassId = 0x5152;   // "QR"

void ReadRightToLeft(HDC dc)
{
    const UINT align = GetTextAlign(dc);
    if (align != GDI_ERROR && !(align & TA_RTLREADING))
        SetTextAlign(dc, align | TA_RTLREADING);
}

bool IsClass(HWND window, const WCHAR* className)
{
    WCHAR name[32];
    return window && GetClassNameW(window, name, 32) && lstrcmpiW(name, className) == 0;
}

LRESULT CALLBACK ReadingOrderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR context)
{
    HANDLE activationContext = reinterpret_cast<HANDLE>(context);
    switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
        ReadRightToLeft(reinterpret_cast<HDC>(wParam));
        break;
    case WM_CTLCOLOREDIT:
        // A drop-down list box asks for the colours of its selected item as an edit would.
        if (IsClass(reinterpret_cast<HWND>(lParam), WC_COMBOBOXW))
            ReadRightToLeft(reinterpret_cast<HDC>(wParam));
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, ReadingOrderProc, kSubclassId);
        if (activationContext)
            ReleaseActCtx(activationContext);
        return DefSubclassProc(window, message, wParam, lParam);
    }
    ULONG_PTR cookie = 0;
    const bool activated = activationContext && ActivateActCtx(activationContext, &cookie);
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (activated)
        DeactivateActCtx(0, cookie);
    return result;
}

LRESULT CALLBACK TooltipReadingOrderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_PAINT && !wParam) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        ReadRightToLeft(dc);
        DefSubclassProc(window, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, TooltipReadingOrderProc, kSubclassId);
    return DefSubclassProc(window, message, wParam, lParam);
}

constexpr WCHAR kRightToLeftMark = 0x200F;
constexpr WCHAR kRightToLeftEmbedding = 0x202B;
constexpr WCHAR kPopDirectionalFormatting = 0x202C;
constexpr int kLabelChars = 512;

// The label with the marks that make it read from the right in any paragraph: one with left-to-right letters
// or European digits ("خطوط TrueType", "600 نقطة في البوصة") becomes a right-to-left embedding; one whose
// Arabic words have punctuation at an end ("تحرير...") gets a right-to-left mark at that end. False when the
// label needs nothing (no right-to-left letter, Arabic words alone, or marked already) or does not fit.
bool MarkLabel(const WCHAR* label, WCHAR* marked)
{
    const int length = lstrlenW(label);
    if (length == 0 || length + 3 > kLabelChars || label[0] == kRightToLeftEmbedding)
        return false;
    WORD types[kLabelChars];
    if (!GetStringTypeW(CT_CTYPE2, label, length, types))
        return false;
    bool rightToLeft = false, leftToRight = false;
    int first = -1, last = -1;   // the first and last characters that are not blanks
    for (int i = 0; i < length; ++i) {
        rightToLeft |= types[i] == C2_RIGHTTOLEFT;
        leftToRight |= types[i] == C2_LEFTTORIGHT || types[i] == C2_EUROPENUMBER;
        if (types[i] != C2_WHITESPACE) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (!rightToLeft)
        return false;
    if (leftToRight) {
        marked[0] = kRightToLeftEmbedding;
        lstrcpynW(marked + 1, label, length + 1);
        marked[length + 1] = kPopDirectionalFormatting;
        marked[length + 2] = 0;
        return true;
    }
    const bool markFirst = types[first] != C2_RIGHTTOLEFT, markLast = types[last] != C2_RIGHTTOLEFT;
    if (!markFirst && !markLast)
        return false;
    int at = 0;
    if (markFirst)
        marked[at++] = kRightToLeftMark;
    lstrcpynW(marked + at, label, length + 1);
    at += length;
    if (markLast)
        marked[at++] = kRightToLeftMark;
    marked[at] = 0;
    return true;
}

// A button's label as it is set, with its marks.
LRESULT CALLBACK ButtonLabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_SETTEXT && lParam) {
        WCHAR marked[kLabelChars];
        if (MarkLabel(reinterpret_cast<const WCHAR*>(lParam), marked))
            return DefSubclassProc(window, message, wParam, reinterpret_cast<LPARAM>(marked));
    } else if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, ButtonLabelProc, kSubclassId);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

BOOL CALLBACK MarkButtonLabel(HWND child, LPARAM)
{
    if (IsClass(child, WC_BUTTONW) && SetWindowSubclass(child, ButtonLabelProc, kSubclassId, 0)) {
        WCHAR label[kLabelChars];
        if (GetWindowTextW(child, label, kLabelChars) > 0)
            SetWindowTextW(child, label);
    }
    return TRUE;
}

void DropMirroring(HWND window)
{
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (style & WS_EX_LAYOUTRTL) {
        SetWindowLongPtrW(window, GWL_EXSTYLE, style & ~WS_EX_LAYOUTRTL);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
}

BOOL CALLBACK LeftToRightParts(HWND child, LPARAM)
{
    if (IsClass(child, WC_EDITW)) {
        DropMirroring(child);
    } else if (IsClass(child, WC_COMBOBOXW)) {
        COMBOBOXINFO info = {sizeof info};
        if (GetComboBoxInfo(child, &info) && info.hwndList)
            DropMirroring(info.hwndList);
    }
    return TRUE;
}

// The message box being shown on this thread: its hook and whether its window was found.
struct MessageBoxWatch {
    HHOOK hook = nullptr;
    bool found = false;
};
thread_local MessageBoxWatch t_messageBox;

// The watch of this thread, reached through a function of the default calling convention: in a CALLBACK
// (ms_abi) procedure GCC 12 kept AddressSanitizer's pointer to the frame's shadow in %rdi, which the inline
// thread-local access (__tls_get_addr) overwrites; the frame's shadow was then cleared through a wild pointer,
// an access violation that Wine's hook call caught and unwound, leaving the frame's redzones poisoned on the
// stack for whatever used it next.
__attribute__((noinline)) MessageBoxWatch& ThisThreadsMessageBox()
{
    return t_messageBox;
}

// The first dialog activated after MessageBoxW was called is its box: once it is up and before it paints, it
// reads its text from right to left. (The owner activated again when the box closes is left alone.)
LRESULT CALLBACK MessageBoxHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && !ThisThreadsMessageBox().found) {
        HWND box = reinterpret_cast<HWND>(wParam);
        if (IsClass(box, L"#32770")) {
            ThisThreadsMessageBox().found = true;
            SetWindowSubclass(box, ReadingOrderProc, kSubclassId, 0);
        }
    }
    return CallNextHookEx(ThisThreadsMessageBox().hook, code, wParam, lParam);
}

}  // namespace

void ApplyReadingOrder(HWND dialog)
{
    if (!IsRightToLeft() || !dialog)
        return;
    EnumChildWindows(dialog, LeftToRightParts, 0);
    EnumChildWindows(dialog, MarkButtonLabel, 0);
    HANDLE activationContext = nullptr;
    if (!GetCurrentActCtx(&activationContext))
        activationContext = nullptr;
    if (!SetWindowSubclass(dialog, ReadingOrderProc, kSubclassId, reinterpret_cast<DWORD_PTR>(activationContext)) &&
        activationContext)
        ReleaseActCtx(activationContext);
}

void ApplyTooltipReadingOrder(HWND tooltip)
{
    if (IsRightToLeft() && tooltip)
        SetWindowSubclass(tooltip, TooltipReadingOrderProc, kSubclassId, 0);
}

int ShowMessageBox(HWND owner, const WCHAR* text, const WCHAR* caption, UINT style)
{
    if (!IsRightToLeft())
        return MessageBoxW(owner, text, caption, style);
    const MessageBoxWatch outer = t_messageBox;
    t_messageBox = {SetWindowsHookExW(WH_CBT, MessageBoxHook, nullptr, GetCurrentThreadId()), false};
    const int result = MessageBoxW(owner, text, caption, style | MB_RTLREADING | MB_RIGHT);
    if (t_messageBox.hook)
        UnhookWindowsHookEx(t_messageBox.hook);
    t_messageBox = outer;
    return result;
}

int DrawNameOrLabel(HDC dc, const WCHAR* text, RECT* rect, UINT flags)
{
    if (!IsRightToLeft())
        return DrawTextW(dc, text, -1, rect, flags);
    // The first letter with a direction decides: a font's or a user's Latin name reads from left to right.
    bool rightToLeft = true;
    WORD types[2];
    for (const WCHAR* p = text; p && *p; ++p) {
        if (!GetStringTypeW(CT_CTYPE2, p, 1, types))
            break;
        if (types[0] == C2_LEFTTORIGHT || types[0] == C2_RIGHTTOLEFT) {
            rightToLeft = types[0] == C2_RIGHTTOLEFT;
            break;
        }
    }
    const UINT align = GetTextAlign(dc);
    SetTextAlign(dc, rightToLeft ? align | TA_RTLREADING : align & ~TA_RTLREADING);
    const int height = DrawTextW(dc, text, -1, rect, rightToLeft ? flags | DT_RTLREADING : flags);
    SetTextAlign(dc, align);
    return height;
}
