// The address book as a real process: start-up, the launcher's command line, cancel and the language.
#include "qotest.h"
#include "AddressBookProcess.h"
#include "FaxAddressRes.h"
#include "FaxJobFiles.h"
#include "QoWide.h"
#include "TestSupport.h"
#include <cstdlib>

namespace {

std::u16string CoverFile(int jobId)
{
    std::u16string folder;
    GetFaxWorkFolder(folder);
    return FaxCoverPath(folder, jobId);
}

void TouchFile(const std::u16string& path)
{
    HANDLE h = CreateFileW(qo::W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, "cover", 5, &n, nullptr);
    CloseHandle(h);
}

bool Exists(const std::u16string& path)
{
    return GetFileAttributesW(qo::W(path)) != INVALID_FILE_ATTRIBUTES;
}

TEST(AddressBookProcess, StartsCompactWithOnlyReadEnabledAndFollowsTheTypedNumber)
{
    AddressBook app;
    ASSERT_TRUE(app.Start(u" -Fax -1 -0 -4101 -USB"));
    ASSERT_TRUE(app.WaitForDialog());

    for (int id : {IDC_ADD_RECIPIENT, IDC_ADD_PHONEBOOK, IDC_RCPT_DELETE, IDC_SEND, IDC_PB_ADD, IDC_PB_DELETE,
                   IDC_PB_MODIFY, IDC_MANAGE_GROUPS, IDC_PB_WRITE, IDC_IMPORT, IDC_EXPORT, IDC_COVER_SETTINGS,
                   IDC_GROUP_FILTER})
        EXPECT_FALSE(IsWindowEnabled(app.Item(id))) << id;
    EXPECT_TRUE(IsWindowEnabled(app.Item(IDC_PB_READ)));
    // Compact: the phone-book half is outside the window and its arrow buttons are hidden.
    RECT window = {}, box = {};
    GetWindowRect(app.dialog, &window);
    GetWindowRect(app.Item(IDC_PB_LIST), &box);
    EXPECT_LE(window.right, box.left);
    EXPECT_FALSE(IsWindowVisible(app.Item(IDC_TO_RECIPIENTS)));
    EXPECT_EQ(WindowText(app.Item(IDC_TOGGLE_PANE)), EnglishString(IDS_SHOW_PHONEBOOK));
    EXPECT_EQ(app.Focus(), app.Item(IDC_FAXNUMBER));

    // Typing goes through the number filter; a number enables Send and "add to recipient list".
    for (WCHAR c : std::u16string(u"12a3"))
        SendMessageW(app.Item(IDC_FAXNUMBER), WM_CHAR, c, 1);
    EXPECT_EQ(WindowText(app.Item(IDC_FAXNUMBER)), u"123");
    EXPECT_TRUE(IsWindowEnabled(app.Item(IDC_ADD_RECIPIENT)));
    EXPECT_TRUE(IsWindowEnabled(app.Item(IDC_SEND)));
    EXPECT_FALSE(IsWindowEnabled(app.Item(IDC_ADD_PHONEBOOK)));
    SetWindowTextW(app.Item(IDC_NAME), L"   ");
    EXPECT_FALSE(IsWindowEnabled(app.Item(IDC_ADD_PHONEBOOK)));
    SetWindowTextW(app.Item(IDC_NAME), L"Bob");
    EXPECT_TRUE(IsWindowEnabled(app.Item(IDC_ADD_PHONEBOOK)));

    // The pane button shows the phone book and its arrows.
    SendMessageW(app.Item(IDC_TOGGLE_PANE), BM_CLICK, 0, 0);
    GetWindowRect(app.dialog, &window);
    EXPECT_GT(window.right, box.right);
    EXPECT_TRUE(IsWindowVisible(app.Item(IDC_TO_RECIPIENTS)));

    app.PressEscape();
    EXPECT_EQ(app.WaitForExit(), 2);
}

TEST(AddressBookProcess, EscapeCancelsAndRemovesTheCoverOfTheJobOnTheCommandLine)
{
    // The job id is the fourth field, also when the printer name holds " -".
    const struct {
        const char16_t* fields;
        int job;
    } cases[] = {
        {u" -Quorel CedarFX Fax -1 -0 -4201 -USB", 4201},
        {u" -Fax - Office -2 -1 -4202 -192.168.7.9", 4202},
        {u" -A -B -C -3 -2 -4203 -printer.example", 4203},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qo::Narrow(c.fields));
        std::u16string cover = CoverFile(c.job), other = CoverFile(c.job + 50);
        TouchFile(cover);
        TouchFile(other);
        AddressBook app;
        ASSERT_TRUE(app.Start(c.fields));
        ASSERT_TRUE(app.WaitForDialog());
        app.PressEscape();
        EXPECT_EQ(app.WaitForExit(), 2);
        EXPECT_FALSE(Exists(cover));
        EXPECT_TRUE(Exists(other));
        DeleteFileW(qo::W(other));
    }
}

// A job file that cannot be written (here a folder stands in its way) is reported and the dialog stays open;
// the fax never goes without the cover page the user asked for.
TEST(AddressBookProcess, SendWritesTheJobFilesOrTellsTheUserAndStaysOpen)
{
    std::u16string folder;
    ASSERT_TRUE(GetFaxWorkFolder(folder));
    const struct {
        const char* blocked;
        int job;
        bool cover;
    } cases[] = {{"info file", 4701, false}, {"cover file", 4702, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        std::u16string info = FaxJobInfoPath(folder, c.job), cover = FaxCoverPath(folder, c.job);
        std::u16string blocked = c.cover ? cover : info;
        for (const std::u16string& path : {info, cover}) {
            DeleteFileW(qo::W(path));
            RemoveDirectoryW(qo::W(path));  // left by an earlier run that stopped half way
        }
        ASSERT_TRUE(CreateDirectoryW(qo::W(blocked), nullptr));
        AddressBook app;
        ASSERT_TRUE(app.Start(u" -Fax -1 -0 -" + qo::Widen(std::to_string(c.job)) + u" -USB"));
        ASSERT_TRUE(app.WaitForDialog());
        SetWindowTextW(app.Item(IDC_FAXNUMBER), L"0301");
        if (c.cover)
            SendMessageW(app.Item(IDC_USE_COVER), BM_CLICK, 0, 0);
        PostMessageW(app.Item(IDC_SEND), BM_CLICK, 0, 0);
        HWND tip = app.WaitForWindowWith(IDC_TIP_TEXT, app.dialog);
        ASSERT_TRUE(tip);
        EXPECT_EQ(WindowText(GetDlgItem(tip, IDC_TIP_TEXT)), EnglishString(IDS_WRITE_FILE_FAILED));
        EXPECT_TRUE(app.CloseBox(tip, IDC_TIP_OK));
        EXPECT_TRUE(IsWindowVisible(app.dialog));
        if (blocked != info) {
            EXPECT_FALSE(Exists(info)) << "the fax would go without its cover page";
        }
        RemoveDirectoryW(qo::W(blocked));

        // Sent again: the typed number is the one recipient, the cover page is there when asked for.
        PostMessageW(app.Item(IDC_SEND), BM_CLICK, 0, 0);
        EXPECT_EQ(app.WaitForExit(), 0);
        std::string out = qotest::RunPython("jobfiles.py", "info '" + qotest::UnixPath(info) + "'");
        std::string coverFields = c.cover ? "cover=1\nname=" + std::to_string(c.job) + "Cover\n" : "cover=0\nname=\n";
        EXPECT_NE(out.find("size=86\nmagic=000000-FAXINFO-00001\ncount=1\nnumber0=0301\n" + coverFields),
                  std::string::npos)
            << out;
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        EXPECT_EQ(GetFileAttributesExW(qo::W(cover), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0u,
                  c.cover ? 1728u * 2338u : 0u);
        DeleteFileW(qo::W(info));
        DeleteFileW(qo::W(cover));
    }
}

TEST(AddressBookProcess, CancelButtonAsksFirst)
{
    AddressBook app;
    ASSERT_TRUE(app.Start(u" -Fax -1 -0 -4301 -USB"));
    ASSERT_TRUE(app.WaitForDialog());
    for (int answer : {IDC_TIP_CANCEL, IDC_TIP_OK}) {
        PostMessageW(app.Item(IDC_CANCEL_SEND), BM_CLICK, 0, 0);
        HWND tip = app.WaitForWindowWith(IDC_TIP_TEXT, app.dialog);
        ASSERT_TRUE(tip);
        EXPECT_EQ(WindowText(tip), EnglishString(IDS_CANCEL));
        EXPECT_EQ(WindowText(GetDlgItem(tip, IDC_TIP_TEXT)), EnglishString(IDS_CANCEL_SEND_ASK));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(tip, IDC_TIP_OK)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(tip, IDC_TIP_CANCEL)));
        if (answer == IDC_TIP_CANCEL) {
            EXPECT_TRUE(app.CloseBox(tip, answer));
            EXPECT_TRUE(IsWindowVisible(app.dialog));
        } else {
            PostMessageW(GetDlgItem(tip, answer), BM_CLICK, 0, 0);
        }
    }
    EXPECT_EQ(app.WaitForExit(), 2);
}

// Sets the PCL6 driver's "Language" value for the lifetime of the object (the system language of the
// prefix is English and fixed while its server runs).
class DriverLanguage {
public:
    explicit DriverLanguage(const WCHAR* name)
    {
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Quorel CedarFX Series PCL6", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &m_key, nullptr);
        RegSetValueExW(m_key, L"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                       (lstrlenW(name) + 1) * sizeof(WCHAR));
    }
    ~DriverLanguage()
    {
        RegDeleteValueW(m_key, L"Language");
        RegCloseKey(m_key);
    }

private:
    HKEY m_key = nullptr;
};

TEST(AddressBookProcess, BuiltInChineseWithoutALibrary)
{
    DriverLanguage language(L"Simplified_Chinese");  // "qocedarfaxaddrzhcn.dll" is not installed
    AddressBook app;
    ASSERT_TRUE(app.Start(u" -Fax -1 -0 -4401 -USB"));
    ASSERT_TRUE(app.WaitForDialog());
    EXPECT_EQ(WindowText(app.dialog), u"发送传真");
    EXPECT_EQ(WindowText(app.Item(IDC_TOGGLE_PANE)), u"显示电话簿>>");
    app.PressEscape();
    EXPECT_EQ(app.WaitForExit(), 2);
}

TEST(AddressBookProcess, ADialogThatCannotBeCreatedGivesTheLauncherMinusOne)
{
    // Japanese selects "qocedarfaxaddrja.dll"; this one has a main dialog that names a control class nobody
    // registered, so the dialog cannot be created.
    std::u16string broken = DriverFolder() + u"\\qocedarfaxaddrja.dll";
    std::u16string built = u"Z:" + qo::Widen(getenv("QO_BINARY_DIR")) + u"/tests/FaxSrc/FaxAddress/faxaddr_broken.dll";
    ASSERT_TRUE(CopyFileW(qo::W(built), qo::W(broken), FALSE));
    DriverLanguage language(L"Japanese");
    AddressBook app;
    ASSERT_TRUE(app.Start(u" -Fax -1 -0 -4501 -USB"));
    EXPECT_EQ(app.WaitForExit(), -1);
    DeleteFileW(qo::W(broken));
}

}  // namespace
