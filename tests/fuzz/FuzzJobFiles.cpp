// The job files the address book hands to the fax graphics driver: the info file read back by the address
// book's own reader and by the driver's.
#include "FuzzEngine.h"
#include <cstring>
#include "WorkFolder.h"
#include "FaxJobFiles.h"

namespace {

void Run(const BYTE* data, size_t size)
{
    FaxJobInfo info;
    if (ParseFaxJobInfo(data, size, info)) {
        FUZZ_CHECK(info.numbers.size() <= FAXINFO_MAX_NUMBERS);
        for (const std::string& n : info.numbers) FUZZ_CHECK(n.size() <= FAXINFO_SLOT_SIZE);
    }
    // The driver reads the same file from the job's folder.
    std::u16string path = qofuzz::InputAsFile(data, size, u"1INFO");
    char ansi[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(path.c_str()), -1, ansi, sizeof(ansi), nullptr, nullptr);
    FaxPdev pdev;
    memset(&pdev, 0, sizeof(pdev));
    ParseFaxInfoFile(ansi, &pdev);
}

}  // namespace

QOFUZZ_MAIN("jobinfo", Run, {"000000-FAXINFO-00001", "1Cover"}, 8192)
