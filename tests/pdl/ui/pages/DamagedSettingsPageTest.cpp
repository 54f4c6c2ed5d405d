// The damaged settings file's message: the Basic page, opened on a damaged file, says once, in front of the
// sheet, what was kept and where the damaged copy is; the next opening says nothing.
#include "PageTestSupport.h"

#include "BasicPage.h"
#include "DialogDriver.h"
#include "Pcl6UiRes.h"
#include "SettingsStore.h"
#include "UserSettingsFile.h"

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
        DeleteFileW(qo::W(SettingsPath()));
        DeleteAside();
    }
    void TearDown() override
    {
        PageTest::TearDown();
        DeleteAside();
    }
    static std::vector<std::u16string> Aside() { return SettingsFiles(u"sprucesettings.dat.damaged-*"); }
    static void DeleteAside()
    {
        for (const std::u16string& file : Aside())
            DeleteFileW(qo::W(file));
    }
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
    ASSERT_EQ(ProfileStore().Init(), 1);
    for (const WCHAR* name : {L"Office", L"Poster"})
        ASSERT_EQ(ProfileStore().Save(name, ctx.get()), 1);
    CustomPaperRecord card = {1200, 2000, {}, 291, 0, 1, 1200.f, 2000.f};
    ASSERT_EQ(CustomPaperStore().Save(L"Card", card), 1);
    std::string bytes = ReadBytes(qo::W(SettingsPath()));
    const size_t office = bytes.find("<object:Office,");
    ASSERT_NE(office, std::string::npos);
    bytes[office + 3] = 'X';  // the first quick settings' header no longer reads
    ASSERT_TRUE(WriteBytes(qo::W(SettingsPath()), bytes));

    OpenAndRun();
    const std::vector<std::u16string> aside = Aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(qo::W(aside[0])), bytes);
    ASSERT_EQ(driver.tips.size(), 1u) << "told when the sheet opens";
    EXPECT_EQ(driver.tips[0].title, String(IDS_SETTINGS_DAMAGED_CAPTION));
    const std::u16string text = driver.tips[0].text;
    EXPECT_NE(text.find(u"Quick settings: 1\nCustom papers: 1\nWatermarks: 0"), std::u16string::npos) << qo::Narrow(text);
    EXPECT_NE(text.find(aside[0]), std::u16string::npos) << qo::Narrow(text);
    EXPECT_NE(SendDlgItemMessageW(page, IDC_BASIC_PROFILE_COMBO, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(L"Poster")),
              CB_ERR)
        << "the quick settings after the damaged one are listed";

    Close();
    ReleasePageObjects(ctx.get());
    OpenAndRun();
    EXPECT_EQ(driver.tips.size(), 1u) << "not told again for the same damaged file";
    EXPECT_EQ(Aside().size(), 1u);
}

}  // namespace
