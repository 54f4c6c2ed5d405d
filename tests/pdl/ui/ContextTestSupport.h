// The sheet's context and the user's settings file for the tests of the PCL6 library in this process.
#pragma once
#include "qotest.h"

#include "DriverUiContext.h"
#include "QoWide.h"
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

}  // namespace pcl6test
