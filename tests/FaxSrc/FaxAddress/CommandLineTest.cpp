#include "qotest.h"
#include "AddrTrace.h"
#include "FaxAddressCommandLine.h"
#include "QoWide.h"

namespace {

struct CommandLineCase {
    const char16_t* line;
    const char16_t* printer;
    int resolution;
    int paper;
    const char16_t* job;
    const char16_t* port;
    int link;
};

const char16_t kProgram[] = u"C:\\windows\\system32\\spool\\drivers\\x64\\3\\qocedarfaxaddr.exe";

TEST(FaxAddressCommandLine, SplitsTheLaunchersFields)
{
    const CommandLineCase cases[] = {
        {u" -Fax Printer -1 -0 -123 -USB", u"Fax Printer", 1, 0, u"123", u"USB", LINK_USB},
        {u" -Fax Printer -3 -2 -77 -192.168.1.20", u"Fax Printer", 3, 2, u"77", u"192.168.1.20", LINK_TCP},
        // The launcher writes exactly "USB"; a port name is a host for the link.
        {u" -Fax -1 -0 -5 -USB001", u"Fax", 1, 0, u"5", u"USB001", LINK_TCP},
        {u" -Fax -1 -0 -5 -usb", u"Fax", 1, 0, u"5", u"usb", LINK_TCP},
        // Fields that are never reached keep their start values; no port means TCP to no host.
        {u" -Only Printer", u"Only Printer", 1, 0, u"", u"", LINK_TCP},
        {u" -P -2", u"P", 2, 0, u"", u"", LINK_TCP},
        {u"", u"", 1, 0, u"", u"", LINK_TCP},
        // Text that is not a number reads as 0; out-of-range indices keep the start values.
        {u" -P -x -y -1 -h", u"P", 0, 0, u"1", u"h", LINK_TCP},
        {u" -P -9 -7 -1 -h", u"P", 1, 0, u"1", u"h", LINK_TCP},
        // Printer names with " -" in them: the four later fields are taken from the right.
        {u" -Fax - Office -2 -1 -88 -USB", u"Fax - Office", 2, 1, u"88", u"USB", LINK_USB},
        {u" -A -B -C -3 -1 -9 -printer.local", u"A -B -C", 3, 1, u"9", u"printer.local", LINK_TCP},
        {u" -Fax -- -1 -2 -3 -USB", u"Fax --", 1, 2, u"3", u"USB", LINK_USB},
    };
    for (const CommandLineCase& c : cases) {
        std::u16string line = std::u16string(kProgram) + c.line;
        SCOPED_TRACE(qo::Narrow(line));
        FaxAddressGlobals g;
        ApplyFaxAddressFields(SplitFaxAddressCommandLine(line), g);
        EXPECT_EQ(g.PrinterName, c.printer);
        EXPECT_EQ(g.ResolutionIndex, c.resolution);
        EXPECT_EQ(g.PaperIndex, c.paper);
        EXPECT_EQ(g.JobIdText, c.job);
        EXPECT_EQ(g.PortText, c.port);
        EXPECT_EQ(g.LinkType, c.link);
    }
}

TEST(FaxAddressCommandLine, JobIdNumberReadsLikeWcstol)
{
    const std::pair<const char16_t*, int> cases[] = {
        {u"123", 123}, {u"", 0}, {u"abc", 0}, {u"42abc", 42}, {u" 7", 7}, {u"-3", -3}, {u"99999999999", 0x7FFFFFFF},
    };
    for (auto [text, number] : cases) {
        g_faxAddr.JobIdText = text;
        EXPECT_EQ(JobIdNumber(), number) << qo::Narrow(text);
    }
    g_faxAddr.JobIdText.clear();
}

TEST(FaxAddressTrace, MarksEnteringLeavingAndFacts)
{
    EXPECT_EQ(FormatTraceLine(u"发送传真", TRACE_ENTER), u"[FaxAddr]发送传真 -->\r\n");
    EXPECT_EQ(FormatTraceLine(u"发送传真", TRACE_LEAVE), u"[FaxAddr]发送传真 <--\r\n");
    EXPECT_EQ(FormatTraceLine(u"CommandLine = x", TRACE_FACT), u"[FaxAddr]CommandLine = x \r\n");
    EXPECT_EQ(FormatTraceLine(u"x", 0), u"[FaxAddr]x \r\n");
}

}  // namespace
