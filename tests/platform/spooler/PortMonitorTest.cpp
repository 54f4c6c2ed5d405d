// The port monitors of qospool.dll as the package's modules see them through the Win32 names.
#include "qotest.h"
#include "QoPortConfig.h"
#include "QoPortMonitor.h"
#include "QoThread.h"
#include "QoWide.h"

#include <cstring>
#include <map>
#include <vector>
#include <winspool.h>

using qo::U16;

namespace {

// Writes its port on construction and deletes it by name on destruction, so a test's ports go away
// even when an ASSERT leaves the test early.
struct TestPort {
    explicit TestPort(QoPortConfig config) : config(std::move(config)) { QoWritePort(this->config); }
    ~TestPort() { QoDeletePort(qo::W(config.name)); }
    QoPortConfig config;
};

QoPortConfig Tcp(const std::u16string& name, const std::u16string& ip, const std::u16string& host)
{
    // Every port it builds listens on 9100; the tests pass an empty string for whichever of ip and
    // host they leave out.
    QoPortConfig c;
    c.name = name;
    c.monitor = u"TCPMON.DLL";
    c.description = u"Standard TCP/IP Port";
    c.ipAddress = ip;
    c.hostName = host;
    c.portNumber = 9100;
    c.protocol = 1;
    c.snmpCommunity = u"public";
    c.snmpEnabled = 1;
    c.snmpIndex = 1;
    return c;
}

// The process id keeps names apart between test processes running at once: process 1234 with tag
// u"IP" gives "QoSpoolTest-1234-IP".
std::u16string Unique(const char16_t* tag) { return qo::Format(L"QoSpoolTest-%u-", GetCurrentProcessId()) + tag; }

HANDLE OpenXcv(const std::u16string& port)
{
    // The transceiver of a port is opened as a printer named ",XcvPort " plus the port name, with
    // administer rights on the local server.
    std::u16string name = u",XcvPort " + port;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE h = nullptr;
    return OpenPrinterW(const_cast<WCHAR*>(qo::W(name)), &h, &defaults) ? h : nullptr;
}

// Reads chars UTF-16 units starting at byte offset and cuts at the first NUL; with no NUL inside
// the field, find gives npos and all chars are kept.
std::u16string FieldAt(const std::vector<BYTE>& block, size_t offset, size_t chars)
{
    std::u16string text(chars, u'\0');
    std::memcpy(text.data(), block.data() + offset, chars * 2);
    return text.substr(0, text.find(u'\0'));
}

}  // namespace

// Lists the ports as a careful caller does: other processes may add ports between the size query and the
// listing, so a block that became too small is asked for again.
std::vector<BYTE> ListPorts(DWORD level, DWORD* count, DWORD* used)
{
    std::vector<BYTE> block;
    for (int attempt = 0; attempt < 10; ++attempt) {
        // The first call only learns the size; if ports are added before the second call, that
        // call fails with ERROR_INSUFFICIENT_BUFFER and the loop asks again, at most 10 times.
        DWORD needed = 0;
        EnumPortsW(nullptr, level, nullptr, 0, &needed, count);
        block.assign(needed, 0);
        if (EnumPortsW(nullptr, level, block.data(), needed, &needed, count)) {
            *used = needed;
            return block;
        }
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    }
    ADD_FAILURE() << "the port list never fitted";
    *count = 0;
    return {};
}

TEST(Ports, InstalledPortsListedWithTheirMonitorsThenWinesOwn)
{
    DWORD needed = 0, count = 0;
    // With no buffer the call must fail yet still report the size it needs.
    EXPECT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(needed, 0u);
    // Room for one PORT_INFO_2W only, so the call fails and must report no ports rather than a
    // partial list.
    std::vector<BYTE> tooSmall(sizeof(PORT_INFO_2W));  // the installed ports alone are four
    EXPECT_FALSE(EnumPortsW(nullptr, 2, tooSmall.data(), (DWORD)tooSmall.size(), &needed, &count));
    EXPECT_EQ(count, 0u);

    std::vector<BYTE> block = ListPorts(2, &count, &needed);
    auto* ports = reinterpret_cast<PORT_INFO_2W*>(block.data());
    std::map<std::u16string, std::u16string> monitors;
    for (DWORD i = 0; i < count; ++i) {
        // Every string lies inside the caller's block.
        for (const WCHAR* s : {ports[i].pPortName, ports[i].pMonitorName, ports[i].pDescription}) {
            // The strings follow the array of count structures and end before the bytes in use.
            EXPECT_GE(reinterpret_cast<const BYTE*>(s), block.data() + count * sizeof(PORT_INFO_2W));
            EXPECT_LT(reinterpret_cast<const BYTE*>(s), block.data() + needed);
        }
        // emplace reports false when the name is already a key, which catches a port listed twice.
        EXPECT_TRUE(monitors.emplace(U16(ports[i].pPortName), U16(ports[i].pMonitorName)).second)
            << "listed twice: " << qo::Narrow(U16(ports[i].pPortName));
    }
    // A missing port becomes an empty monitor name through operator[], so the comparison fails
    // instead of the test crashing.
    EXPECT_EQ(monitors[u"USB001"], u"Dynamic Print Monitor");
    EXPECT_EQ(monitors[u"IP_127.0.0.1"], u"TCPMON.DLL");
    EXPECT_EQ(monitors[u"WSD-1"], u"WSD Port Monitor");
    EXPECT_TRUE(monitors.count(u"FILE:"));  // Wine's own ports stay

    // Level 1 lists the same names (those of other tests' passing ports aside).
    std::vector<BYTE> level1 = ListPorts(1, &count, &needed);
    std::map<std::u16string, int> names;
    // Counting each name lets a duplicate show as 2 and an absent one as 0.
    for (DWORD i = 0; i < count; ++i) names[U16(reinterpret_cast<PORT_INFO_1W*>(level1.data())[i].pName)]++;
    for (const char16_t* name : {u"USB001", u"IP_127.0.0.1", u"WSD-1", u"FILE:"})
        EXPECT_EQ(names[name], 1) << qo::Narrow(name);
}

// A port rewritten again and again by another process is always listed whole: its monitor and address.
TEST(Ports, PortBeingRewrittenIsNeverSeenHalfWritten)
{
    QoPortConfig steady = Tcp(Unique(u"REWRITTEN"), u"192.0.2.77", u"");
    TestPort port(steady);
    // A static needs no capture, so the thread's lambda reads the same flag; it is reset because
    // the static outlives each run of the test.
    static volatile LONG stop;
    stop = 0;
    HANDLE writer = qo::StartThread([steady] {
        while (!stop) QoWritePort(steady);
        return DWORD(0);
    });
    ASSERT_NE(writer, nullptr);
    int missing = 0, partial = 0;
    for (int i = 0; i < 200; ++i) {
        QoPortConfig read;
        // A failed read counts as missing: a rewrite must never leave the port absent, even for a
        // moment.
        if (!QoReadPort(qo::W(steady.name), &read))
            ++missing;
        else if (read.monitor != u"TCPMON.DLL" || read.ipAddress != u"192.0.2.77" || read.portNumber != 9100)
            ++partial;
    }
    stop = 1;
    // The thread is stopped and waited for before the port it writes is deleted by TestPort.
    WaitForSingleObject(writer, 30000);
    CloseHandle(writer);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(partial, 0);
}

TEST(Transceiver, GetConfigInfoAnswersPortData1AtItsDocumentedOffsets)
{
    TestPort byIp(Tcp(Unique(u"IP"), u"192.0.2.44", u""));
    TestPort byName(Tcp(Unique(u"HOST"), u"", u"faxhost.example.test"));
    struct Case {
        const TestPort& port;
        std::u16string host, ip;
    } cases[] = {{byIp, u"", u"192.0.2.44"}, {byName, u"faxhost.example.test", u""}};
    for (const Case& c : cases) {
        HANDLE xcv = OpenXcv(c.port.config.name);
        ASSERT_NE(xcv, nullptr);
        // A 132-byte input whose dwVersion follows 128 zero bytes; version 1 is the one asked for.
        std::vector<BYTE> input(132, 0);
        input[128] = 1;  // dwVersion
        // Bytes the call leaves unwritten keep 0xCC, so a field without its NUL shows up in
        // FieldAt's result.
        std::vector<BYTE> output(964, 0xCC);
        DWORD needed = 0, status = 99;
        ASSERT_TRUE(XcvDataW(xcv, L"GetConfigInfo", input.data(), 132, output.data(), 964, &needed, &status));
        EXPECT_EQ(status, (DWORD)ERROR_SUCCESS);
        EXPECT_EQ(needed, 964u);
        // Name at byte 0 (64 chars), host at 144 (49 chars), address at 378 (16 chars), port
        // number at 952, in a 964-byte answer.
        EXPECT_EQ(FieldAt(output, 0, 64), c.port.config.name);
        EXPECT_EQ(FieldAt(output, 144, 49), c.host);
        EXPECT_EQ(FieldAt(output, 378, 16), c.ip);
        DWORD portNumber;
        std::memcpy(&portNumber, output.data() + 952, 4);
        EXPECT_EQ(portNumber, 9100u);

        // "IPAddress": the address text, the host name when there is no address.
        WCHAR address[64];
        ASSERT_TRUE(XcvDataW(xcv, L"IPAddress", nullptr, 0, reinterpret_cast<BYTE*>(address), sizeof(address),
                             &needed, &status));
        EXPECT_EQ(status, (DWORD)ERROR_SUCCESS);
        EXPECT_EQ(U16(address), c.ip.empty() ? c.host : c.ip);
        EXPECT_TRUE(ClosePrinter(xcv));
    }
}

TEST(Transceiver, RefusesBadRequestsAndOtherMonitors)
{
    HANDLE xcv = OpenXcv(u"IP_127.0.0.1");
    ASSERT_NE(xcv, nullptr);
    CONFIG_INFO_DATA_1 config = {};
    config.dwVersion = 1;
    PORT_DATA_1 data;
    DWORD needed = 0, status = 0;
    // Output too small: the size needed.
    ASSERT_TRUE(XcvDataW(xcv, L"GetConfigInfo", reinterpret_cast<BYTE*>(&config), sizeof(config),
                         reinterpret_cast<BYTE*>(&data), 100, &needed, &status));
    EXPECT_EQ(status, (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, 964u);
    // Wrong version, short input, unknown command.
    config.dwVersion = 2;
    // Only status is checked for these failures; the return value of XcvDataW is not.
    XcvDataW(xcv, L"GetConfigInfo", reinterpret_cast<BYTE*>(&config), sizeof(config), reinterpret_cast<BYTE*>(&data),
             sizeof(data), &needed, &status);
    EXPECT_NE(status, (DWORD)ERROR_SUCCESS);
    config.dwVersion = 1;
    // 100 bytes is shorter than the CONFIG_INFO_DATA_1 the command expects.
    XcvDataW(xcv, L"GetConfigInfo", reinterpret_cast<BYTE*>(&config), 100, reinterpret_cast<BYTE*>(&data),
             sizeof(data), &needed, &status);
    EXPECT_NE(status, (DWORD)ERROR_SUCCESS);
    XcvDataW(xcv, L"NoSuchCommand", nullptr, 0, nullptr, 0, &needed, &status);
    EXPECT_NE(status, (DWORD)ERROR_SUCCESS);
    EXPECT_TRUE(ClosePrinter(xcv));

    // WSD and USB ports have no standard TCP/IP configuration.
    for (const char16_t* port : {u"WSD-1", u"USB001"}) {
        xcv = OpenXcv(port);
        ASSERT_NE(xcv, nullptr);
        status = 0;
        // The call itself succeeds; the refusal is in status.
        ASSERT_TRUE(XcvDataW(xcv, L"GetConfigInfo", reinterpret_cast<BYTE*>(&config), sizeof(config),
                             reinterpret_cast<BYTE*>(&data), sizeof(data), &needed, &status));
        EXPECT_NE(status, (DWORD)ERROR_SUCCESS);
        EXPECT_TRUE(ClosePrinter(xcv));
    }
    // A port nobody has.
    EXPECT_EQ(OpenXcv(u"QoSpoolTest-no-such-port"), nullptr);
}

TEST(Forwarding, OtherNamesAndHandlesStillReachWine)
{
    // A printer handle is Wine's: it opens, answers and closes through the taken-over names.
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(L"Quorel CedarFX Fax"), &printer, nullptr));
    DWORD needed = 0;
    // A size query; its failure is expected and only needed is used.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
    EXPECT_EQ(U16(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPortName), u"IP_127.0.0.1");
    EXPECT_TRUE(ClosePrinter(printer));
    EXPECT_FALSE(ClosePrinter(printer));  // closed handles are nobody's

    WCHAR dir[MAX_PATH];
    // A name the spooler module does not take over still gets an answer.
    EXPECT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed));
}
