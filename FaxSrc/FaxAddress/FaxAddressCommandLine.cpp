#include "FaxAddressCommandLine.h"
#include "QoWide.h"
#include <cstdlib>
#include <vector>

namespace {

const std::u16string kSeparator = u" -";

// strtol, base 10, of the text converted to the thread's ANSI code page; 0 when it is not a number.
int ReadIndex(const std::u16string& text)
{
    std::string ansi = qo::Narrow(text, CP_THREAD_ACP);
    return static_cast<int>(std::strtol(ansi.c_str(), nullptr, 10));
}

}  // namespace

FaxAddressFields SplitFaxAddressCommandLine(const std::u16string& line)
{
    std::vector<size_t> seps;
    for (size_t p = line.find(kSeparator); p != std::u16string::npos; p = line.find(kSeparator, p + 1))
        seps.push_back(p);

    FaxAddressFields out;
    if (seps.size() >= 5) {
        // A printer name may itself hold " -" (the launcher quotes nothing): the four fields after it
        // never do, so take them from the right and give the printer name everything in between.
        size_t k = seps.size();
        out.field[0] = line.substr(seps[0] + 2, seps[k - 4] - (seps[0] + 2));
        for (int i = 1; i <= 3; ++i) {
            size_t s = seps[k - 5 + i];
            out.field[i] = line.substr(s + 2, seps[k - 4 + i] - (s + 2));
        }
        out.field[4] = line.substr(seps[k - 1] + 2);
        out.count = 5;
        return out;
    }
    // Fewer separators: split from the left; the last field found runs to the end of the line.
    for (size_t i = 0; i < seps.size(); ++i) {
        size_t start = seps[i] + 2;
        out.field[i] = i + 1 < seps.size() ? line.substr(start, seps[i + 1] - start) : line.substr(start);
    }
    out.count = static_cast<int>(seps.size());
    return out;
}

void ApplyFaxAddressFields(const FaxAddressFields& f, FaxAddressGlobals& g)
{
    if (f.count > 0)
        g.PrinterName = f.field[0];
    if (f.count > 1) {
        // The launcher passes the index of its own list; anything else keeps the start value so that no
        // table of the cover page is indexed out of range.
        int v = ReadIndex(f.field[1]);
        g.ResolutionIndex = (v >= 0 && v <= 3) ? v : 1;
    }
    if (f.count > 2) {
        int v = ReadIndex(f.field[2]);
        g.PaperIndex = (v >= 0 && v <= 2) ? v : 0;
    }
    if (f.count > 3)
        g.JobIdText = f.field[3];
    if (f.count > 4)
        g.PortText = f.field[4];
    // The launcher writes exactly "USB" for a USB-connected device; anything else is a host.
    g.LinkType = g.PortText == u"USB" ? LINK_USB : LINK_TCP;
}
