// The cover page settings as a user meets them: the real address book program, its cover check box and
// settings button, the settings dialog filled through its windows, then Send. The cover file of the job is
// compared with the renderer's page for the chosen settings, and "phonebook.dat" is read by Python's struct.
// The test runs alone: every address book program writes "phonebook.dat" when it ends.
#include "qotest.h"
#include "AddressBookProcess.h"
#include "CoverDefaults.h"
#include "CoverPage.h"
#include "FaxAddressRes.h"
#include "FaxJobFiles.h"
#include "QoWide.h"
#include "TestSupport.h"
#include <commctrl.h>
#include <fstream>
#include <iterator>

namespace {

std::u16string WorkFolder()
{
    std::u16string folder;
    GetFaxWorkFolder(folder);
    return folder;
}

std::vector<uint8_t> ReadAll(const std::u16string& path)
{
    std::ifstream f(qotest::UnixPath(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void Click(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void SetText(HWND dialog, int id, const char16_t* text)
{
    SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(qo::W(text)));
}

void Choose(HWND dialog, int comboId, int row)
{
    HWND combo = GetDlgItem(dialog, comboId);
    SendMessageW(combo, CB_SETCURSEL, row, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

int Selected(HWND dialog, int comboId)
{
    return static_cast<int>(SendMessageW(GetDlgItem(dialog, comboId), CB_GETCURSEL, 0, 0));
}

bool Checked(HWND dialog, int id)
{
    return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Waits until the window is gone (the dialog ended).
bool WaitGone(HWND h)
{
    for (int i = 0; i < 300 && IsWindow(h) && IsWindowVisible(h); ++i)
        Sleep(50);
    return !IsWindow(h) || !IsWindowVisible(h);
}

// Opens the cover settings dialog from the main dialog (checking "use cover" first when asked).
HWND OpenCoverSettings(AddressBook& app, bool checkUseCover)
{
    if (checkUseCover)
        SendMessageW(app.Item(IDC_USE_COVER), BM_CLICK, 0, 0);
    Click(app.dialog, IDC_COVER_SETTINGS);
    return app.WaitForWindowWith(IDC_COVER_DATE, app.dialog);
}

// Adds a typed number to the recipients and sends; the program ends (0 after Send).
int SendTo(AddressBook& app, const char16_t* number)
{
    SendMessageW(app.Item(IDC_FAXNUMBER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(qo::W(number)));
    SendMessageW(app.Item(IDC_ADD_RECIPIENT), BM_CLICK, 0, 0);
    Click(app.dialog, IDC_SEND);
    return app.WaitForExit();
}

std::string Defaults()
{
    return qotest::RunPython("jobfiles.py",
                             "defaults '" + qotest::UnixPath(WorkFolder() + COVER_DEFAULTS_FILE) + "'");
}

// The page the renderer draws for content (A4, fine resolution as on the command lines below).
std::vector<uint8_t> Expected(const CoverContent& content)
{
    std::u16string path = WorkFolder() + u"coverprocess-expectedCover";
    EXPECT_TRUE(RenderCoverToFile(path, 0, 1, content, false));
    std::vector<uint8_t> page = ReadAll(path);
    DeleteFileW(qo::W(path));
    return page;
}

// The German cover the test chooses, dated today.
CoverContent GermanCover(int style, const char16_t* subject)
{
    CoverContent c;
    c.style = style;
    c.language = 3;
    c.recipient = u"Müller & Partner";
    c.sender = u"Quorel Cedar Office";
    c.subject = subject;
    c.remarks = u"Zwei Seiten folgen.";
    SYSTEMTIME now;
    GetLocalTime(&now);
    c.date = CoverDateText(now, c.language);
    return c;
}

}  // namespace

TEST(CoverSettingsProcess, ChosenSettingsMakeTheCoverAndTheDefaultsOfTheNextJob)
{
    DeleteFileW(qo::W(WorkFolder() + COVER_DEFAULTS_FILE));

    // First job: nothing saved yet. The settings button follows the cover check box.
    {
        AddressBook app;
        ASSERT_TRUE(app.Start(u" -Fax -1 -0 -4801 -USB"));
        ASSERT_TRUE(app.WaitForDialog());
        EXPECT_FALSE(IsWindowEnabled(app.Item(IDC_COVER_SETTINGS)));
        HWND cover = OpenCoverSettings(app, true);
        ASSERT_TRUE(cover);
        EXPECT_TRUE(IsZoomed(cover));
        // Defaults: the standard style, the cover language of the interface (English), nothing typed.
        EXPECT_EQ(Selected(cover, IDC_COVER_STYLE), 0);
        EXPECT_EQ(Selected(cover, IDC_COVER_LANGUAGE), 4);
        EXPECT_EQ(WindowText(GetDlgItem(cover, IDC_COVER_RECIPIENT)), u"");
        EXPECT_FALSE(Checked(cover, IDC_COVER_SAVE_DEFAULT));

        SetText(cover, IDC_COVER_RECIPIENT, u"Müller & Partner");
        SetText(cover, IDC_COVER_SENDER, u"Quorel Cedar Office");
        SetText(cover, IDC_COVER_SUBJECT, u"Angebot");
        SetText(cover, IDC_COVER_REMARKS, u"Zwei Seiten folgen.");
        Choose(cover, IDC_COVER_STYLE, 2);     // business
        Choose(cover, IDC_COVER_LANGUAGE, 2);  // German
        SendMessageW(GetDlgItem(cover, IDC_COVER_SAVE_DEFAULT), BM_CLICK, 0, 0);
        Click(cover, IDOK);
        ASSERT_TRUE(WaitGone(cover));
        EXPECT_EQ(SendTo(app, u"5550100"), 0);

        std::u16string coverFile = FaxCoverPath(WorkFolder(), 4801);
        std::vector<uint8_t> page = ReadAll(coverFile);
        CoverContent expected = GermanCover(COVER_STYLE_BUSINESS, u"Angebot");
        EXPECT_EQ(page.size(), 1728u * 2338);
        EXPECT_TRUE(page == Expected(expected)) << "the cover file is not the page of the chosen settings";
        DeleteFileW(qo::W(coverFile));
        DeleteFileW(qo::W(FaxJobInfoPath(WorkFolder(), 4801)));

        std::string saved = Defaults();
        EXPECT_NE(saved.find("size=2309\nmagic=000000-PHONEBOOK-0010\nsave=1 style=16 language=3\n"
                             "recipient=Müller & Partner\nsender=Quorel Cedar Office\nsubject=Angebot\n"
                             "remarks=Zwei Seiten folgen.\n"),
                  std::string::npos)
            << saved;
    }

    // Second job: the dialog opens on the saved settings; Cancel after changes keeps them. Then OK with the
    // check box cleared: this job's cover still uses the new settings, the file keeps nothing.
    {
        AddressBook app;
        ASSERT_TRUE(app.Start(u" -Fax -1 -0 -4802 -USB"));
        ASSERT_TRUE(app.WaitForDialog());
        HWND cover = OpenCoverSettings(app, true);
        ASSERT_TRUE(cover);
        EXPECT_EQ(Selected(cover, IDC_COVER_STYLE), 2);
        EXPECT_EQ(Selected(cover, IDC_COVER_LANGUAGE), 2);
        EXPECT_EQ(WindowText(GetDlgItem(cover, IDC_COVER_RECIPIENT)), u"Müller & Partner");
        EXPECT_EQ(WindowText(GetDlgItem(cover, IDC_COVER_REMARKS)), u"Zwei Seiten folgen.");
        EXPECT_TRUE(Checked(cover, IDC_COVER_SAVE_DEFAULT));
        SetText(cover, IDC_COVER_SUBJECT, u"Something else");
        Choose(cover, IDC_COVER_STYLE, 1);
        Click(cover, IDCANCEL);
        ASSERT_TRUE(WaitGone(cover));

        cover = OpenCoverSettings(app, false);
        ASSERT_TRUE(cover);
        EXPECT_EQ(WindowText(GetDlgItem(cover, IDC_COVER_SUBJECT)), u"Angebot");
        EXPECT_EQ(Selected(cover, IDC_COVER_STYLE), 2);
        // Simple style: the remarks are off at once.
        Choose(cover, IDC_COVER_STYLE, 1);
        for (int i = 0; i < 100 && IsWindowEnabled(GetDlgItem(cover, IDC_COVER_REMARKS)); ++i)
            Sleep(20);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(cover, IDC_COVER_REMARKS)));
        SetText(cover, IDC_COVER_SUBJECT, u"Nur heute");
        SendMessageW(GetDlgItem(cover, IDC_COVER_SAVE_DEFAULT), BM_CLICK, 0, 0);
        Click(cover, IDOK);
        ASSERT_TRUE(WaitGone(cover));
        EXPECT_EQ(SendTo(app, u"5550101"), 0);

        CoverContent expected = GermanCover(COVER_STYLE_SIMPLE, u"Nur heute");
        std::u16string coverFile = FaxCoverPath(WorkFolder(), 4802);
        EXPECT_TRUE(ReadAll(coverFile) == Expected(expected));
        DeleteFileW(qo::W(coverFile));
        DeleteFileW(qo::W(FaxJobInfoPath(WorkFolder(), 4802)));
        std::string saved = Defaults();
        EXPECT_NE(saved.find("size=2309\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("nonzero=0\n"), std::string::npos) << saved;
    }
    DeleteFileW(qo::W(WorkFolder() + COVER_DEFAULTS_FILE));
}
