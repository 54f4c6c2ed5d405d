// The sheet's context and the user's settings file for the tests of the PCL6 library in this process.
#pragma once
#include "qotest.h"

#include "DriverUiContext.h"
#include "QoWide.h"
#include "UserSettingsFile.h"

#include <memory>
#include <string>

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

}  // namespace pcl6test
