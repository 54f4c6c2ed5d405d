// The command lines the programs are started with: the address book's five fields, the fax monitor's
// printer and message id, the status monitor's switch, the status pop-up's printer, the push-scan tool's
// model and display name checks and the program name the fax trace takes from a command line. The text
// ends at a guard page, and so do the outputs with a size.
#include "FuzzEngine.h"
#include <algorithm>
#include <cstring>
#include "FaxAddressCommandLine.h"
#include "FaxMonitorCmdLine.h"
#include "PushScan.h"
#include "StatusMonitorCommandLine.h"
#include "StatusPopupCommandLine.h"
#include "TraceLog.h"

namespace {

void Run(const BYTE* data, size_t size)
{
    static qofuzz::GuardedBuffer buffer(1 << 16);
    size_t chars = size / 2;
    WCHAR* text = reinterpret_cast<WCHAR*>(buffer.Place((chars + 1) * sizeof(WCHAR)));
    memcpy(text, data, chars * sizeof(WCHAR));
    text[chars] = 0;
    std::u16string line(reinterpret_cast<const char16_t*>(text), chars);

    FaxAddressFields fields = SplitFaxAddressCommandLine(line);
    FUZZ_CHECK(fields.count >= 0 && fields.count <= 5);
    FaxAddressGlobals g;
    ApplyFaxAddressFields(fields, g);
    std::u16string printer;
    if (GetPrinterNameFromCmdLine(text, printer)) FUZZ_CHECK(!printer.empty() && printer.size() < chars);
    BOOL splitFailed = FALSE;
    FUZZ_CHECK(GetMessageIdFromCmdLine(text, &splitFailed) >= 0);
    FUZZ_CHECK(ParseMessageId(text) >= 0);

    std::u16string popup = PrinterNameFromCommandLine(text);
    FUZZ_CHECK(popup.size() <= 259 && line.find(popup) != std::u16string::npos);

    static qofuzz::GuardedBuffer exeName(64 * sizeof(WCHAR));
    for (size_t capacity : {size_t(1), size_t(16), size_t(64)}) {
        WCHAR* out = reinterpret_cast<WCHAR*>(exeName.Place(capacity * sizeof(WCHAR)));
        TraceExeNameOfCommandLine(text, out, capacity);
        FUZZ_CHECK(std::find(out, out + capacity, WCHAR(0)) != out + capacity);
    }

    ParseStatusMonitorCommandLine(text);
    IsPlainModelToken(text);
    WCHAR name[kDisplayChars] = {};
    lstrcpynW(name, text, kDisplayChars);
    CleanDisplayName(name);
}

// The tokens as the UTF-16 text the harness reads.
std::string Utf16(const char* ascii)
{
    std::string bytes;
    for (; *ascii; ++ascii) bytes += {*ascii, '\0'};
    return bytes;
}

}  // namespace

QOFUZZ_MAIN("cmdline", Run,
            {Utf16(" -"), Utf16("\""), Utf16("USB"), Utf16("-KV8261"), Utf16("\\"), Utf16("%s"), Utf16("-\""),
             Utf16("49"), Utf16("\t")},
            8192)
