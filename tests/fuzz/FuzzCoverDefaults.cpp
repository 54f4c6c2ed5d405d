// The cover page defaults file "phonebook.dat": what is loaded is in range, and it saves as a whole file.
#include "FuzzEngine.h"
#include "CoverDefaults.h"

namespace {

// Loads the input as the defaults file and checks that each field is in range, then saves it and
// loads it again to check that the saved file gives the same settings back.
void Run(const BYTE* data, size_t size)
{
    std::u16string path = qofuzz::InputAsFile(data, size, COVER_DEFAULTS_FILE);
    // Cuts the file name off the path, because the load and save calls take the folder the file
    // lies in.
    std::u16string folder = path.substr(0, path.size() - std::char_traits<char16_t>::length(COVER_DEFAULTS_FILE));
    CoverSettings loaded;
    LoadCoverDefaults(folder, loaded);
    FUZZ_CHECK(loaded.style == 0 || (loaded.style >= 14 && loaded.style <= 16));
    FUZZ_CHECK(loaded.language >= 0 && loaded.language <= 13);
    FUZZ_CHECK(loaded.recipient.size() <= 258 && loaded.sender.size() <= 258 && loaded.subject.size() <= 258);
    FUZZ_CHECK(loaded.remarks.size() <= 1502);
    FUZZ_CHECK(SaveCoverDefaults(folder, loaded));
    CoverSettings again;
    LoadCoverDefaults(folder, again);
    FUZZ_CHECK(again.saveAsDefault == loaded.saveAsDefault);
    if (loaded.saveAsDefault) FUZZ_CHECK(again.style == loaded.style && again.language == loaded.language);
}

}  // namespace

// Tokens: the file's magic text and little-endian 32-bit values; 0x0e is 14, the lowest nonzero
// style the checks allow.
QOFUZZ_MAIN("phonebookdat", Run, {"000000-PHONEBOOK-0010", "\x0e\x00\x00\x00", "\x01\x00\x00\x00"}, 8192)
