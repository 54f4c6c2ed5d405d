// The watermark store's sort, watched write by write: pcl6saverec.dll, linked ahead of Wine's kernel32, keeps
// every version of the settings file that is moved into place, and cfgfile.py reads each of them.
#include "ContextTestSupport.h"
#include "Pcl6TestSupport.h"

#include "Pcl6Devmode.h"
#include "SettingsStore.h"

#include <string>
#include <vector>

extern "C" {
void WINAPI SaveRecWatch(LPCWSTR path);
int WINAPI SaveRecStop();
}

using namespace pcl6test;

namespace {

WatermarkRecord Mark(int id, const WCHAR* name)
{
    WatermarkRecord r = BuiltinWatermark(1);
    r.id = static_cast<int16_t>(id);
    lstrcpynW(r.name, name, 33);
    lstrcpynW(r.text, name, 65);
    return r;
}

class WatermarkSort : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteFileW(qo::W(SettingsPath()));
        RemoveDirectoryW(qo::W(SettingsPath() + u".tmp"));
    }
    void TearDown() override
    {
        SaveRecStop();
        RemoveDirectoryW(qo::W(SettingsPath() + u".tmp"));
        for (int n = 1; n <= 8; ++n)
            DeleteFileW(qo::W(Version(n)));
    }
    static std::u16string Version(int n) { return SettingsPath() + u".save" + qo::Widen(std::to_string(n)); }
    // cfgfile.py's check that the file holds exactly these watermarks, in this order.
    static int Check(const std::u16string& file, std::vector<std::string> expected)
    {
        expected.insert(expected.begin(), {"check-watermarks", UnixPath(qo::W(file))});
        return RunPython("cfgfile.py", expected);
    }
};

TEST_F(WatermarkSort, OneWriteOfTheWholeStoreInIdOrder)
{
    LoadAllWatermarks();
    ASSERT_EQ(AddWatermark(Mark(5, L"Eve")), 1);
    ASSERT_EQ(AddWatermark(Mark(3, L"Cid")), 1);
    const std::string zero = "0|" + qo::Narrow(qo::U16(BuiltinWatermark(0).name));
    const std::vector<std::string> sorted = {zero, "1|Confidential", "2|Watermark", "3|Cid", "5|Eve"};
    ASSERT_EQ(Check(SettingsPath(), {zero, "1|Confidential", "2|Watermark", "5|Eve", "3|Cid"}), 0);

    // A save that fails (its new file cannot be made) writes nothing and leaves the file as it was.
    const std::string before = ReadBytes(qo::W(SettingsPath()));
    ASSERT_TRUE(CreateDirectoryW(qo::W(SettingsPath() + u".tmp"), nullptr));
    SaveRecWatch(qo::W(SettingsPath()));
    EXPECT_EQ(WatermarkStore().SortById(), 0);
    EXPECT_EQ(SaveRecStop(), 0);
    EXPECT_EQ(ReadBytes(qo::W(SettingsPath())), before);
    ASSERT_TRUE(RemoveDirectoryW(qo::W(SettingsPath() + u".tmp")));

    // The sort: one version of the file, and that one whole and in order.
    SaveRecWatch(qo::W(SettingsPath()));
    EXPECT_EQ(WatermarkStore().SortById(), 1);
    const int writes = SaveRecStop();
    EXPECT_EQ(writes, 1);
    for (int n = 1; n <= writes; ++n)
        EXPECT_EQ(Check(Version(n), sorted), 0) << "version " << n << " of the file";
    EXPECT_EQ(Check(SettingsPath(), sorted), 0);

    // A store in order is not written again.
    SaveRecWatch(qo::W(SettingsPath()));
    EXPECT_EQ(WatermarkStore().SortById(), 1);
    EXPECT_EQ(SaveRecStop(), 0);
}

}  // namespace
