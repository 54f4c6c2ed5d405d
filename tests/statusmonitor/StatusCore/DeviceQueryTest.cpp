// The device queries against real peers, in a network namespace and Wine prefix of this test's own (see
// run-in-netns): USB vendor requests answered by the device simulator, SNMP against net-snmp's snmpd on
// 127.0.0.1:161 and [::1]:161 (and a stand-in agent for replies snmpd never sends), and whole query passes
// over printers on USB, network and other ports.
#include <winsock2.h>
#include "qotest.h"
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <map>
#include <mutex>
#include <vector>
#include "DeviceSim.h"
#include "QoPortConfig.h"
#include "QoThread.h"
#include "QoWide.h"
#include "SimDevice.h"
#include "StatusTestSupport.h"
#include "ThreadQueryStatus.h"

using qotest::DeviceSim;
using statustest::TempDir;

namespace {

// Where the program's datagrams went (IPv4 addresses in dotted text), recorded by the stand-in below.
std::mutex g_sentToLock;
std::vector<std::string> g_sentTo;

std::vector<std::string> DatagramTargets()
{
    std::lock_guard<std::mutex> hold(g_sentToLock);
    return g_sentTo;
}

}  // namespace

// Stands in for Windows Sockets' sendto in this program (hidden: no other library sees it): notes an IPv4
// destination, then sends.
extern "C" __attribute__((visibility("hidden"))) int WINAPI sendto(SOCKET s, const char* buffer, int length,
                                                                    int flags, const sockaddr* to, int toLength)
{
    if (to && to->sa_family == AF_INET) {
        const BYTE* a = reinterpret_cast<const BYTE*>(&reinterpret_cast<const sockaddr_in*>(to)->sin_addr);
        std::lock_guard<std::mutex> hold(g_sentToLock);
        g_sentTo.push_back(std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
                           std::to_string(a[3]));
    }
    using Send = int(WINAPI*)(SOCKET, const char*, int, int, const sockaddr*, int);
    static Send real = reinterpret_cast<Send>(GetProcAddress(GetModuleHandleW(L"ws2_32.dll"), "sendto"));
    return real ? real(s, buffer, length, flags, to, toLength) : SOCKET_ERROR;
}

namespace {

const char kStatusOid[] = "1.3.6.1.4.1.52817.1.1.3.16.2";
const char16_t kIppClass[] = u"{F2F40381-F46D-4E51-BCE7-62DE6CF2D098}";
const char kDriverKey[] = "Software\\Quorel CedarFX Series PCL6";

std::string Hex(const void* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; i++) {
        BYTE b = static_cast<const BYTE*>(data)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

StatusBlock Block(BYTE state, DWORD errorFlags = 0xFFFFFFFF, int group = -1, BYTE code = 0)
{
    StatusBlock block{};
    block.state = state;
    block.errorFlags = errorFlags;
    block.sleepTime = 5;
    block.tonerRemain = 61;
    block.tonerLow = 1;
    if (group >= 0)
        block.groupCode[group] = code;
    return block;
}

PrinterStatusRecord Record(const char16_t* printer, const char16_t* port)
{
    PrinterStatusRecord record{};
    memcpy(record.printerName, printer, (std::char_traits<char16_t>::length(printer) + 1) * 2);
    memcpy(record.port, port, (std::char_traits<char16_t>::length(port) + 1) * 2);
    return record;
}

// Log lines of the simulator's vendor requests: (ms since its start, "<code> <input> <capacity>").
std::vector<std::pair<int, std::string>> VendorRequests(const DeviceSim& sim)
{
    std::vector<std::pair<int, std::string>> out;
    std::string text = sim.Text("usb-ioctl.log");
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end - pos);
        size_t blank = line.find(' ');
        out.emplace_back(std::stoi(line.substr(0, blank)), line.substr(blank + 1));
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

std::string Shell(const std::string& command)
{
    std::string out;
    statustest::RunCommand(command + " 2>&1", &out);
    return out;
}

// The block snmpd serves for the status object (snmpset through its read-write community).
void SetAgentValue(const std::string& hex)
{
    std::string out = Shell("snmpset -v1 -c privat -t 1 -r 2 127.0.0.1 " + std::string(kStatusOid) + " x " + hex);
    ASSERT_NE(out.find("Hex-STRING"), std::string::npos) << out;
}

void SetCommunity(const wchar_t* value)
{
    if (value)
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Quorel CedarFX Series PCL6", L"StatusCommunity", REG_SZ,
                        value, DWORD((lstrlenW(value) + 1) * sizeof(WCHAR)));
    else
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Quorel CedarFX Series PCL6", L"StatusCommunity");
}

// ---- A BER walk for comparing datagrams field by field: (depth, tag, value of a primitive element).
struct Field {
    int depth;
    BYTE tag;
    std::string value;
};

bool Walk(const BYTE* p, size_t size, int depth, std::vector<Field>* out)
{
    size_t i = 0;
    while (i < size) {
        if (size - i < 2)
            return false;
        BYTE tag = p[i];
        size_t length = p[i + 1];
        i += 2;
        if (length & 0x80) {
            size_t n = length & 0x7F;
            if (n == 0 || n > 2 || size - i < n)
                return false;
            length = 0;
            while (n--)
                length = (length << 8) | p[i++];
        }
        if (size - i < length)
            return false;
        bool constructed = tag & 0x20;
        out->push_back({ depth, tag, constructed ? std::string() : Hex(p + i, length) });
        if (constructed && !Walk(p + i, length, depth + 1, out))
            return false;
        i += length;
    }
    return true;
}

class Winsock {
public:
    Winsock() { WSAStartup(MAKEWORD(2, 2), &wsa_); }
    ~Winsock() { WSACleanup(); }

private:
    WSADATA wsa_;
};

SOCKET UdpSocket(const char* address, int port, DWORD timeoutMs)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(u_short(port));
    a.sin_addr.s_addr = inet_addr(address);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof(timeoutMs));
    return s;
}

// The GetResponse an agent sends for the status object, with its parts open to change.
struct Reply {
    int version = 0;
    std::string community = "public";
    BYTE pduTag = 0xA2;
    int requestId = 0;
    int errorStatus = 0;
    std::string oid = "2b06010401839c510101031002";
    std::string value;  // the OCTET STRING's bytes, hex
    std::string trailer;

    std::vector<BYTE> Bytes() const
    {
        auto tlv = [](BYTE tag, const std::string& body) {
            std::string out(1, char(tag));
            if (body.size() < 128) {
                out += char(body.size());
            } else {
                out += char(0x81);
                out += char(body.size());
            }
            return out + body;
        };
        auto bin = [](const std::string& hex) {
            std::string out;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
            return out;
        };
        std::string binding = tlv(0x30, tlv(0x06, bin(oid)) + tlv(0x04, bin(value)));
        std::string pdu = tlv(pduTag, tlv(0x02, std::string(1, char(requestId))) +
                                          tlv(0x02, std::string(1, char(errorStatus))) +
                                          tlv(0x02, std::string(1, '\0')) + tlv(0x30, binding));
        std::string message = tlv(0x30, tlv(0x02, std::string(1, char(version))) + tlv(0x04, community) + pdu);
        message += bin(trailer);
        return std::vector<BYTE>(message.begin(), message.end());
    }
};

// A stand-in agent on <address>:161 (standin_agent.py: a process outside Wine, which keeps port 161 for
// agents of its own) that answers every request with `reply`, sent from `from` when given.
class StandInAgent {
public:
    StandInAgent(const std::string& address, const Reply& reply, const char* from = nullptr)
    {
        TempDirName();
        std::string script = std::string(getenv("QO_SOURCE_DIR")) + "/tests/statusmonitor/StatusCore/standin_agent.py";
        std::vector<BYTE> bytes = reply.Bytes();
        std::vector<std::string> args = { "/usr/bin/python3", script, address, Hex(bytes.data(), bytes.size()), dir_ };
        if (from)
            args.push_back(from);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        for (int i = 0; i < 2000 && pid_ > 0 && access((dir_ + "/ready").c_str(), F_OK) != 0; i++)
            usleep(10000);
    }
    ~StandInAgent()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        Shell("rm -rf " + statustest::ShellQuote(dir_));
    }
    bool Listening() const { return pid_ > 0 && access((dir_ + "/ready").c_str(), F_OK) == 0; }
    int Requests() const
    {
        int n = 0;
        while (access((dir_ + "/request-" + std::to_string(n + 1) + ".bin").c_str(), F_OK) == 0)
            n++;
        return n;
    }
    std::string FirstRequestHex() const
    {
        std::string bytes;
        statustest::RunCommand("od -An -v -tx1 " + dir_ + "/request-1.bin | tr -d ' \\n'", &bytes);
        return bytes;
    }

private:
    void TempDirName()
    {
        static int serial = 0;
        dir_ = std::string(getenv("QO_BINARY_DIR")) + "/statuscore-netns/agent-" + std::to_string(getpid()) + "-" +
               std::to_string(serial++);
        mkdir(dir_.c_str(), 0755);
    }
    pid_t pid_ = -1;
    std::string dir_;
};

const char kRequestHex[] = "302b020100040670756" "26c6963a01e020100020100020100301330110"
                           "60d2b06010401839c5101010310020500";

}  // namespace

// ---- USB: the vendor requests to the device simulator through the device layer.

class UsbStatusTest : public testing::Test {
protected:
    // Port USB051 as a USB printer interface and, first in the status monitor's lookup, in the second
    // printing class, both served by the simulator.
    void Register(const DeviceSim& sim)
    {
        std::u16string link = qo::Widen(sim.Address()) + u":9101";
        usb_.reset();
        ipp_.reset();
        usb_.reset(new qotest::SimDeviceEntry(qotest::kUsbPrintClass, u"USB\\VID_F0C3&PID_CE0F\\QOSTATUS51", 51, link));
        ipp_.reset(new qotest::SimDeviceEntry(kIppClass, u"USB\\VID_F0C3&PID_CE0F\\QOSTATUS51IPP", 51, link));
    }
    TempDir dir_{ u"usbstatus" };
    StatusFile file_{ dir_.File(u"qocedarsm.dat") };
    std::unique_ptr<qotest::SimDeviceEntry> usb_, ipp_;
};

TEST_F(UsbStatusTest, OneVendorRequestGivesTheDecodedBlock)
{
    StatusBlock block = Block(5, ~(1u << 2), 2, 2);
    block.group4SubCode = 2;
    DeviceSim sim("127.0.0.51", { "--status-block", Hex(&block, sizeof(block)) + "00ff" });
    ASSERT_TRUE(sim.Ready());
    Register(sim);
    PrinterStatusRecord record = Record(u"Status USB", u"USB051");
    int notify = -1;
    ASSERT_TRUE(QueryUsbStatus(record, file_, &notify));
    EXPECT_EQ(record.category, 4);
    EXPECT_EQ(record.code, 10);
    EXPECT_EQ(notify, 1);
    auto requests = VendorRequests(sim);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].second, "0022003c 000000 255");
    // The second printing class is asked first; the path is kept for the next pass.
    std::u16string cached = file_.ReadText(L"Status USB", SF_DEVICE_NAME, 260);
    EXPECT_NE(qo::Narrow(cached).find("f2f40381"), std::string::npos) << qo::Narrow(cached);
    EXPECT_EQ(file_.ReadInt(L"Status USB", SF_TONER_REMAIN), 61);
}

TEST_F(UsbStatusTest, ThreeAttemptsTwentyMillisecondsApart)
{
    StatusBlock ready = Block(0);
    struct Case {
        const char* what;
        std::vector<std::string> switches;
        BOOL answered;
    };
    const Case cases[] = {
        { "two failures, then an answer", { "--status-fail", "2" }, TRUE },
        { "three failures", { "--status-fail", "3" }, FALSE },
        { "a reply one byte short of the block", { "--status-block", Hex(&ready, 59) }, FALSE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSim sim("127.0.0.51", c.switches);
        ASSERT_TRUE(sim.Ready());
        Register(sim);
        PrinterStatusRecord record = Record(u"Status USB", u"USB051");
        int notify = -1;
        EXPECT_EQ(QueryUsbStatus(record, file_, &notify), c.answered);
        if (c.answered) {
            EXPECT_EQ(record.category, 128);
            EXPECT_EQ(record.code, 133) << "the simulator's own device is ready (state 1)";
        } else {
            EXPECT_EQ(record.category, 126);
            EXPECT_EQ(record.code, 0);
        }
        auto requests = VendorRequests(sim);
        ASSERT_EQ(requests.size(), 3u);
        for (size_t i = 0; i < requests.size(); i++) {
            EXPECT_EQ(requests[i].second, "0022003c 000000 255");
            if (i > 0) {
                EXPECT_GE(requests[i].first - requests[i - 1].first, 15) << "request " << i;
            }
        }
    }
}

TEST_F(UsbStatusTest, CachedPathIsUsedUntilThePortNameChanges)
{
    DeviceSim sim("127.0.0.51");
    ASSERT_TRUE(sim.Ready());
    Register(sim);
    LPCWSTR printer = L"Status USB";
    file_.WriteText(printer, SF_PORT_NAME, L"USB051");
    file_.WriteText(printer, SF_DEVICE_NAME, L"\\\\?\\usb#vid_f0c3&pid_ce0f#gone#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
    PrinterStatusRecord record = Record(u"Status USB", u"USB051");
    int notify = -1;
    // Same port name: no lookup, the cached path no longer opens.
    EXPECT_FALSE(QueryUsbStatus(record, file_, &notify));
    EXPECT_EQ(record.category, 126);
    EXPECT_TRUE(VendorRequests(sim).empty());
    // Another port name since the last pass: a new lookup, a rewritten path.
    file_.WriteText(printer, SF_PORT_NAME, L"USB009");
    EXPECT_TRUE(QueryUsbStatus(record, file_, &notify));
    EXPECT_EQ(record.category, 128);
    EXPECT_EQ(VendorRequests(sim).size(), 1u);
    EXPECT_NE(qo::Narrow(file_.ReadText(printer, SF_DEVICE_NAME, 260)).find("qostatus51ipp"), std::string::npos);
}

TEST_F(UsbStatusTest, SecondClassLookupSkipsDot4Interfaces)
{
    DeviceSim sim("127.0.0.51");
    ASSERT_TRUE(sim.Ready());
    Register(sim);
    // A DOT4 transport interface of the same port, and one alone on port 52.
    qotest::SimDeviceEntry dot4(kIppClass, u"DOT4\\VID_F0C3&PID_CE0F\\QOSTATUS51", 51, u"");
    qotest::SimDeviceEntry dot4Only(kIppClass, u"DOT4\\VID_F0C3&PID_CE0F\\QOSTATUS52", 52, u"");
    WCHAR path[260];
    ASSERT_TRUE(GetPrinterDeviceName_IPP(L"usb051", path));
    std::string found = qo::Narrow(qo::U16(path));
    EXPECT_NE(found.find("qostatus51ipp"), std::string::npos) << found;
    EXPECT_EQ(found.find("dot4"), std::string::npos) << found;
    EXPECT_FALSE(GetPrinterDeviceName_IPP(L"USB052", path));
    EXPECT_EQ(path[0], 0);
}

TEST_F(UsbStatusTest, DeviceInformation)
{
    DeviceSim sim("127.0.0.51", { "--device-version", "7.1.3.9" });
    ASSERT_TRUE(sim.Ready());
    Register(sim);
    BYTE info[DEVICE_INFO_SIZE];
    GetDeviceInfo(L"USB051", info);
    EXPECT_EQ(Hex(info, 4), "07010309");
    EXPECT_EQ(Hex(info + 4, DEVICE_INFO_SIZE - 4), std::string(2 * (DEVICE_INFO_SIZE - 4), '0'));
    auto requests = VendorRequests(sim);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].second, "0022003c 010000 255");
    // A port without a device: zeros.
    memset(info, 0xAA, sizeof(info));
    GetDeviceInfo(L"USB077", info);
    EXPECT_EQ(Hex(info, DEVICE_INFO_SIZE), std::string(2 * DEVICE_INFO_SIZE, '0'));
}

// The monitor finds its printer while other devices of both classes are plugged in and out: every pass that
// looks the path up (none kept from the last) reaches the device, by the class that has the printer.
TEST_F(UsbStatusTest, PrinterIsFoundWhileOtherDevicesComeAndGo)
{
    struct Case {
        const char* what;
        bool secondClass;        // the printer has an interface in the second printing class too
        const char* pathHolds;   // what the path found holds
    };
    const Case cases[] = {
        { "both classes: the second class's interface", true, "qostatus51ipp" },
        { "the USB printer class alone", false, "{28d78fad" },
    };
    DeviceSim sim("127.0.0.51");
    ASSERT_TRUE(sim.Ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Register(sim);
        if (!c.secondClass)
            ipp_.reset();
        qotest::PluggingDevice otherPrinter(qotest::kUsbPrintClass), otherIpp(kIppClass);
        const size_t before = VendorRequests(sim).size();
        const int kPasses = 40;
        int offline = 0, elsewhere = 0;
        for (int i = 0; i < kPasses; i++) {
            file_.WriteText(L"Status USB", SF_DEVICE_NAME, L"");
            PrinterStatusRecord record = Record(u"Status USB", u"USB051");
            int notify = -1;
            if (!QueryUsbStatus(record, file_, &notify) || record.category != 128)
                offline++;
            std::u16string path = file_.ReadText(L"Status USB", SF_DEVICE_NAME, 260);
            if (qo::Narrow(path).find(c.pathHolds) == std::string::npos)
                elsewhere++;
        }
        EXPECT_GT(otherPrinter.Plugs() + otherIpp.Plugs(), 20) << "the other devices came and went meanwhile";
        EXPECT_EQ(offline, 0) << "of " << kPasses << " passes";
        EXPECT_EQ(elsewhere, 0) << "of " << kPasses << " passes";
        EXPECT_EQ(VendorRequests(sim).size() - before, size_t(kPasses));
    }
}

// ---- SNMP.

class SnmpStatusTest : public testing::Test {
protected:
    void SetUp() override { SetCommunity(nullptr); }
    void TearDown() override { SetCommunity(nullptr); }
    // One query of the printer at `address`: whether it was answered, and how long it took.
    BOOL Query(const char16_t* address, PrinterStatusRecord* record, DWORD* elapsed = nullptr, int* notify = nullptr)
    {
        *record = Record(u"Status Net", address);
        int n = -1;
        DWORD start = GetTickCount();
        BOOL ok = QuerySnmpStatus(*record, file_, false, &n);
        if (elapsed)
            *elapsed = GetTickCount() - start;
        if (notify)
            *notify = n;
        return ok;
    }
    // A query that the peer is expected to answer. An exchange waits 3 x 3 x 5 ms for the reply, so on a
    // machine under heavy load a slow agent can miss it: a few tries.
    BOOL QueryAnswered(const char16_t* address, PrinterStatusRecord* record, int* notify = nullptr)
    {
        for (int attempt = 0; attempt < 5; attempt++) {
            if (Query(address, record, nullptr, notify))
                return TRUE;
        }
        return FALSE;
    }
    Winsock winsock_;
    TempDir dir_{ u"snmpstatus" };
    StatusFile file_{ dir_.File(u"qocedarsm.dat") };
};

TEST_F(SnmpStatusTest, RequestIsTheOneSnmpgetSends)
{
    BYTE request[SNMP_REQUEST_SIZE];
    BuildSnmpStatusRequest("public", request);
    EXPECT_EQ(Hex(request, sizeof(request)), kRequestHex);

    // What snmpget sends for the same object, caught on a port of our own.
    SOCKET s = UdpSocket("127.0.0.1", 1161, 20000);
    ASSERT_NE(s, INVALID_SOCKET);
    Shell(std::string("(snmpget -v1 -c public -t 1 -r 0 127.0.0.1:1161 ") + kStatusOid + " >/dev/null 2>&1 &)");
    BYTE theirs[512];
    int got = recv(s, reinterpret_cast<char*>(theirs), sizeof(theirs), 0);
    closesocket(s);
    ASSERT_GT(got, 0);
    std::vector<Field> ours, reference;
    ASSERT_TRUE(Walk(request, sizeof(request), 0, &ours));
    ASSERT_TRUE(Walk(theirs, size_t(got), 0, &reference));
    ASSERT_EQ(ours.size(), reference.size());
    for (size_t i = 0; i < ours.size(); i++) {
        SCOPED_TRACE(testing::Message() << "field " << i);
        EXPECT_EQ(ours[i].depth, reference[i].depth);
        EXPECT_EQ(ours[i].tag, reference[i].tag);
        // Field 4 is the request-id, which snmpget draws at random (and so its length and those around it).
        if (i != 4) {
            EXPECT_EQ(ours[i].value, reference[i].value);
        }
    }
    EXPECT_EQ(reference[4].tag, 0x02);
    EXPECT_EQ(reference[3].tag, 0xA0);
}

TEST_F(SnmpStatusTest, AgentAnswerIsDecoded)
{
    StatusBlock block = Block(4);
    SetAgentValue(Hex(&block, sizeof(block)));
    PrinterStatusRecord record;
    int notify = -1;
    ASSERT_TRUE(QueryAnswered(u"127.0.0.1", &record, &notify));
    EXPECT_EQ(record.category, 128);
    EXPECT_EQ(record.code, 132);
    EXPECT_EQ(notify, 1);
    EXPECT_EQ(file_.ReadInt(L"Status Net", SF_TONER_LOW), 1);
    // A longer value: its last 60 bytes are the block.
    StatusBlock error = Block(5, ~(1u << 3), 3, 1);
    SetAgentValue(std::string(80, 'e') + Hex(&error, sizeof(error)));
    ASSERT_TRUE(QueryAnswered(u"127.0.0.1", &record));
    EXPECT_EQ(record.category, 8);
    EXPECT_EQ(record.code, 1);
    // The same exchange over IPv6, with the literal "::1" and with one that starts with a letter.
    block = Block(1);
    SetAgentValue(Hex(&block, sizeof(block)));
    ASSERT_TRUE(QueryAnswered(u"::1", &record));
    EXPECT_EQ(record.code, 133);
    ASSERT_TRUE(QueryAnswered(u"fd00::51", &record));
    EXPECT_EQ(record.code, 133);
}

TEST_F(SnmpStatusTest, AgentRefusalsAreNoAnswer)
{
    StatusBlock block = Block(0);
    SetAgentValue(Hex(&block, sizeof(block)));
    struct Case {
        const char* what;
        const wchar_t* community;
    };
    // A community the agent does not know (it stays silent) and one whose view lacks the object
    // (noSuchName). A value that is not six printable characters falls back to the default.
    for (const Case& c : { Case{ "wrong community", L"wrong1" }, Case{ "noSuchName", L"other1" } }) {
        SCOPED_TRACE(c.what);
        SetCommunity(c.community);
        PrinterStatusRecord record;
        DWORD elapsed = 0;
        EXPECT_FALSE(Query(u"127.0.0.1", &record, &elapsed));
        EXPECT_EQ(record.category, 0);
        EXPECT_EQ(file_.ReadText(L"Status Net", SF_TONER_REMAIN, 16), u"");
        // Three attempts of three 5 ms receives (a refusal that arrives takes the place of one), then no IPv6
        // exchange for an IPv4 address: 30 to 45 ms. Up to a second leaves room for a loaded machine and still
        // tells it from the 100 ms pauses of a slow network or from longer receive time-outs.
        EXPECT_GE(elapsed, 30u);
        EXPECT_LT(elapsed, 1000u);
    }
    for (const wchar_t* bad : { L"abc", L"public7", L"pub\tlc", L"p\u00e4blic" }) {
        SetCommunity(bad);
        EXPECT_EQ(SnmpCommunity(), "public");
    }
    SetCommunity(L"secre7");
    EXPECT_EQ(SnmpCommunity(), "secre7");
}

// Replies of a stand-in agent on 127.0.0.3: only a reply to this very request, from the queried address,
// is an answer.
TEST_F(SnmpStatusTest, OnlyAMatchingReplyFromTheQueriedAddressCounts)
{
    StatusBlock block = Block(2);
    std::string blockHex = Hex(&block, sizeof(block));
    struct Case {
        const char* what;
        Reply reply;
        const char* from;
        BOOL answered;
    };
    auto with = [&](auto change) {
        Reply r;
        r.value = blockHex;
        change(r);
        return r;
    };
    const Case cases[] = {
        { "a valid reply", with([](Reply&) {}), nullptr, TRUE },
        { "from a foreign address", with([](Reply&) {}), "127.0.0.4", FALSE },
        { "version 2c", with([](Reply& r) { r.version = 1; }), nullptr, FALSE },
        { "another community", with([](Reply& r) { r.community = "privat"; }), nullptr, FALSE },
        { "a GetRequest", with([](Reply& r) { r.pduTag = 0xA0; }), nullptr, FALSE },
        { "another request-id", with([](Reply& r) { r.requestId = 7; }), nullptr, FALSE },
        { "an error status", with([](Reply& r) { r.errorStatus = 2; }), nullptr, FALSE },
        { "another object", with([](Reply& r) { r.oid = "2b06010401839c510101031003"; }), nullptr, FALSE },
        { "59 bytes of value", with([&](Reply& r) { r.value = blockHex.substr(2); }), nullptr, FALSE },
        { "bytes after the message", with([](Reply& r) { r.trailer = "00"; }), nullptr, FALSE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInAgent agent("127.0.0.3", c.reply, c.from);
        ASSERT_TRUE(agent.Listening());
        PrinterStatusRecord record;
        if (c.answered) {
            EXPECT_TRUE(QueryAnswered(u"127.0.0.3", &record));
            EXPECT_EQ(record.code, 130);
        } else {
            EXPECT_FALSE(Query(u"127.0.0.3", &record));
            EXPECT_EQ(record.code, 0);
            // Three attempts, each one datagram (the agent may still be writing down the last).
            for (int i = 0; i < 100 && agent.Requests() < 3; i++)
                Sleep(20);
            EXPECT_EQ(agent.Requests(), 3);
        }
        EXPECT_EQ(agent.FirstRequestHex(), kRequestHex);
    }
}

// ---- Whole passes of the query thread.

namespace {

const char16_t kPassPrinters[][2][40] = {
    // name, port
    { u"Status Pass USB", u"USB051" },
    { u"Status Pass Net", u"QOSTATUS_NET" },
    { u"Status Pass Broadcast", u"QOSTATUS_BCAST" },
    { u"Status Pass V6", u"QOSTATUS_V6" },
    { u"Status Pass Offline", u"QOSTATUS_NET" },
    { u"Status Pass Other", u"QOSTATUS_FILE" },
};

void WriteText(HKEY key, LPCWSTR name, const std::u16string& value)
{
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD((value.size() + 1) * 2));
}

void AddPrinter(const std::u16string& name, const std::u16string& driver, const std::u16string& port, DWORD attributes)
{
    std::u16string path = u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + name;
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(path), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    WriteText(key, L"Name", name);
    WriteText(key, L"Port", port);
    WriteText(key, L"Printer Driver", driver);
    WriteText(key, L"Print Processor", u"winprint");
    WriteText(key, L"Datatype", u"RAW");
    RegSetValueExW(key, L"Attributes", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&attributes), 4);
    DWORD zero = 0;
    RegSetValueExW(key, L"Status", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
    RegCloseKey(key);
}

void AddPort(const std::u16string& name, const std::u16string& monitor, const std::u16string& address)
{
    QoPortConfig port;
    port.name = name;
    port.monitor = monitor;
    port.description = u"status test port";
    port.ipAddress = address;
    port.portNumber = 9100;
    port.protocol = 1;
    ASSERT_EQ(QoWritePort(port), ERROR_SUCCESS);
}

// A message-only window that collects what the query thread posts.
class PassWindow {
public:
    PassWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &PassWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QoStatusPassWindow";
        RegisterClassW(&wc);
        hwnd = CreateWindowW(L"QoStatusPassWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~PassWindow() { DestroyWindow(hwnd); }

    // Pumps messages until a pass ended (WM_REFRESH_LIST) or the time is up.
    bool WaitForPass(DWORD timeoutMs)
    {
        DWORD start = GetTickCount();
        passes = 0;
        while (!passes && GetTickCount() - start < timeoutMs) {
            MSG msg;
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            else
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        return passes > 0;
    }

    HWND hwnd = nullptr;
    int passes = 0;
    std::map<std::string, std::pair<PrinterStatusRecord, LPARAM>> posted;  // printer name -> (record, notify)
    std::vector<PrinterStatusRecord> list;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<PassWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && msg == WM_PRINTER_STATUS) {
            auto record = TakePrinterStatus(wParam);
            self->posted[qo::Narrow(qo::U16(record->printerName))] = { *record, lParam };
            return 0;
        }
        if (self && msg == WM_REFRESH_LIST) {
            auto records = TakePrinterStatusList(wParam);
            self->list.assign(records.get(), records.get() + lParam);
            self->passes++;
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
};

}  // namespace

class QueryPassTest : public UsbStatusTest {
protected:
    void SetUp() override
    {
        SetCommunity(nullptr);
        AddPort(u"USB051", u"Dynamic Print Monitor", u"");
        AddPort(u"QOSTATUS_NET", u"TCPMON.DLL", u"127.0.0.1");
        AddPort(u"QOSTATUS_BCAST", u"TCPMON.DLL", u"255.1.2.3");
        AddPort(u"QOSTATUS_V6", u"TCPMON.DLL", u"::1");
        AddPort(u"QOSTATUS_FILE", u"Local Port", u"");
        const char16_t* pcl6 = u"Quorel CedarFX Series PCL6";
        for (const auto& p : kPassPrinters) {
            DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
            if (std::u16string(p[0]) == u"Status Pass Offline")
                attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
            AddPrinter(p[0], std::u16string(p[0]) == u"Status Pass Other" ? u"Quorel Larch PCL6" : pcl6, p[1], attributes);
        }
        // Not of the series, or not this package's kind of driver: never asked.
        AddPrinter(u"Status Pass PS", u"Quorel CedarFX Series PS", u"QOSTATUS_NET", PRINTER_ATTRIBUTE_LOCAL);
        AddPrinter(u"Status Pass Other Maker", u"Other Laser PCL6", u"QOSTATUS_NET", PRINTER_ATTRIBUTE_LOCAL);
    }

    // One pass on a thread of its own; false when it did not end in time.
    bool RunPass(PassWindow& window)
    {
        CThreadQueryStatus* thread = AfxBeginThread<CThreadQueryStatus>(THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        if (!thread)
            return false;
        thread->SetNotifyWindow(window.hwnd);
        thread->SetStatusFile(file_.Path());
        thread->SetStringModule(GetModuleHandleW(nullptr));
        thread->ResumeThread();
        while (!thread->PostThreadMessage(WM_QUERY_STATUS, 0, 0))
            Sleep(10);
        bool ended = window.WaitForPass(60000);
        thread->PostThreadMessage(WM_QUIT, 0, 0);
        return ended;
    }
};

TEST_F(QueryPassTest, EveryMonitoredPrinterIsAskedTheWayItsPortSays)
{
    StatusBlock usbBlock = Block(5, ~(1u << 1), 1, 2);  // (2, 2)
    DeviceSim sim("127.0.0.51", { "--status-block", Hex(&usbBlock, sizeof(usbBlock)) });
    ASSERT_TRUE(sim.Ready());
    Register(sim);
    StatusBlock netBlock = Block(0);
    SetAgentValue(Hex(&netBlock, sizeof(netBlock)));

    // The network printers' agent has 45 ms to answer; on a loaded machine a pass may miss it, so up to
    // three passes until both network printers were answered.
    PassWindow window;
    for (int pass = 0; pass < 3; pass++) {
        window.posted.clear();
        ASSERT_TRUE(RunPass(window));
        if (window.posted["Status Pass Net"].first.category == 128 && window.posted["Status Pass V6"].first.category == 128)
            break;
    }

    std::vector<std::string> listed;
    for (const PrinterStatusRecord& r : window.list)
        listed.push_back(qo::Narrow(qo::U16(r.printerName)));
    for (const auto& p : kPassPrinters)
        EXPECT_NE(std::find(listed.begin(), listed.end(), qo::Narrow(p[0])), listed.end()) << qo::Narrow(p[0]);
    for (const char* never : { "Status Pass PS", "Status Pass Other Maker", "Quorel CedarFX Fax" })
        EXPECT_EQ(std::find(listed.begin(), listed.end(), never), listed.end()) << never;

    struct Expect {
        const char* printer;
        BYTE category, code;
        LPARAM notify;
        int portType;
        const char* port;
    };
    const Expect expected[] = {
        { "Status Pass USB", 2, 2, 1, 1, "USB051" },
        { "Status Pass Net", 128, 128, 0, 2, "127.0.0.1" },
        { "Status Pass Broadcast", 126, 0, 0, 2, "255.1.2.3" },
        { "Status Pass V6", 128, 128, 0, 2, "::1" },
        { "Status Pass Offline", 126, 0, 0, 2, "127.0.0.1" },
        { "Status Pass Other", 126, 0, 0, 0, "QOSTATUS_FILE" },
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.printer);
        auto it = window.posted.find(e.printer);
        ASSERT_NE(it, window.posted.end());
        const PrinterStatusRecord& r = it->second.first;
        EXPECT_EQ(r.category, e.category);
        EXPECT_EQ(r.code, e.code);
        EXPECT_EQ(it->second.second, e.notify);
        EXPECT_EQ(qo::Narrow(qo::U16(r.port)), e.port);
        EXPECT_EQ(file_.ReadInt(qo::W(qo::Widen(e.printer)), SF_PORT_TYPE), e.portType);
    }
    // The network printers' agent was asked, and no datagram went to the broadcast-like address.
    std::vector<std::string> targets = DatagramTargets();
    EXPECT_NE(std::find(targets.begin(), targets.end(), "127.0.0.1"), targets.end());
    EXPECT_EQ(std::find(targets.begin(), targets.end(), "255.1.2.3"), targets.end());
    // Only the USB printer's queue reaches the USB device, once a pass.
    EXPECT_GE(VendorRequests(sim).size(), 1u);
    EXPECT_LE(VendorRequests(sim).size(), 3u);
    EXPECT_EQ(qo::Narrow(qo::U16(window.posted["Status Pass Broadcast"].first.statusText)), "Off line");

    // A state the decoding does not know: the printer is listed but not posted.
    StatusBlock unknown = Block(8);
    std::string hex = Hex(&unknown, sizeof(unknown));
    FILE* f = fopen((sim.RecordDir() + "/status-block.hex").c_str(), "w");
    ASSERT_TRUE(f);
    fputs(hex.c_str(), f);
    fclose(f);
    PassWindow second;
    ASSERT_TRUE(RunPass(second));
    EXPECT_EQ(second.posted.count("Status Pass USB"), 0u);
    EXPECT_EQ(second.posted.count("Status Pass Net"), 1u);
    bool listedUsb = false;
    for (const PrinterStatusRecord& r : second.list) {
        if (qo::U16(r.printerName) == u"Status Pass USB") {
            listedUsb = true;
            EXPECT_EQ(r.category, 0);
        }
    }
    EXPECT_TRUE(listedUsb);
}

TEST(StatusQueries, PrinterFilterAndAddressRule)
{
    struct Case {
        const wchar_t* driver;
        const wchar_t* server;
        bool monitored;
    };
    const Case cases[] = {
        { L"Quorel CedarFX Series PCL6", nullptr, true },
        { L"Quorel Larch Series PCL6", nullptr, true },
        { L"Quorel Birch 200", L"", true },
        { L"Quorel CedarFX Series PS", nullptr, false },
        { L"Quorel CedarFX Series PCL5e", nullptr, false },
        { L"Quorel CedarFX Fax", nullptr, false },
        { L"quorel cedarfx series pcl6", nullptr, false },
        { L"Other Laser", nullptr, false },
        { L"Quorel CedarFX Series PCL6", L"\\\\OTHERPC", false },
    };
    for (const Case& c : cases) {
        PRINTER_INFO_2W p{};
        p.pDriverName = const_cast<LPWSTR>(c.driver);
        p.pServerName = const_cast<LPWSTR>(c.server);
        EXPECT_EQ(IsMonitoredPrinter(p), c.monitored) << qo::Narrow(qo::U16(c.driver));
    }
    for (const wchar_t* ok : { L"127.0.0.1", L"10.255.0.1", L"2551.0.0.1", L"", L"printer.local", L"::1" })
        EXPECT_TRUE(IsUsableIpAddress(ok)) << qo::Narrow(qo::U16(ok));
    for (const wchar_t* bad : { L"255.255.255.255", L"255.1.2.3", L"255" })
        EXPECT_FALSE(IsUsableIpAddress(bad)) << qo::Narrow(qo::U16(bad));

    PRINTER_INFO_2W offline{};
    offline.pPrinterName = const_cast<LPWSTR>(L"No such printer");
    offline.Attributes = PRINTER_ATTRIBUTE_WORK_OFFLINE;
    EXPECT_EQ(CheckSpoolerState(offline), 0);
    PRINTER_INFO_2W paused = offline;
    paused.Attributes = 0;
    paused.Status = PRINTER_STATUS_PAUSED;
    EXPECT_EQ(CheckSpoolerState(paused), 1);
    PRINTER_INFO_2W plain = offline;
    plain.Attributes = 0;
    EXPECT_EQ(CheckSpoolerState(plain), 2);
}
