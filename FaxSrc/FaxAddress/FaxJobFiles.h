// The two files the address book hands to the fax graphics driver for one job, in the per-user folder
// "<application data>\QUOREL\Fax\":
//   "<job id>INFO"   "000000-FAXINFO-00001", count N (0..99), N slots of 32 bytes (ANSI fax numbers, no
//                    terminator when a number fills its slot), cover flag (1 = cover page), 32 bytes cover
//                    file name ("<job id>Cover" or empty); a file with no bytes means the job was cancelled.
//   "<job id>Cover"  the cover page, one byte per pixel (0x00 ink, 0xFF paper), top row first, W x H bytes.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#define FAXINFO_MAGIC "000000-FAXINFO-00001"
#define FAXINFO_MAGIC_SIZE 20
#define FAXINFO_SLOT_SIZE 32
#define FAXINFO_MAX_NUMBERS 99

// The folder, ending in a backslash, created on demand; false (and an empty folder) when the user's
// application-data folder cannot be had.
bool GetFaxWorkFolder(std::u16string& folder);

// The job id of the command line's job id text (decimal, read like wcstol; no number gives 0).
int JobIdFromText(const std::u16string& text);
// The job files in the folder; no path at all (empty) without a folder, never a name of the current folder.
std::u16string FaxJobInfoPath(const std::u16string& folder, int jobId);
std::u16string FaxCoverName(int jobId);  // "<job id>Cover"
std::u16string FaxCoverPath(const std::u16string& folder, int jobId);

// The info file's bytes for the numbers (UTF-16, converted to the thread's ANSI code page and cut to 32
// bytes each; at most 99 are taken) and the cover choice.
std::vector<BYTE> BuildFaxJobInfo(const std::vector<std::u16string>& numbers, bool cover, int jobId);

// Writes a file whole: every write and the close are checked; on failure the partial file is removed and
// the last error is kept. An empty folder writes nothing and fails.
bool WriteWholeFile(const std::u16string& path, const void* data, size_t size);
bool WriteFaxJobInfoFile(const std::u16string& folder, int jobId, const std::vector<std::u16string>& numbers,
                         bool cover);
// The cancel marker: the info file with no bytes.
bool WriteNullJobInfoFile(const std::u16string& folder, int jobId);

// Reads an info file as the driver must: the magic, a count of at most 99, every slot bounded to 32
// bytes; the cover page is the job's own "<job id>Cover" whenever the flag is 1 (the stored name is never
// used as a path). False for a cancelled, short or otherwise invalid file.
struct FaxJobInfo {
    std::vector<std::string> numbers;  // ANSI, at most 32 bytes each
    bool cover = false;
};
bool ParseFaxJobInfo(const BYTE* data, size_t size, FaxJobInfo& info);

// Cover page size in pixels for the job's paper (0 A4, 1 Letter, 2 Legal) and resolution (0 standard,
// 1 fine, 2 superfine, 3 300 dpi): fine height for 0 to 2. Indices outside their range are clamped.
void GetCoverPageSize(int paperIndex, int resolutionIndex, int* width, int* height);
