// The damaged settings file's message: the Basic page, opened on a damaged file, says once, in front of the
// sheet, what was kept and where the damaged copy is; the next opening says nothing.
#include "PageTestSupport.h"

#include "BasicPage.h"
#include "DialogDriver.h"
#include "Pcl6UiRes.h"
#include "SettingsStore.h"
#include "UserSettingsFile.h"
#include "WatermarkPage.h"

#include <string>
#include <vector>

using namespace pcl6test;

namespace {

class DamagedSettingsPage : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        SettingsDamageNotice notice;
        TakeSettingsDamageNotice(&notice);
        RemoveSettingsFiles(u"sprucesettings.dat");
        DeleteAside();
    }
    void TearDown() override
    {
        PageTest::TearDown();
        DeleteAside();
    }
    static std::vector<std::u16string> Aside() { return SettingsFiles(u"sprucesettings.dat.damaged-*"); }
    static void DeleteAside() { RemoveSettingsFiles(u"sprucesettings.dat.damaged-*"); }
    // Opens the Basic page as the sheet does and lets its queue run, as the sheet's own loop would.
    void OpenAndRun()
    {
        OpenPage(IDD_BASIC, BasicPageProc);
        driver.ignore = sheet;
        const DWORD end = GetTickCount() + 1500;
        MSG msg;
        while (static_cast<LONG>(end - GetTickCount()) > 0) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_ALLINPUT);
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }

    DialogDriver driver;
};

TEST_F(DamagedSettingsPage, TellsOnceWhatWasKeptAndWhereTheDamagedCopyIs)
{
    // One byte changed in a full file: the "<" of the first quick settings' header.
    StoreFullSettings();
    std::string bytes = ReadBytes(qo::W(SettingsPath()));
    const size_t office = bytes.find("<object:Office,");
    ASSERT_NE(office, std::string::npos);
    bytes[office] = 'x';
    ASSERT_TRUE(WriteBytes(qo::W(SettingsPath()), bytes));

    OpenAndRun();
    const std::vector<std::u16string> aside = Aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(qo::W(aside[0])), bytes);
    ASSERT_EQ(driver.tips.size(), 1u) << "told when the sheet opens";
    EXPECT_EQ(driver.tips[0].title, String(IDS_SETTINGS_DAMAGED_CAPTION));
    const std::u16string text = driver.tips[0].text;
    EXPECT_NE(text.find(u"Quick settings: 4\nCustom papers: 5\nWatermarks: 8"), std::u16string::npos) << qo::Narrow(text);
    EXPECT_NE(text.find(aside[0]), std::u16string::npos) << qo::Narrow(text);
    for (const WCHAR* name : {L"Draft", L"Photo", L"Booklet", L"Poster"})
        EXPECT_NE(SendDlgItemMessageW(page, IDC_BASIC_PROFILE_COMBO, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(name)),
                  CB_ERR)
            << qo::Narrow(qo::U16(name)) << ": the quick settings after the damaged one are listed";
    // The file written back holds them under their shelves, as an independent reader finds.
    const std::string file = UnixPath(qo::W(SettingsPath()));
    EXPECT_EQ(RunPython("cfgfile.py", {"check-shelf", file, "savesetting", "Draft", "Photo", "Booklet", "Poster", "..."}), 0);
    EXPECT_EQ(RunPython("cfgfile.py", {"check-shelf", file, "cursetting", "Poster"}), 0);
    EXPECT_EQ(RunPython("cfgfile.py", {"check-shelf", file, "cuspapersetting", "Card", "Label", "Postcard", "Envelope",
                                       "Banner"}),
              0);
    EXPECT_EQ(RunPython("cfgfile.py", {"check-shelf", file, "watermarksetting", "[No Watermark]", "Confidential",
                                       "Watermark", "Secret", "Draft copy", "Internal", "Void", "Sample"}),
              0);

    Close();
    ReleasePageObjects(ctx.get());
    OpenAndRun();
    EXPECT_EQ(driver.tips.size(), 1u) << "not told again for the same damaged file";
    EXPECT_EQ(Aside().size(), 1u);
}

TEST_F(DamagedSettingsPage, TellsAFileThatCannotBeReadAndLeavesAHeldOneAsItIs)
{
    // A folder in the file's place: kept aside, told, and the sheet starts a new file.
    ASSERT_TRUE(CreateDirectoryW(qo::W(SettingsPath()), nullptr));
    OpenAndRun();
    std::vector<std::u16string> aside = Aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(RemoveDirectoryW(qo::W(aside[0])));
    ASSERT_EQ(driver.tips.size(), 1u);
    EXPECT_EQ(driver.tips[0].title, String(IDS_SETTINGS_UNREADABLE_CAPTION));
    EXPECT_NE(driver.tips[0].text.find(aside[0]), std::u16string::npos) << qo::Narrow(driver.tips[0].text);
    EXPECT_NE(SendDlgItemMessageW(page, IDC_BASIC_PROFILE_COMBO, CB_GETCOUNT, 0, 0), 0) << "the new file is used";
    Close();
    ReleasePageObjects(ctx.get());

    // Held by another program: told, and the file is left as it is.
    const std::string before = ReadBytes(qo::W(SettingsPath()));
    HANDLE held = CreateFileW(qo::W(SettingsPath()), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    OpenAndRun();
    CloseHandle(held);
    ASSERT_EQ(driver.tips.size(), 2u);
    EXPECT_EQ(driver.tips[1].title, String(IDS_SETTINGS_IN_USE_CAPTION));
    EXPECT_NE(driver.tips[1].text.find(SettingsPath()), std::u16string::npos) << qo::Narrow(driver.tips[1].text);
    EXPECT_EQ(ReadBytes(qo::W(SettingsPath())), before);
    EXPECT_TRUE(Aside().empty());
}

TEST_F(DamagedSettingsPage, ARecordGivenAnothersNameKeepsBothBodies)
{
    // 5 quick settings, 5 papers and 8 watermarks "Mark 0" to "Mark 7"; then the "0" of Mark 0's header
    // made "3": two records named "Mark 3" with two bodies.
    StoreFullSettings();
    for (const WatermarkRecord& mark : LoadAllWatermarks())
        ASSERT_EQ(WatermarkStore().Remove(mark.name), 1);
    for (int i = 0; i < 8; ++i) {
        WatermarkRecord mark = BuiltinWatermarks()[1];
        mark.id = static_cast<int16_t>(1 + i);
        wsprintfW(mark.name, L"Mark %d", i);
        wsprintfW(mark.text, L"Text %d", i);
        ASSERT_EQ(AddWatermark(mark), 1);
    }
    std::string bytes = ReadBytes(qo::W(SettingsPath()));
    auto body = [&](const char* name) {
        const size_t at = bytes.find(std::string("<object:") + name + ",");
        return bytes.substr(bytes.find('>', at) + 1, sizeof(WatermarkRecord));
    };
    const std::string mark0 = body("Mark 0"), mark3 = body("Mark 3");
    bytes[bytes.find("<object:Mark 0,") + strlen("<object:Mark ")] = '3';
    ASSERT_TRUE(WriteBytes(qo::W(SettingsPath()), bytes));

    OpenAndRun();
    ASSERT_EQ(driver.tips.size(), 1u);
    EXPECT_EQ(driver.tips[0].title, String(IDS_SETTINGS_DAMAGED_CAPTION));
    const std::u16string text = driver.tips[0].text;
    EXPECT_NE(text.find(u"Quick settings: 5\nCustom papers: 5\nWatermarks: 8"), std::u16string::npos) << qo::Narrow(text);
    ASSERT_EQ(Aside().size(), 1u);
    EXPECT_EQ(ReadBytes(qo::W(Aside()[0])), bytes);
    Close();

    // The later record keeps its body under the shelf's next free name; the page lists all eight.
    OpenPage(IDD_WATERMARK, WatermarkPageProc, false);
    std::vector<std::u16string> rows;
    for (int i = 0; i < static_cast<int>(SendDlgItemMessageW(page, IDC_WM_LIST, LB_GETCOUNT, 0, 0)); ++i) {
        WCHAR row[64] = {};
        SendDlgItemMessageW(page, IDC_WM_LIST, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
        rows.push_back(qo::U16(row));
    }
    EXPECT_EQ(rows, (std::vector<std::u16string>{u"Mark 0", u"Mark 1", u"Mark 2", u"Mark 3", u"Mark 4", u"Mark 5",
                                                 u"Mark 6", u"Mark 7"}));
    const std::string file = UnixPath(qo::W(SettingsPath()));
    EXPECT_EQ(RunPython("cfgfile.py", {"check-shelf", file, "watermarksetting", "Mark 3", "Mark 1", "Mark 2",
                                       "Mark 3~1", "Mark 4", "Mark 5", "Mark 6", "Mark 7"}),
              0);
    const std::string written = ReadBytes(qo::W(SettingsPath()));
    EXPECT_NE(written.find("<object:Mark 3,type:binary,len:816,childobjs:0>" + mark0 + "<endobj>\n"), std::string::npos);
    EXPECT_NE(written.find("<object:Mark 3~1,type:binary,len:816,childobjs:0>" + mark3 + "<endobj>\n"), std::string::npos);
}

TEST_F(DamagedSettingsPage, AHeldFileIsToldAtTheFirstOpeningAndADamagedOneKeptAsideOnce)
{
    // A damaged file that a backup tool holds open for reading, without sharing write or delete: read, shown,
    // never written, and told that changes cannot be saved.
    StoreFullSettings();
    std::string bytes = ReadBytes(qo::W(SettingsPath()));
    bytes[bytes.find("<object:Office,")] = 'x';
    ASSERT_TRUE(WriteBytes(qo::W(SettingsPath()), bytes));
    HANDLE held = CreateFileW(qo::W(SettingsPath()), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (int opening = 0; opening < 3; ++opening) {
        OpenAndRun();
        ASSERT_GE(driver.tips.size(), 1u);
        EXPECT_EQ(driver.tips[0].title, String(IDS_SETTINGS_NOT_SAVED_CAPTION)) << "told at the first opening";
        EXPECT_NE(driver.tips[0].text.find(SettingsPath()), std::u16string::npos) << qo::Narrow(driver.tips[0].text);
        // Read all the same: what the damaged file gives back is listed.
        for (const WCHAR* name : {L"Draft", L"Photo", L"Booklet", L"Poster"})
            EXPECT_NE(SendDlgItemMessageW(page, IDC_BASIC_PROFILE_COMBO, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(name)),
                      CB_ERR)
                << qo::Narrow(qo::U16(name));
        Close();
        ReleasePageObjects(ctx.get());
    }
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(qo::W(SettingsPath())), bytes) << "never written";
    const std::vector<std::u16string> aside = Aside();
    ASSERT_EQ(aside.size(), 1u) << "kept aside once";
    EXPECT_EQ(ReadBytes(qo::W(aside[0])), bytes);
}

}  // namespace
