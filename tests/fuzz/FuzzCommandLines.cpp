// The command lines the programs are started with: the address book's five fields, the status monitor's
// switch and the push-scan tool's model and display name checks. The text ends at a guard page.
#include "FuzzEngine.h"
#include <cstring>
#include "FaxAddressCommandLine.h"
#include "PushScan.h"
#include "StatusMonitorCommandLine.h"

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
    ParseStatusMonitorCommandLine(text);
    IsPlainModelToken(text);
    WCHAR name[kDisplayChars] = {};
    lstrcpynW(name, text, kDisplayChars);
    CleanDisplayName(name);
}

}  // namespace

QOFUZZ_MAIN("cmdline", Run, {" \0-\0", "\"\0", "U\0S\0B\0", "-\0K\0V\08\02\06\01\0", "\\\0", "%\0s\0"}, 8192)
