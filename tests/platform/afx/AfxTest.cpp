/*
 * These tests exercise the afx layer through real windows. They cover dialog data exchange,
 * message-map routing, reflected notifications and owner draw, the control wrappers, modal loops
 * ended from worker threads, refused creation, custom dialog classes, switching the resource
 * source to a library, and exit codes of a child program. CControlsDlg is the shared fixture whose
 * counters record which handlers ran. PumpUntil drives the thread's message queue so that timers
 * and posted messages get a chance to arrive. BuildPath locates the built test binaries from
 * QO_BINARY_DIR.
 */
#include "qotest.h"
#include "QoAfx.h"
#include "QoThread.h"
#include "QoWide.h"
#include "AfxTestRes.h"

#include <atomic>
#include <cstdlib>

using qo::U16;

namespace {

// Runs the thread's messages until done() holds or about two seconds passed.
template <class Done> bool PumpUntil(Done done)
{
    // 200 rounds of at most 10 ms each give roughly two seconds. The condition is checked again
    // before each wait, so a message that satisfied it skips the wait.
    for (int i = 0; i < 200 && !done(); ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!done())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // The condition is checked once more, so the caller learns whether it held, not merely that
    // the rounds ran out.
    return done();
}

std::u16string WindowsPath(const char* unixPath)
{
    // For example, "/b/x.dll" becomes "Z:\b\x.dll".
    std::u16string path = u"Z:" + qo::Widen(unixPath);
    for (auto& c : path)
        if (c == u'/')
            c = u'\\';
    return path;
}

std::u16string BuildPath(const char* relative)
{
    // When QO_BINARY_DIR is unset, the path falls back to the current directory ".".
    const char* dir = std::getenv("QO_BINARY_DIR");
    return WindowsPath((std::string(dir ? dir : ".") + "/tests/platform/afx/" + relative).c_str());
}

// A static that handles its own clicks (reflected STN_CLICKED).
class CClickStatic : public CStatic {
public:
    int clicks = 0;

protected:
    void OnClicked() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};
// The reflected entry lets the static handle its own STN_CLICKED. The shown test finds that the
// parent's ON_STN_CLICKED entry then does not run.
BEGIN_MESSAGE_MAP(CClickStatic, CStatic)
    ON_CONTROL_REFLECT(STN_CLICKED, &CClickStatic::OnClicked)
END_MESSAGE_MAP()

// An edit that sees its own EN_MAXTEXT and was told before it was subclassed.
class CLimitEdit : public CEdit {
public:
    int maxHits = 0;
    bool preSubclassed = false;

protected:
    // The flag is true only when the window already exists but no previous window procedure has
    // been saved yet, which proves the hook ran before subclassing.
    void PreSubclassWindow() override { preSubclassed = m_hWnd != nullptr && m_pfnSuper == nullptr; }
    void OnMaxText() { ++maxHits; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLimitEdit, CEdit)
    ON_CONTROL_REFLECT(EN_MAXTEXT, &CLimitEdit::OnMaxText)
END_MESSAGE_MAP()

// A push button that makes itself owner-drawn and paints itself.
class CDrawnButton : public CButton {
public:
    int draws = 0;

protected:
    // BS_OWNERDRAW is added before subclassing, so the parent receives WM_DRAWITEM for this
    // button, and that is routed to DrawItem below.
    void PreSubclassWindow() override { ModifyStyle(0, BS_OWNERDRAW); }
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        ++draws;
        FillRect(dis->hDC, &dis->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
};

// An owner-drawn list box with items 20 pixels high.
class CTallList : public CListBox {
public:
    int measured = 0;

protected:
    // The height of 20 is read back in a test through LB_GETITEMHEIGHT. The counter shows one call
    // per added item.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override
    {
        ++measured;
        mis->itemHeight = 20;
    }
    void DrawItem(LPDRAWITEMSTRUCT) override {}
};

class CControlsDlg : public CDialog {
public:
    explicit CControlsDlg(CWnd* parent = nullptr) : CDialog(IDD_CONTROLS, parent) {}

    // DDX_Radio counts from IDC_RADIO1 starting at zero, so 1 checks IDC_RADIO2. A value of -1
    // means no button is checked.
    int radio = 1;
    int check = BST_CHECKED;
    std::u16string name = u"Fax 1";
    int copies = 3;
    // -1 stands for no selection until the user picks an item from the combo.
    int comboIndex = -1;

    int pushes = 0;
    int parentSawLogo = 0;
    int comboChanges = 0;
    int itemChanges = 0;
    int timerTicks = 0;
    UINT_PTR lastTimer = 0;
    int helpControl = 0;

    CClickStatic logo;
    CLimitEdit nameEdit;
    CDrawnButton drawn;
    CTallList list;
    CComboBox combo;
    CListCtrl listView;
    CProgressCtrl progress;
    CSpinButtonCtrl spin;
    CDateTimeCtrl date;

protected:
    // DDX_Control attaches each wrapper to its control. The value exchanges then run in order, so
    // a failing field stops the pass only after the fields listed before it.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_LOGO, logo);
        DDX_Control(dx, IDC_NAME, nameEdit);
        DDX_Control(dx, IDC_DRAWN, drawn);
        DDX_Control(dx, IDC_LIST, list);
        DDX_Control(dx, IDC_COMBO, combo);
        DDX_Control(dx, IDC_LISTVIEW, listView);
        DDX_Control(dx, IDC_PROGRESS, progress);
        DDX_Control(dx, IDC_SPIN, spin);
        DDX_Control(dx, IDC_DATE, date);
        DDX_Radio(dx, IDC_RADIO1, radio);
        DDX_Check(dx, IDC_CHECK, check);
        DDX_Text(dx, IDC_NAME, name);
        DDX_Text(dx, IDC_COPIES, copies);
        DDX_CBIndex(dx, IDC_COMBO, comboIndex);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        combo.AddString(L"Letter");
        combo.AddString(L"A4");
        listView.InsertColumn(0, L"Name", LVCFMT_LEFT, 80);
        listView.InsertColumn(1, L"Fax", LVCFMT_LEFT, 80);
        return TRUE;
    }
    void OnPush() { ++pushes; }
    void OnLogo() { ++parentSawLogo; }
    void OnComboChange() { ++comboChanges; }
    void OnItemChanged(NMHDR* header, LRESULT* result)
    {
        ++itemChanges;
        *result = header->idFrom == IDC_LISTVIEW ? 0 : 1;
    }
    void OnTimer(UINT_PTR id)
    {
        ++timerTicks;
        lastTimer = id;
        // The timer is killed on its first tick, so timerTicks stays at 1 and lastTimer keeps the
        // id, 7 in the test.
        KillTimer(id);
    }
    // With wParam 2 and lParam 40, the handler returns 42.
    LRESULT OnSum(WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam) + lParam; }
    HICON OnQueryDragIcon() { return LoadIconW(nullptr, IDI_ERROR); }
    BOOL OnHelpInfo(HELPINFO* info)
    {
        helpControl = info->iCtrlId;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CControlsDlg, CDialog)
    ON_BN_CLICKED(IDC_PUSH, &CControlsDlg::OnPush)
    ON_STN_CLICKED(IDC_LOGO, &CControlsDlg::OnLogo)
    ON_CBN_SELCHANGE(IDC_COMBO, &CControlsDlg::OnComboChange)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_LISTVIEW, &CControlsDlg::OnItemChanged)
    ON_WM_TIMER(&CControlsDlg::OnTimer)
    ON_MESSAGE(WM_APP, &CControlsDlg::OnSum)
    ON_MESSAGE(WM_QUERYDRAGICON, &CControlsDlg::OnQueryDragIcon)
    ON_MESSAGE(WM_HELP, &CControlsDlg::OnHelpInfo)
END_MESSAGE_MAP()

HWND Item(const CWnd& dlg, int id) { return GetDlgItem(dlg.m_hWnd, id); }

TEST(AfxDialog, DataExchangeFillsControlsSubclassesAndReadsThemBack)
{
    CControlsDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_CONTROLS));
    EXPECT_EQ(dlg.GetWindowText(), u"Own controls");
    // Members to controls, wrappers subclassed once and told before.
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_RADIO2), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_RADIO1), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CHECK), BST_CHECKED);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_NAME), u"Fax 1");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COPIES), u"3");
    EXPECT_EQ(CWnd::FromHandlePermanent(Item(dlg, IDC_NAME)), &dlg.nameEdit);
    EXPECT_EQ(CWnd::FromHandlePermanent(dlg.m_hWnd), &dlg);
    EXPECT_TRUE(dlg.nameEdit.preSubclassed);
    EXPECT_EQ(dlg.drawn.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_TRUE(dlg.UpdateData(FALSE));  // a second pass does not subclass again

    // The user changes the controls; the members follow.
    SendMessageW(Item(dlg, IDC_RADIO3), BM_CLICK, 0, 0);
    SendMessageW(Item(dlg, IDC_CHECK), BM_CLICK, 0, 0);
    SetDlgItemTextW(dlg, IDC_NAME, L"Fax 2");
    // The leading and trailing spaces are accepted, and the text reads back as -12.
    SetDlgItemTextW(dlg, IDC_COPIES, L" -12 ");
    dlg.combo.SetCurSel(1);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    // IDC_RADIO3 is the third button counted from IDC_RADIO1, so it reads as index 2.
    EXPECT_EQ(dlg.radio, 2);
    EXPECT_EQ(dlg.check, BST_UNCHECKED);
    EXPECT_EQ(dlg.name, u"Fax 2");
    EXPECT_EQ(dlg.copies, -12);
    EXPECT_EQ(dlg.comboIndex, 1);

    // No radio button checked reads as -1; text that is not a number fails the pass and keeps the member.
    CheckRadioButton(dlg, IDC_RADIO1, IDC_RADIO3, 0);
    // The values tried are empty text, a trailing letter, no digits, a number too large for int,
    // and a lone sign. Each one fails the pass and leaves copies at -12.
    for (const WCHAR* bad : { L"", L"12x", L"x", L"99999999999", L"-" }) {
        SetDlgItemTextW(dlg, IDC_COPIES, bad);
        EXPECT_FALSE(dlg.UpdateData(TRUE)) << qo::Narrow(U16(bad));
        EXPECT_EQ(dlg.copies, -12);
    }
    // DDX_Radio runs before the copies field fails, so radio has already taken -1 from the
    // unchecked group.
    EXPECT_EQ(dlg.radio, -1);
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    // Destroying the dialog also clears the handles held by the subclassed child wrappers.
    EXPECT_EQ(dlg.nameEdit.m_hWnd, nullptr);
}

TEST(AfxDialog, MessageMapRoutesCommandsNotificationsMessagesAndTimers)
{
    CControlsDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_CONTROLS));
    SendMessageW(Item(dlg, IDC_PUSH), BM_CLICK, 0, 0);
    EXPECT_EQ(dlg.pushes, 1);
    EXPECT_EQ(dlg.SendMessage(WM_APP, 2, 40), 42);
    EXPECT_EQ(reinterpret_cast<HICON>(dlg.SendMessage(WM_QUERYDRAGICON)), LoadIconW(nullptr, IDI_ERROR));
    HELPINFO help = { sizeof(help), HELPINFO_WINDOW, IDC_NAME };
    EXPECT_EQ(dlg.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&help)), TRUE);
    EXPECT_EQ(dlg.helpControl, IDC_NAME);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is sent here directly. SetCurSel
    // above therefore left comboChanges at 0.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COMBO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(dlg, IDC_COMBO)));
    EXPECT_EQ(dlg.comboChanges, 1);

    dlg.listView.InsertItem(0, L"Ann");
    // The counter is reset after InsertItem so that only the state change is counted. The state
    // change may send more than one notification, hence the check for at least one.
    dlg.itemChanges = 0;
    dlg.listView.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_GE(dlg.itemChanges, 1);

    dlg.SetTimer(7, 10);
    // Timer messages arrive only through the message queue, so the test pumps until the first
    // tick.
    EXPECT_TRUE(PumpUntil([&] { return dlg.timerTicks > 0; }));
    EXPECT_EQ(dlg.lastTimer, 7u);

    // Unhandled messages reach the dialog's own procedure: WM_GETTEXT still works through Default.
    WCHAR caption[32];
    // "Own controls" has 12 characters, and WM_GETTEXT returns the length without the terminator.
    EXPECT_EQ(dlg.SendMessage(WM_GETTEXT, 32, reinterpret_cast<LPARAM>(caption)), 12);
    dlg.DestroyWindow();
}

TEST(AfxDialog, ControlsHandleReflectedNotificationsAndOwnerDraw)
{
    CControlsDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_CONTROLS));
    dlg.ShowWindow(SW_SHOW);

    // A click on the SS_NOTIFY static is the static's own business; the parent's entry does not run.
    HWND logo = Item(dlg, IDC_LOGO);
    // A button-down and button-up pair on the SS_NOTIFY static makes it send a single STN_CLICKED.
    SendMessageW(logo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(logo, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(dlg.logo.clicks, 1);
    EXPECT_EQ(dlg.parentSawLogo, 0);

    // Typing past the limit: the edit hears EN_MAXTEXT.
    dlg.nameEdit.SetWindowText(L"");
    dlg.nameEdit.SetLimitText(3);
    // With a limit of 3, the fourth character 'd' is refused, and the edit raises EN_MAXTEXT once.
    for (WCHAR c : { L'a', L'b', L'c', L'd' })
        dlg.nameEdit.SendMessage(WM_CHAR, c, 1);
    EXPECT_EQ(dlg.nameEdit.GetWindowText(), u"abc");
    EXPECT_EQ(dlg.nameEdit.maxHits, 1);

    // Owner draw: the button paints itself, the list box measures its items.
    dlg.drawn.RedrawWindow();
    EXPECT_GE(dlg.drawn.draws, 1);
    dlg.list.AddString(L"one");
    EXPECT_EQ(dlg.list.measured, 1);
    EXPECT_EQ(dlg.list.SendMessage(LB_GETITEMHEIGHT, 0), 20);
    dlg.DestroyWindow();
}

TEST(AfxControls, WrappersReachTheRealControls)
{
    CControlsDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_CONTROLS));

    // LVS_EX_CHECKBOXES is needed for SetCheck and GetCheck on the items below to have an effect.
    dlg.listView.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_EQ(dlg.listView.InsertItem(0, L"Ann"), 0);
    EXPECT_EQ(dlg.listView.InsertItem(1, L"Bob"), 1);
    EXPECT_TRUE(dlg.listView.SetItemText(1, 1, L"555-0100"));
    EXPECT_TRUE(dlg.listView.SetItemData(1, 0xFEED));
    dlg.listView.SetCheck(1, TRUE);
    EXPECT_EQ(dlg.listView.GetItemText(1, 1), u"555-0100");
    EXPECT_EQ(dlg.listView.GetItemData(1), 0xFEEDu);
    EXPECT_TRUE(dlg.listView.GetCheck(1));
    EXPECT_FALSE(dlg.listView.GetCheck(0));
    dlg.listView.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(dlg.listView.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(dlg.listView.GetItemCount(), 2);

    EXPECT_EQ(dlg.combo.GetLBText(1), u"A4");
    EXPECT_EQ(dlg.combo.FindStringExact(-1, L"Letter"), 0);

    dlg.spin.SetRange32(1, 99);
    dlg.spin.SetPos(42);
    int lower = 0, upper = 0;
    dlg.spin.GetRange32(lower, upper);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 99);
    EXPECT_EQ(dlg.spin.GetPos(), 42);
    // A 16-bit range set with SetRange reads back through GetRange32 as 5 to 9.
    dlg.spin.SetRange(5, 9);
    dlg.spin.GetRange32(lower, upper);
    EXPECT_EQ(lower, 5);
    EXPECT_EQ(upper, 9);

    dlg.progress.SetRange(1, 100);
    dlg.progress.SetPos(30);
    // 30 plus an offset of 5 gives 35, inside the 1 to 100 range.
    dlg.progress.OffsetPos(5);
    EXPECT_EQ(dlg.progress.GetPos(), 35);

    SYSTEMTIME day = { 2026, 12, 1, 14, 0, 0, 0, 0 };
    EXPECT_TRUE(dlg.date.SetTime(&day));
    SYSTEMTIME got = {};
    EXPECT_EQ(dlg.date.GetTime(&got), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(got.wYear, 2026);
    EXPECT_EQ(got.wDay, 14);

    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&dlg, TTS_ALWAYSTIP | TTS_NOPREFIX));
    RECT client;
    dlg.nameEdit.GetClientRect(&client);
    EXPECT_TRUE(tip.AddTool(&dlg.nameEdit, L"At most 32 characters", &client, 1));
    // The tool is found by window and id 1, so its text is replaced rather than a second tool
    // added. That is why the count below is 1.
    tip.UpdateTipText(L"At most 128 characters", &dlg.nameEdit, 1);
    EXPECT_EQ(tip.GetToolCount(), 1);
    WCHAR text[64] = {};
    TTTOOLINFOW ti = { sizeof(ti) };
    ti.hwnd = dlg.nameEdit;
    ti.uId = 1;
    ti.lpszText = text;
    // The text is fetched with TTM_GETTEXTW directly, so the check sees what the control holds.
    tip.SendMessage(TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(U16(text), u"At most 128 characters");

    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_MENU));
    EXPECT_EQ(GetMenuItemID(menu.GetSubMenuHandle(0), 0), static_cast<UINT>(IDC_MENUITEM));
    tip.DestroyWindow();
    dlg.DestroyWindow();
}

// A modal dialog that swallows one posted message in PreTranslateMessage and is ended from a worker thread.
class CModalDlg : public CDialog {
public:
    explicit CModalDlg(CWnd* parent) : CDialog(IDD_MODAL, parent) {}
    int radio = 0;
    std::u16string name;
    int endAtInit = 0;
    // The flag is atomic because the worker thread polls it while the dialog's thread sets it.
    std::atomic<bool> swallowed{ false };
    bool handlerRan = false;
    BOOL ownerEnabledWhileModal = TRUE;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Radio(dx, IDC_RADIO1, radio);
        DDX_Text(dx, IDC_NAME, name);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (endAtInit) {
            // EndDialog inside OnInitDialog makes DoModal return the given code, 9 in the test.
            EndDialog(endAtInit);
            return TRUE;
        }
        // The posted message passes through the modal loop's PreTranslateMessage. It is swallowed
        // there, so OnApp never runs.
        PostMessage(WM_APP + 1);
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_APP + 1 && msg->hwnd == m_hWnd) {
            swallowed = true;
            // The owner is checked while the loop runs. The test expects it disabled at this point
            // and enabled again after DoModal returns.
            ownerEnabledWhileModal = ::IsWindowEnabled(m_pParentWnd->m_hWnd);
            return TRUE;
        }
        return CDialog::PreTranslateMessage(msg);
    }
    void OnApp() { handlerRan = true; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CModalDlg, CDialog)
    ON_MESSAGE(WM_APP + 1, &CModalDlg::OnApp)
END_MESSAGE_MAP()

TEST(AfxDialog, ModalLoopPreTranslatesAndEndsFromAWorkerThread)
{
    CControlsDlg owner;
    ASSERT_TRUE(owner.Create(IDD_CONTROLS));
    CModalDlg dlg(&owner);
    dlg.radio = 1;
    dlg.name = u"before";

    // A worker (a Win32 thread) waits for the dialog, types into it and presses OK.
    HANDLE worker = qo::StartThread([&dlg]() -> DWORD {
        // The worker waits up to 500 * 5 ms for the window to exist and the posted message to be
        // swallowed, which means the modal loop is already running.
        for (int i = 0; i < 500 && !(dlg.m_hWnd && dlg.swallowed); ++i)
            Sleep(5);
        HWND hWnd = dlg.m_hWnd;
        SendMessageW(GetDlgItem(hWnd, IDC_RADIO1), BM_CLICK, 0, 0);
        SetDlgItemTextW(hWnd, IDC_NAME, L"after");
        // IDOK reads the controls back. IDC_RADIO1 gives radio 0 and the name becomes "after", as
        // checked below.
        SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
    });
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The worker is awaited before the checks so that it has finished touching the dialog.
    WaitForSingleObject(worker, 5000);
    CloseHandle(worker);
    EXPECT_TRUE(dlg.swallowed);
    EXPECT_FALSE(dlg.handlerRan);
    EXPECT_FALSE(dlg.ownerEnabledWhileModal);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.radio, 0);
    EXPECT_EQ(dlg.name, u"after");
    owner.DestroyWindow();
}

TEST(AfxDialog, ModalEndsAtInitAndOnEscape)
{
    CModalDlg early(nullptr);
    early.endAtInit = 9;
    EXPECT_EQ(early.DoModal(), 9);

    // Escape reaches the dialog manager through the modal loop and cancels without reading the controls.
    CControlsDlg owner;
    ASSERT_TRUE(owner.Create(IDD_CONTROLS));
    CModalDlg dlg(&owner);
    dlg.name = u"kept";
    HANDLE worker = qo::StartThread([&dlg]() -> DWORD {
        for (int i = 0; i < 500 && !(dlg.m_hWnd && dlg.swallowed); ++i)
            Sleep(5);
        HWND edit = GetDlgItem(dlg.m_hWnd, IDC_NAME);
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"typed"));
        // The key is posted rather than sent, so it goes through the modal loop's message handling
        // instead of straight to the edit's procedure.
        PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
        return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    WaitForSingleObject(worker, 5000);
    CloseHandle(worker);
    // Cancel skips reading the controls back, so the "typed" text never reaches the member.
    EXPECT_EQ(dlg.name, u"kept");
    owner.DestroyWindow();
}

// A dialog that sees its own WM_CREATE and may refuse to be created (as when its tray icon cannot be made).
class CCreatingDlg : public CDialog {
public:
    CCreatingDlg() : CDialog(IDD_MODAL) {}
    int creates = 0;
    bool refuse = false;

protected:
    LRESULT OnCreate(WPARAM, LPARAM)
    {
        ++creates;
        // Returning -1 from WM_CREATE refuses the creation. DoModal then returns -1 and m_hWnd
        // stays null.
        return refuse ? -1 : 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCreatingDlg, CDialog)
    ON_MESSAGE(WM_CREATE, &CCreatingDlg::OnCreate)
END_MESSAGE_MAP()

TEST(AfxDialog, SeesItsOwnCreationAndMayRefuseIt)
{
    CCreatingDlg accepted;
    ASSERT_TRUE(accepted.Create(IDD_MODAL));
    EXPECT_EQ(accepted.creates, 1);
    accepted.DestroyWindow();

    CCreatingDlg refused;
    refused.refuse = true;
    EXPECT_EQ(refused.DoModal(), -1);
    EXPECT_EQ(refused.creates, 1);
    EXPECT_EQ(refused.m_hWnd, nullptr);
}

TEST(AfxDialog, TemplateWithItsOwnWindowClass)
{
    ASSERT_TRUE(AfxRegisterDialogClass(L"QoAfxTestDialog", LoadIconW(nullptr, IDI_APPLICATION)));
    // Registering a class that already exists still returns TRUE.
    EXPECT_TRUE(AfxRegisterDialogClass(L"QoAfxTestDialog"));  // already there
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_CLASSED));
    WCHAR cls[64];
    GetClassNameW(dlg, cls, 64);
    EXPECT_EQ(U16(cls), u"QoAfxTestDialog");
    EXPECT_EQ(FindWindowW(L"QoAfxTestDialog", L"Classed"), dlg.m_hWnd);
    // The dialog exists only under its own class and not under the standard dialog class.
    EXPECT_EQ(FindWindowW(L"#32770", L"Classed"), nullptr);
    dlg.DestroyWindow();
}

TEST(AfxApplication, LibraryAppAndResourceSwitch)
{
    // The variable is cleared first, so finding it set at the end can only come from what happens
    // when the library is freed.
    SetEnvironmentVariableW(L"QO_AFX_TEST_LIBRARY_EXIT", nullptr);
    std::u16string path = BuildPath("afxtestdll.dll");
    HMODULE library = LoadLibraryW(qo::W(path));
    ASSERT_NE(library, nullptr) << qo::Narrow(path);
    auto state = reinterpret_cast<int(WINAPI*)(HINSTANCE)>(GetProcAddress(library, "AfxTestLibraryState"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state(library), 101);  // InitInstance ran once, with the library as its instance

    // With the library as the resource source, templates and strings come from it, and the module's own
    // resources fill in what it lacks; afterwards the program's own come back.
    EXPECT_EQ(AfxLoadString(IDS_WHERE), u"program");
    {
        qo::afx::ResourceScope scope(library);
        EXPECT_EQ(AfxGetResourceHandle(), library);
        EXPECT_EQ(AfxLoadString(IDS_WHERE), u"library");
        CDialog fromLibrary;
        ASSERT_TRUE(fromLibrary.Create(IDD_CONTROLS));
        EXPECT_EQ(fromLibrary.GetWindowText(), u"Library controls");
        fromLibrary.DestroyWindow();
        CDialog fromProgram;
        ASSERT_TRUE(fromProgram.Create(IDD_MODAL));
        EXPECT_EQ(fromProgram.GetWindowText(), u"Modal");
        fromProgram.DestroyWindow();
    }
    // Once the scope ends, the resource handle is the program's own module again.
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandleW(nullptr));
    CDialog own;
    ASSERT_TRUE(own.Create(IDD_CONTROLS));
    EXPECT_EQ(own.GetWindowText(), u"Own controls");
    own.DestroyWindow();

    CDialog missing;
    EXPECT_FALSE(missing.Create(4242));
    // A template id that exists in no module makes Create return FALSE and DoModal return -1.
    EXPECT_EQ(CDialog(4242).DoModal(), -1);

    FreeLibrary(library);
    WCHAR exited[4] = {};
    // GetEnvironmentVariableW returns the value's length without the terminator, so 1 means the
    // variable now holds a single character.
    EXPECT_EQ(GetEnvironmentVariableW(L"QO_AFX_TEST_LIBRARY_EXIT", exited, 4), 1u);
}

DWORD RunProgram(const std::u16string& arguments)
{
    std::u16string program = BuildPath("bin/afxtestapp.exe");
    std::u16string line = u"\"" + program + u"\" " + arguments;
    STARTUPINFOW si = { sizeof(si) };
    PROCESS_INFORMATION pi = {};
    // 0xDEAD reports that the process could not start, and 0xBEEF that it was terminated after 20
    // seconds. Both differ from the exit codes 7 and 20 that the tests expect.
    if (!CreateProcessW(qo::W(program), qo::W(line), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 0xDEAD;
    DWORD code = 0xBEEF;
    if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 0xBEEF);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

TEST(AfxApplication, ProgramExitCodeComesFromExitInstance)
{
    EXPECT_EQ(RunProgram(u"-false"), 7u);  // InitInstance FALSE: no message loop
    EXPECT_EQ(RunProgram(u"-run"), 20u);   // Run ends when the main window is destroyed (quit code 0)
}

}  // namespace
