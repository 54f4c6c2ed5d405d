// The sheet's context and the user's settings file for the tests of the PCL6 library in this process.
#pragma once
#include "qotest.h"

#include "DriverUiContext.h"
#include "QoWide.h"
#include "SettingsStore.h"
#include "UserSettingsFile.h"

#include <memory>
#include <string>
#include <vector>

namespace pcl6test {

// A context of the driver's defaults, as the sheet starts with.
inline std::unique_ptr<DriverUiContext> NewContext(const WCHAR* driver = L"Quorel CedarFX Series PCL6")
{
    auto ctx = std::make_unique<DriverUiContext>();
    lstrcpynW(ctx->driverName, driver, 260);
    InitUiContext(ctx.get());
    return ctx;
}

// The path of the user's settings file.
inline std::u16string SettingsPath()
{
    WCHAR path[MAX_PATH] = {};
    EXPECT_TRUE(GetSettingsFilePath(path));
    return qo::U16(path);
}

// Files in the settings folder matching the pattern ("sprucesettings.dat.damaged-*"), with their paths.
inline std::vector<std::u16string> SettingsFiles(const char16_t* pattern)
{
    std::u16string folder = SettingsPath();
    folder.resize(folder.rfind(u'\\') + 1);
    std::vector<std::u16string> found;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(qo::W(folder + pattern), &data);
    if (find == INVALID_HANDLE_VALUE)
        return found;
    do
        found.push_back(folder + qo::U16(data.cFileName));
    while (FindNextFileW(find, &data));
    FindClose(find);
    return found;
}

// Removes the files of the settings folder matching the pattern, and the empty folders a test left in their
// place.
inline void RemoveSettingsFiles(const char16_t* pattern)
{
    for (const std::u16string& file : SettingsFiles(pattern))
        if (!DeleteFileW(qo::W(file)))
            RemoveDirectoryW(qo::W(file));
}

// Fills the user's settings file through the stores as a user with 5 quick settings ("Office" first, "Poster"
// also the current settings), 5 custom papers and 8 watermarks (the three built-in ones first) has it.
inline void StoreFullSettings()
{
    ASSERT_EQ(ProfileStore().Init(), 1);
    ASSERT_EQ(WatermarkStore().Init(), 1);
    auto ctx = NewContext();
    const WCHAR* profiles[] = {L"Office", L"Draft", L"Photo", L"Booklet", L"Poster"};
    for (int i = 0; i < 5; ++i) {
        ctx->publicPart->dmCopies = static_cast<short>(2 + i);
        ASSERT_EQ(ProfileStore().Save(profiles[i], ctx.get()), 1);
    }
    ASSERT_EQ(ProfileStore().SaveCurrent(profiles[4], ctx.get()), 1);
    const WCHAR* papers[] = {L"Card", L"Label", L"Postcard", L"Envelope", L"Banner"};
    for (int i = 0; i < 5; ++i) {
        CustomPaperRecord paper = {static_cast<uint16_t>(1200 + 100 * i), 2000, {}, static_cast<uint16_t>(288 + i), 0, 1,
                                   1200.f + 100 * i, 2000.f};
        lstrcpyW(paper.name, papers[i]);
        ASSERT_EQ(CustomPaperStore().Save(papers[i], paper), 1);
    }
    ASSERT_EQ(LoadAllWatermarks().size(), 3u);
    const WCHAR* marks[] = {L"Secret", L"Draft copy", L"Internal", L"Void", L"Sample"};
    for (int i = 0; i < 5; ++i) {
        WatermarkRecord mark = BuiltinWatermarks()[1];
        mark.id = static_cast<int16_t>(3 + i);
        lstrcpynW(mark.name, marks[i], 33);
        lstrcpynW(mark.text, marks[i], 65);
        ASSERT_EQ(AddWatermark(mark), 1);
    }
}

}  // namespace pcl6test
