// The Secure print page in the real printing preferences shown by sheethost.exe: what the caller's DEVMODE holds
// after OK (decoded by devmode.py), a PIN refused at OK, and a read-only sheet.
#include "Pcl6TestSupport.h"
#include "Pcl6UiRes.h"
#include "TestPrinters.h"

#include <commctrl.h>
#include <prsht.h>

#include <vector>

using namespace pcl6test;

namespace {

// The printer this suite writes into the registry; its name also starts the sheet caption that
// Start waits for, and it is the last argument sheethost gets.
constexpr char16_t kPrinter[] = u"QoTest Secure Sheet";
constexpr char16_t kDriver[] = u"Quorel Cedar QA Secure PCL6";   // of the series: the sheet has the page

std::u16string Quoted(const std::u16string& text) { return u"\"" + text + u"\""; }

class SecurePrintSheet : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both registry writes happen once for the whole suite; if either fails, every test in the
        // suite fails with it.
        ASSERT_TRUE(WritePrinterKey(qo::W(kPrinter), u"FILE:", kDriver));
        ASSERT_TRUE(WriteDriverSuffix(kDriver, u"enus"));
    }
    static void TearDownTestSuite() { DeletePrinterAndDriverKeys(kPrinter, kDriver); }
    void SetUp() override
    {
        // Every test uses the same output path, so it is deleted first; otherwise a file left by
        // an earlier test would make the "no DEVMODE handed out" checks fail.
        out = TempPath(u"qo-secure-sheet.bin");
        DeleteFileW(qo::W(out));
    }
    void TearDown() override
    {
        // A sheethost that is still running, for example after a failed assertion left its sheet
        // open, is ended with exit code 3 so it does not outlive the test.
        if (process) {
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
                TerminateProcess(process, 3);
            CloseHandle(process);
        }
        DeleteFileW(qo::W(out));
    }
    // sheethost with the library of the driver folder; the secure print page shown. False when it did not come.
    bool Start(const std::u16string& options)
    {
        sheet = StartSheetHost(u"--dll " + Quoted(DriverFolder() + u"\\qorowanPCL6UI.dll") + u" --devmode-out " +
                                   Quoted(out) + u" " + options + Quoted(kPrinter),
                               std::u16string(kPrinter) + u" Printing Preferences", &process);
        if (!sheet)
            return false;
        // The last page (the library may lack the template of a page before it).
        HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
        const int last = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) - 1;
        SendMessageW(sheet, PSM_SETCURSEL, last, 0);
        page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        // A last page without the secure check box is not the Secure print page, so Start returns
        // false instead of driving the wrong page.
        if (!GetDlgItem(page, IDC_SECURE_CHECK))
            page = nullptr;
        return page != nullptr;
    }
    void Click(int id) { SendMessageW(GetDlgItem(page, id), BM_CLICK, 0, 0); }
    void Type(int id, const char16_t* text) { SendMessageW(GetDlgItem(page, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }
    DWORD Finish()
    {
        // 99 is kept when sheethost has not ended within 60 s; otherwise this is its exit code,
        // which is 0 after OK and 1 after Cancel in these tests.
        DWORD code = 99;
        if (WaitForSingleObject(process, 60000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process, &code);
        return code;
    }
    // The message box the driver shows over the sheet (its caption is the driver's name), or null.
    HWND WaitForMessageBox()
    {
        for (int i = 0; i < 100; ++i) {
            if (HWND box = FindWindowW(L"#32770", qo::W(kDriver)))
                return box;
            Sleep(100);
        }
        return nullptr;
    }
    int Decode(const std::vector<std::string>& fields)
    {
        // devmode.py gets the mode "secure", the output file as a Unix path, and then the expected
        // fields in order; an exit code of 0 means the file matched them.
        std::vector<std::string> args = {"secure", UnixPath(qo::W(out))};
        args.insert(args.end(), fields.begin(), fields.end());
        return RunPython("devmode.py", args);
    }

    std::u16string out;
    HANDLE process = nullptr;
    HWND sheet = nullptr, page = nullptr;
};

TEST_F(SecurePrintSheet, OkHandsTheSecureFieldsToTheCaller)
{
    ASSERT_TRUE(Start(u""));
    Click(IDC_SECURE_CHECK);
    Type(IDC_SECURE_PIN_EDIT, u"2468");
    Click(IDC_SECURE_JOB_DATA_ON);
    // The user name is typed with a leading space and a colon, and the expected "KimLee" below
    // shows that both are dropped before the record is written.
    Type(IDC_SECURE_USER_EDIT, u" Kim:Lee");
    Type(IDC_SECURE_JOB_EDIT, u"Quarterly report");
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    ASSERT_EQ(Finish(), 0u);
    // The expected fields in order: secure printing on, the PIN, the user, the job name, and job
    // data on.
    EXPECT_EQ(Decode({"1", "2468", "KimLee", "Quarterly report", "1"}), 0);
}

TEST_F(SecurePrintSheet, PinThatIsNotFourDigitsKeepsTheSheetOpen)
{
    for (const char16_t* pin : {u"123", u"12a4"}) {
        SCOPED_TRACE(qo::Narrow(pin));
        // Both handles are cleared before each round, so a failed Start cannot leave the previous
        // round's windows in use.
        sheet = page = nullptr;
        ASSERT_TRUE(Start(u""));
        Click(IDC_SECURE_CHECK);
        Type(IDC_SECURE_PIN_EDIT, pin);
        PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        HWND box = WaitForMessageBox();
        ASSERT_NE(box, nullptr);
        // The box is closed with IDOK, and the half-second wait gives the sheet time to close if
        // it were going to.
        SendMessageW(box, WM_COMMAND, IDOK, 0);
        Sleep(500);
        EXPECT_TRUE(IsWindow(sheet)) << "the sheet stays open";
        EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_EQ(GetFileAttributesW(qo::W(out)), INVALID_FILE_ATTRIBUTES) << "no DEVMODE handed out";
        PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        EXPECT_EQ(Finish(), 1u);
        // The handle is closed here and set to null, so the next round's Start can store a new one
        // and TearDown does not close this one a second time.
        CloseHandle(process);
        process = nullptr;
        EXPECT_EQ(GetFileAttributesW(qo::W(out)), INVALID_FILE_ATTRIBUTES);
    }
}

TEST_F(SecurePrintSheet, ReadOnlySheetChangesNothing)
{
    ASSERT_TRUE(Start(u"--read-only "));
    for (int id : {IDC_SECURE_CHECK, IDC_SECURE_PIN_EDIT, IDC_SECURE_JOB_DATA_OFF, IDC_SECURE_JOB_DATA_ON,
                   IDC_SECURE_USER_EDIT, IDC_SECURE_JOB_EDIT, IDC_RESTORE_DEFAULTS})
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    Click(IDC_SECURE_CHECK);
    Type(IDC_SECURE_PIN_EDIT, u"1111");
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    Finish();
    // A read-only sheet may or may not write a record on OK. If it does, secure printing, PIN,
    // user, job name and job data must all be empty or off, because the click and the typing had
    // no effect.
    if (GetFileAttributesW(qo::W(out)) != INVALID_FILE_ATTRIBUTES) {
        EXPECT_EQ(Decode({"0", "", "", "", "0"}), 0);
    }
}

}  // namespace
