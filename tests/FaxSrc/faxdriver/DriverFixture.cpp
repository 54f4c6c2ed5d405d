/*
 * Builds and checks the bytes a fax job passes around in tests. It writes the hand-off info record
 * into the work folder and parses the job stream the driver writes into its settings block,
 * numbers and TIFF. It also runs shell tools and manages per-process temporary files.
 * ParseJobStream reads the stream front to back and stops at the first mismatch, leaving a reason
 * in error.
 */
#include "DriverFixture.h"
#include "qocommand.h"
#include "WorkFolder.h"

#include <cstdio>

// Asks the engine for the work folder into a MAX_PATH buffer and returns it as a string.
std::string WorkFolder()
{
    char folder[MAX_PATH];
    GetQuorelDir(folder, sizeof folder);
    return folder;
}

// Record layout: 20-character tag, one count byte, a 32-byte slot per number, one cover-flag byte,
// then a 32-byte cover name. With two numbers that is 20 + 1 + 64 + 1 + 32 = 118 bytes.
std::string InfoFile(const std::vector<std::string>& numbers, BYTE coverFlag, const std::string& coverName)
{
    std::string f = "000000-FAXINFO-00001";
    // The count is a single byte, so 256 numbers would wrap to 0.
    f += static_cast<char>(numbers.size());
    for (const std::string& n : numbers) {
        std::string slot = n.substr(0, 32);
        slot.resize(32, '\0');
        f += slot;
    }
    f += static_cast<char>(coverFlag);
    // The name is cut at 31 characters, so its 32-byte field always ends in at least one NUL.
    std::string name = coverName.substr(0, 31);
    name.resize(32, '\0');
    return f + name;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    CloseHandle(h);
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

JobStream ParseJobStream(const std::string& b)
{
    JobStream s;
    size_t pos = 0;
    // The unsigned subtraction is fine because pos never passes b.size() before need is called.
    auto need = [&](size_t n) {
        if (b.size() - pos < n) {
            s.error = "stream ends at " + std::to_string(pos);
            return false;
        }
        return true;
    };
    if (!need(4) || b.compare(0, 4, "@FAX") != 0) {
        if (s.error.empty()) s.error = "no fax mark";
        return s;
    }
    pos = 4;
    if (!need(32)) return s;
    memcpy(s.settingsHead, b.data() + pos, 32);
    pos += 32;
    // settingsHead[5] is the byte length of the settings payload: a resolution byte, a count byte,
    // then 32 bytes per number.
    if (!need(s.settingsHead[5]) || s.settingsHead[5] < 2) return s;
    s.resolution = static_cast<BYTE>(b[pos]);
    size_t count = static_cast<BYTE>(b[pos + 1]);
    // For example, two numbers must give a length of 2 + 64 = 66; any other length is refused
    // before the slots are read.
    if (s.settingsHead[5] != 2 + 32 * count) {
        s.error = "settings length does not match the count";
        return s;
    }
    for (size_t i = 0; i < count; ++i) {
        std::string slot = b.substr(pos + 2 + 32 * i, 32);
        // Each number ends at the first NUL in its slot, or runs the full 32 bytes if there is
        // none.
        s.numbers.push_back(slot.substr(0, slot.find('\0')));
    }
    pos += s.settingsHead[5];
    if (!need(32)) return s;
    memcpy(s.tiffHead, b.data() + pos, 32);
    pos += 32;
    if (!need(s.tiffHead[5])) return s;
    s.tiff = b.substr(pos, s.tiffHead[5]);
    pos += s.tiffHead[5];
    // The stream is well formed only if the TIFF ends exactly at the last byte.
    s.ok = pos == b.size();
    if (!s.ok) s.error = "bytes after the TIFF";
    return s;
}

std::string RunTool(const std::string& command) { return qotest::UnixCommandOutput(command); }

// The process id keeps concurrent test runs apart. winPath is built from unixPath, which is
// declared first and so is already set.
TempFile::TempFile(const std::string& name)
    : unixPath("/tmp/qo-faxdrv-" + std::to_string(GetCurrentProcessId()) + "-" + name), winPath("Z:" + unixPath)
{
}
TempFile::~TempFile() { std::remove(unixPath.c_str()); }
