// The fax monitor's build of the loader: one attempt, no English fallback, the error line at once.
#include "SpoolerFixture.h"
#include "TraceFixture.h"
#include "UIResource.h"

using MonitorLoader = TraceFixture;

// The trace is created as FaxMon here, the monitor's module name, so the records below are checked
// against this build of the loader.
TEST_F(MonitorLoader, OneAttemptThenTheProgramsOwnResources)
{
    CreateMarkFile();
    CTraceLog::Create(L"FaxMon");
    SpoolerFixture spool;
    std::u16string port = spool.AddPort(u"USB", u"Dynamic Print Monitor");
    std::u16string driver = qo::Format(L"QoTest-%u-MonDrv", GetCurrentProcessId());
    spool.AddDriverKey(driver, u"xxxx");
    HANDLE bad = spool.Open(spool.AddPrinter(u"M1", port, driver));
    HMODULE cell = nullptr;
    // No library exists for the "xxxx" suffix, so this build makes a single attempt, traces one
    // error and leaves cell null instead of trying the English library.
    LoadUIResourceDll(&cell, bad);
    EXPECT_EQ(cell, nullptr);
    std::vector<std::string> records = Records();
    // The five banner records come first, so record 5 is the registry lookup and record 6 the one
    // error; seven records in all means no second attempt was traced.
    ASSERT_EQ(records.size(), 7u);
    EXPECT_NE(records[5].find("] Get resourse dll from regedit.\r\n"), std::string::npos);
    EXPECT_NE(records[6].find("<ERROR> :UIResource.cpp, line:"), std::string::npos);
    EXPECT_NE(records[6].find(">>>> ERROR: LoadLibrary("), std::string::npos);
    EXPECT_NE(records[6].find("qocedarfaxxxxx.dll) failed. err: "), std::string::npos);

    // A second driver with the "enus" suffix shows that the same loader succeeds when the named
    // library exists.
    std::u16string good = qo::Format(L"QoTest-%u-MonDrvGood", GetCurrentProcessId());
    spool.AddDriverKey(good, u"enus");
    LoadUIResourceDll(&cell, spool.Open(spool.AddPrinter(u"M2", port, good)));
    EXPECT_NE(cell, nullptr);
    if (cell) FreeLibrary(cell);
}
