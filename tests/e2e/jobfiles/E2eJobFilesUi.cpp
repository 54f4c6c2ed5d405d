// The user-interface library of the end-to-end test printer. It plays the part the fax user interface and the
// address book play for the real fax printer, with files a test chooses: at STARTDOCPOST it writes the job's
// info file (and cover file) into the user's fax work folder, as the address book does, and hands the job id to
// the graphics driver with escape 103; at the start of the second page it notes the job's status as the
// spooler shows it; at ENDDOCPOST it asks the driver's size flag with escape 101.
//
// Environment: QO_E2E_INFO    good | missing | empty | magic | many | truncated | zero   (default good)
//              QO_E2E_NUMBERS fax numbers separated by commas                               (default 2 numbers)
//              QO_E2E_COVER   none | good | missing (flag set, no file)                     (default none)
//              QO_E2E_RESULT  file that receives one line per observation
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>
#include <shlobj.h>
#include <winspool.h>

namespace {

std::string Env(const char* name, const char* fallback)
{
    char value[1024];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof(value));
    return n && n < sizeof(value) ? std::string(value, n) : std::string(fallback);
}

void Note(const std::string& line)
{
    std::string path = Env("QO_E2E_RESULT", "");
    if (path.empty()) return;
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(file);
}

std::string WorkFolder()
{
    char appData[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData);
    std::string folder = std::string(appData) + "\\QUOREL";
    CreateDirectoryA(folder.c_str(), nullptr);
    folder += "\\Fax";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\";
}

void WriteWhole(const std::string& path, const std::vector<BYTE>& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE) return;
    if (!bytes.empty()) WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
}

// The fax page of the job's paper and resolution at the driver's gray row density.
void CoverSize(const DEVMODEW* dm, int* width, int* height)
{
    static const int kRows[3][4] = {{1169, 2338, 4677, 3507}, {1100, 2200, 4400, 3300}, {1400, 2800, 5600, 4200}};
    int paper = 0, res = 0;
    if (dm) {
        paper = dm->dmPaperSize == DMPAPER_LETTER ? 1 : dm->dmPaperSize == DMPAPER_LEGAL ? 2 : 0;
        res = dm->dmYResolution == 200 ? 1 : dm->dmYResolution == 400 ? 2 : dm->dmYResolution == 300 ? 3 : 0;
    }
    *width = res == 3 ? 2592 : 1728;
    *height = res == 0 ? kRows[paper][0] * 2 : res == 2 ? kRows[paper][2] / 2 : kRows[paper][res];
}

void WriteJobFiles(HANDLE printer, DWORD job)
{
    DWORD needed = 0;
    GetJobW(printer, job, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    const DEVMODEW* dm = nullptr;
    if (needed && GetJobW(printer, job, 2, block.data(), needed, &needed))
        dm = reinterpret_cast<JOB_INFO_2W*>(block.data())->pDevMode;

    std::string folder = WorkFolder(), id = std::to_string(job);
    std::string info = Env("QO_E2E_INFO", "good"), cover = Env("QO_E2E_COVER", "none");
    std::vector<std::string> numbers;
    std::string list = Env("QO_E2E_NUMBERS", "0312345678,0398765432") + ",";
    for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
        if (comma > start) numbers.push_back(list.substr(start, comma - start));
    if (info == "zero") numbers.clear();
    if (info == "many") numbers.assign(100, "0311111111");

    std::vector<BYTE> bytes;
    std::string magic = info == "magic" ? "000000-FAXINFO-00002" : "000000-FAXINFO-00001";
    bytes.insert(bytes.end(), magic.begin(), magic.end());
    bytes.push_back(BYTE(numbers.size()));
    for (const auto& number : numbers) {
        char record[32] = {};
        lstrcpynA(record, number.c_str(), sizeof(record));
        bytes.insert(bytes.end(), record, record + 32);
    }
    bytes.push_back(cover == "none" ? 0 : 1);
    char coverName[32] = {};
    if (cover != "none") lstrcpynA(coverName, (id + "Cover").c_str(), sizeof(coverName));
    bytes.insert(bytes.end(), coverName, coverName + 32);
    if (info == "empty") bytes.clear();
    if (info == "truncated") bytes.resize(21 + 16);  // the first number cut in half
    if (info != "missing") WriteWhole(folder + id + "INFO", bytes);

    if (cover == "good") {
        int width = 0, height = 0;
        CoverSize(dm, &width, &height);
        std::vector<BYTE> page(size_t(width) * height, 0xFF);
        for (int y = height / 10; y < height / 5; y++)  // a black band across the top fifth
            memset(&page[size_t(y) * width + width / 10], 0, width - width / 5);
        WriteWhole(folder + id + "Cover", page);
    }
    Note("job " + id + " info=" + info + " cover=" + cover + " numbers=" + std::to_string(numbers.size()));
}

int gPage = 0;

}  // namespace

extern "C" INT WINAPI E2eDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG cbIn, PVOID in, ULONG, PVOID)
{
    switch (event) {
    case 13:  // STARTDOCPOST
        if (cbIn >= 4) {
            DWORD job = *static_cast<DWORD*>(in);
            gPage = 0;
            WriteJobFiles(printer, job);
            char prefix[32] = {};
            wsprintfA(prefix, "%u", job);
            Note("escape103 " + std::to_string(ExtEscape(dc, 103, sizeof(prefix), prefix, 0, nullptr)));
        }
        break;
    case 6:  // STARTPAGE: from the second page on, what the spooler shows of the job
        if (++gPage >= 2) {
            DWORD count = 0, needed = 0;
            BYTE block[8192];
            if (EnumJobsW(printer, 0, 1, 1, block, sizeof(block), &needed, &count) && count == 1)
                Note("page " + std::to_string(gPage) + " job status " +
                     std::to_string(reinterpret_cast<JOB_INFO_1W*>(block)->Status));
            else
                Note("page " + std::to_string(gPage) + " no job");
        }
        break;
    case 12: {  // ENDDOCPOST
        DWORD flag = 0;
        int result = ExtEscape(dc, 101, 0, nullptr, sizeof(flag), reinterpret_cast<LPSTR>(&flag));
        Note("escape101 " + std::to_string(result) + " " + std::to_string(flag));
        break;
    }
    }
    return event == 14 ? 0 : 1;
}
