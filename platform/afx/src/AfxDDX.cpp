/*
 * Moves values between dialog controls and variables in either direction. When m_bSaveAndValidate
 * is true, controls are read into variables; when it is false, variables are written into
 * controls. Each DDX_ function first calls PrepareCtrl, which resolves the control id to a window
 * and records it as the last control. Once any step fails, m_bFailed stays set, so later
 * PrepareCtrl calls return null and the rest of the pass is skipped. Fail marks the failure and,
 * when reading, moves focus to the last prepared control.
 */
#include "AfxState.h"

HWND CDataExchange::PrepareCtrl(int id)
{
    // After one failure, every later exchange of the same pass does nothing.
    if (m_bFailed)
        return nullptr;
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    if (!control) {
        // An id with no control counts as a failure of the whole pass.
        m_bFailed = TRUE;
        return nullptr;
    }
    // Kept so that Fail can focus the control whose value was rejected.
    m_hLastCtrl = control;
    return control;
}

void CDataExchange::Fail()
{
    m_bFailed = TRUE;
    // Focus moves only when reading, since only then can a value be rejected; EM_SETSEL 0, -1
    // selects all the text of an edit control.
    if (m_bSaveAndValidate && m_hLastCtrl) {
        ::SetFocus(m_hLastCtrl);
        ::SendMessageW(m_hLastCtrl, EM_SETSEL, 0, -1);
    }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& ctrl)
{
    // An object already attached to a window is left alone, so repeated UpdateData calls subclass
    // the control only once.
    if (ctrl.m_hWnd)
        return;
    HWND control = dx->PrepareCtrl(id);
    if (control && !ctrl.SubclassWindow(control))
        dx->Fail();
}

// Walks the group from the control with this id through its following siblings, and stops before
// the next window with WS_GROUP. Only radio buttons, as told by WM_GETDLGCODE, count toward index.
// Example: three radios, the second checked, so reading gives 1; writing 1 checks that one and
// unchecks the others.
void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    // Stays -1 when no button in the group is checked.
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    do {
        if (::SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (dx->m_bSaveAndValidate) {
                if (::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
                    value = index;
            } else {
                ::SendMessageW(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            ++index;
        }
        control = ::GetWindow(control, GW_HWNDNEXT);
    } while (control && !(::GetWindowLongW(control, GWL_STYLE) & WS_GROUP));
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageW(control, BM_SETCHECK, value, 0);
}

void DDX_Text(CDataExchange* dx, int id, std::u16string& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        value = CWnd::FromHandle(control)->GetWindowText();
    else
        ::SetWindowTextW(control, reinterpret_cast<const WCHAR*>(value.c_str()));
}

// Reading accepts optional blanks, an optional sign, at least one digit and optional trailing
// blanks, within int range; anything else fails the pass. Example: " -42 " gives -42, while "12a"
// fails because i stops at 'a' short of the end.
void DDX_Text(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (!dx->m_bSaveAndValidate) {
        WCHAR text[16];
        wsprintfW(text, L"%d", value);
        ::SetWindowTextW(control, text);
        return;
    }
    std::u16string text = CWnd::FromHandle(control)->GetWindowText();
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
            ++i;
    };
    skipBlanks();
    bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    long long number = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
        number = number * 10 + (text[i] - u'0');
        // Stopping just above 2^31 keeps long digit runs from overflowing; the range test below
        // rejects the value. "-2147483648" still passes as the lowest int.
        if (number > 0x80000000LL)
            break;
    }
    skipBlanks();
    if (negative)
        number = -number;
    if (digits == 0 || i != text.size() || number > 0x7FFFFFFFLL || number < -0x80000000LL) {
        dx->Fail();
        return;
    }
    value = static_cast<int>(number);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageW(control, CB_SETCURSEL, value, 0);
}
