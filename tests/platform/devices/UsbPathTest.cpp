// The USB port to device path lookup on SetupAPI entries written into the prefix's registry.
#include "qotest.h"
#include "GetPrinterDeviceName.h"
#include "QoWide.h"
#include "SimDevice.h"

using qotest::SimDeviceEntry;

namespace {
// The buffer holds "stale" first, so a failed lookup has to clear it. The tests expect an empty
// path on failure, not the old text.
std::u16string Lookup(const WCHAR* port, BOOL* result)
{
    WCHAR path[PRINTER_DEVICE_PATH_CHARS];
    lstrcpyW(path, L"stale");
    *result = GetPrinterDeviceName(port, path);
    return qo::U16(path);
}

// Only ASCII A to Z are lowered, which is enough to compare the paths here whatever case the
// lookup returns.
std::u16string Lower(std::u16string s)
{
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
    return s;
}
}  // namespace

TEST(UsbPath, PortNumberSelectsTheInterface)
{
    SimDeviceEntry usb91(qotest::kUsbPrintClass, u"USB\\VID_F0C3&PID_CE0F\\QOPATH91", 91, u"");
    SimDeviceEntry usb1234(qotest::kUsbPrintClass, u"USB\\VID_F0C3&PID_CE0F\\QOPATH1234", 1234, u"");
    // A multifunction device: its DOT4 transport interface carries the same port number as its printer.
    SimDeviceEntry dot4(qotest::kUsbPrintClass, u"DOT4\\VID_F0C3&PID_CE0F&MI_00\\QOPATH92", 92, u"");
    SimDeviceEntry usb92(qotest::kUsbPrintClass, u"USB\\VID_F0C3&PID_CE0F\\QOPATH92", 92, u"");

    struct Case {
        const WCHAR* port;
        const SimDeviceEntry* match;
    };
    // Matching ignores case and compares numbers: USB091 and usb091 both find port 91. USB234
    // finds nothing even though 1234 ends in 234, and no entry has port 93.
    const Case cases[] = {
        {L"USB091", &usb91}, {L"usb091", &usb91},   {L"USB1234", &usb1234},
        {L"USB234", nullptr}, {L"USB092", &usb92}, {L"USB093", nullptr},
    };
    for (const Case& c : cases) {
        BOOL ok = FALSE;
        std::u16string path = Lookup(c.port, &ok);
        EXPECT_EQ(ok, c.match != nullptr) << qo::Narrow(qo::U16(c.port));
        EXPECT_EQ(Lower(path), c.match ? Lower(c.match->Path()) : u"") << qo::Narrow(qo::U16(c.port));
    }
}

TEST(UsbPath, LookupCreatesNoKeys)
{
    // portNumber -1 writes no Port Number, so this entry carries no port for USB095 to match.
    SimDeviceEntry bare(qotest::kUsbPrintClass, u"USB\\VID_F0C3&PID_CE0F\\QOPATH95", -1, u"");
    // Remove the interface's Device Parameters key: a lookup must not bring it back.
    std::u16string hashed = u"##?#USB#VID_F0C3&PID_CE0F#QOPATH95#" + std::u16string(qotest::kUsbPrintClass);
    std::u16string params = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" +
                            std::u16string(qotest::kUsbPrintClass) + u"\\" + hashed + u"\\#\\Device Parameters";
    // After these two deletes the Device Parameters key must be gone. The final RegOpenKeyExW
    // failing shows the lookup did not create it again.
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(params)), ERROR_SUCCESS);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, qo::W(params));
    BOOL ok = TRUE;
    // The lookup must fail and must clear "stale" to an empty path.
    EXPECT_EQ(Lookup(L"USB095", &ok), u"");
    EXPECT_FALSE(ok);
    HKEY key;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, qo::W(params), 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST(UsbPath, InstalledDeviceServesPortUsb001)
{
    // This relies on the entries of the installed device, which are not written by this test: port
    // USB001 must lead to its QOCEDARFX0001 interface in the printer class.
    BOOL ok = FALSE;
    std::u16string path = Lookup(L"USB001", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Lower(path), u"\\\\?\\usb#vid_f0c3&pid_ce0f#qocedarfx0001#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
}

// The printer's interface is found while another device of its class is plugged in and out, in both classes the
// lookups walk: every lookup finds it, none gives another path.
TEST(UsbPath, AnotherDevicePluggedInAndOutDoesNotHideThePrinter)
{
    // The two GUIDs are the two class strings in cases below. FindUsbPortInterface takes the GUID,
    // and SimDeviceEntry takes the text.
    static const GUID kIppClass = {0xF2F40381, 0xF46D, 0x4E51, {0xBC, 0xE7, 0x62, 0xDE, 0x6C, 0xF2, 0xD0, 0x98}};
    static const GUID kPrinterClass = {0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};
    struct Case {
        const char16_t* classGuid;
        const GUID* classId;
    };
    const Case cases[] = {{qotest::kUsbPrintClass, &kPrinterClass},
                          {u"{F2F40381-F46D-4E51-BCE7-62DE6CF2D098}", &kIppClass}};
    for (const Case& c : cases) {
        SCOPED_TRACE(qo::Narrow(c.classGuid));
        SimDeviceEntry printer(c.classGuid, u"USB\\VID_F0C3&PID_CE0F\\QOPATH96", 96, u"");
        // Each lookup searches only the one class of the current case.
        const UsbPortLookup lookup{c.classId, false, nullptr};
        // The plugging device is declared after printer, so it is destroyed first and its thread
        // has stopped before the printer's keys are removed.
        qotest::PluggingDevice other(c.classGuid);
        const int kLookups = 400;
        int missed = 0, wrong = 0;
        // 400 lookups run while the other device is plugged in and out about every 10 ms. The
        // Plugs() check below shows the keys really changed during them.
        for (int i = 0; i < kLookups; ++i) {
            WCHAR path[PRINTER_DEVICE_PATH_CHARS];
            if (!FindUsbPortInterface(lookup, L"USB096", path)) ++missed;
            else if (Lower(qo::U16(path)) != Lower(printer.Path())) ++wrong;
        }
        EXPECT_GT(other.Plugs(), 20) << "the other device came and went while the lookups ran";
        EXPECT_EQ(missed, 0) << "of " << kLookups << " lookups";
        EXPECT_EQ(wrong, 0) << "of " << kLookups << " lookups";
    }
}
