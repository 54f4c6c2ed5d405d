/*
 * Builds, writes and reads the per-job files shared with the fax graphics driver. GetFaxWorkFolder
 * gives the folder, and JobIdFromText turns the command-line text into the id; the path helpers
 * join the two. BuildFaxJobInfo lays out the bytes that WriteFaxJobInfoFile passes to
 * WriteWholeFile, which also writes the empty cancel marker. ParseFaxJobInfo reads the same layout
 * back.
 */
#include "FaxJobFiles.h"
#include <shlobj.h>
#include "QoWide.h"

bool GetFaxWorkFolder(std::u16string& folder)
{
    folder.clear();
    WCHAR appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData)) ||
        !appData[0])
        return false;
    std::u16string path = qo::U16(appData) + u"\\QUOREL";
    // Each level is created in turn because CreateDirectoryW makes only the last part of a path.
    // Failures, such as a folder that already exists, are ignored.
    CreateDirectoryW(qo::W(path), nullptr);
    path += u"\\Fax\\";
    CreateDirectoryW(qo::W(path), nullptr);
    folder = path;
    return true;
}

int JobIdFromText(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Saturating at 2^31 keeps the long long from overflowing on long digit runs and lets a
        // minus sign reach INT_MIN. "-99999999999" becomes -2147483648, the unsigned form is cut
        // to 2147483647, and "  +12x" gives 12.
        if (value > 0x7FFFFFFF) value = 0x80000000LL;  // wcstol saturates
    }
    if (negative) value = -value;
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    if (value < -0x7FFFFFFFLL - 1) value = -0x7FFFFFFFLL - 1;
    return static_cast<int>(value);
}

std::u16string FaxJobInfoPath(const std::u16string& folder, int jobId)
{
    return folder.empty() ? std::u16string() : folder + qo::Format(L"%dINFO", jobId);
}

std::u16string FaxCoverName(int jobId)
{
    return qo::Format(L"%dCover", jobId);
}

std::u16string FaxCoverPath(const std::u16string& folder, int jobId)
{
    return folder.empty() ? std::u16string() : folder + FaxCoverName(jobId);
}

std::vector<BYTE> BuildFaxJobInfo(const std::vector<std::u16string>& numbers, bool cover, int jobId)
{
    size_t count = numbers.size() > FAXINFO_MAX_NUMBERS ? FAXINFO_MAX_NUMBERS : numbers.size();
    std::vector<BYTE> out(FAXINFO_MAGIC, FAXINFO_MAGIC + FAXINFO_MAGIC_SIZE);
    // The count takes one byte, which 99 fits. Two numbers give 20 + 1 + 2*32 + 1 + 32 = 118
    // bytes.
    out.push_back(static_cast<BYTE>(count));
    for (size_t i = 0; i < count; ++i) {
        // Zero-filled, so a short number is padded with zeros to its 32 bytes.
        char slot[FAXINFO_SLOT_SIZE + 1] = {};
        // A number converts to at most 32 bytes: characters that do not fit whole are left out.
        WideCharToMultiByte(CP_THREAD_ACP, 0, qo::W(numbers[i]), static_cast<int>(numbers[i].size()), slot,
                            FAXINFO_SLOT_SIZE, nullptr, nullptr);
        out.insert(out.end(), slot, slot + FAXINFO_SLOT_SIZE);
    }
    out.push_back(cover ? 1 : 0);
    char name[FAXINFO_SLOT_SIZE] = {};
    // lstrcpynA copies at most 31 characters and a terminator. With no cover, the 32 name bytes
    // stay zero.
    if (cover) lstrcpynA(name, qo::Narrow(FaxCoverName(jobId), CP_ACP).c_str(), FAXINFO_SLOT_SIZE);
    out.insert(out.end(), name, name + FAXINFO_SLOT_SIZE);
    return out;
}

bool WriteWholeFile(const std::u16string& path, const void* data, size_t size)
{
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    HANDLE h = CreateFileW(qo::W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const BYTE* p = static_cast<const BYTE*>(data);
    bool ok = true;
    while (ok && size > 0) {
        // WriteFile takes a DWORD count, so large buffers are written in pieces of 0x10000000
        // bytes. With size 0 the loop is skipped, and CREATE_ALWAYS leaves an empty file: the
        // cancel marker.
        DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        ok = WriteFile(h, p, chunk, &written, nullptr) && written == chunk;
        p += chunk;
        size -= chunk;
    }
    // The write error is taken before CloseHandle and DeleteFileW can overwrite it. A failed close
    // counts only when the writes succeeded, and a failure with no error code reports
    // ERROR_WRITE_FAULT.
    DWORD error = ok ? 0 : GetLastError();
    if (!CloseHandle(h) && ok) {
        ok = false;
        error = GetLastError();
    }
    if (!ok) {
        DeleteFileW(qo::W(path));
        SetLastError(error ? error : ERROR_WRITE_FAULT);
    }
    return ok;
}

bool WriteFaxJobInfoFile(const std::u16string& folder, int jobId, const std::vector<std::u16string>& numbers,
                         bool cover)
{
    if (folder.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::vector<BYTE> bytes = BuildFaxJobInfo(numbers, cover, jobId);
    return WriteWholeFile(FaxJobInfoPath(folder, jobId), bytes.data(), bytes.size());
}

bool WriteNullJobInfoFile(const std::u16string& folder, int jobId)
{
    if (folder.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return WriteWholeFile(FaxJobInfoPath(folder, jobId), nullptr, 0);
}

bool ParseFaxJobInfo(const BYTE* data, size_t size, FaxJobInfo& info)
{
    info = FaxJobInfo();
    if (size < FAXINFO_MAGIC_SIZE + 1 || memcmp(data, FAXINFO_MAGIC, FAXINFO_MAGIC_SIZE) != 0) return false;
    size_t count = data[FAXINFO_MAGIC_SIZE];
    size_t pos = FAXINFO_MAGIC_SIZE + 1;
    // Everything through the cover name must be present: a count of 2 needs at least 118 bytes. An
    // empty cancel file fails the first test.
    if (count > FAXINFO_MAX_NUMBERS || size < pos + count * FAXINFO_SLOT_SIZE + 1 + FAXINFO_SLOT_SIZE) return false;
    for (size_t i = 0; i < count; ++i, pos += FAXINFO_SLOT_SIZE) {
        const char* slot = reinterpret_cast<const char*>(data + pos);
        size_t len = 0;
        while (len < FAXINFO_SLOT_SIZE && slot[len]) ++len;
        info.numbers.emplace_back(slot, len);
    }
    // Only the flag is read; the stored cover name after it is skipped.
    info.cover = data[pos] == 1;
    return true;
}

void GetCoverPageSize(int paperIndex, int resolutionIndex, int* width, int* height)
{
    static const int kHeights[3][4] = {{1169, 2338, 4677, 3507}, {1100, 2200, 4400, 3300}, {1400, 2800, 5600, 4200}};
    int paper = paperIndex < 0 ? 0 : paperIndex > 2 ? 2 : paperIndex;
    int res = resolutionIndex < 0 ? 0 : resolutionIndex > 3 ? 3 : resolutionIndex;
    int h = kHeights[paper][res];
    // Doubling or halving gives resolutions 0 to 2 one shared height. For A4, 1169*2, 2338 and
    // 4677/2 are all 2338, while resolution 3 keeps 3507 and takes the width 2592.
    if (res == 0) h *= 2;
    else if (res == 2) h /= 2;
    *width = res == 3 ? 2592 : 1728;
    *height = h;
}
