/*
 * Gives each test a fresh temporary folder, named by process id and tick count, and a per-process
 * HKLM switch key whose faxtrace value points at that folder. It also provides tools to create the
 * mark file and split it into records. TearDown drops the trace instance, resets both hooks and
 * then removes the key, the mark file and the folder, in that order, since the folder must be
 * empty before it can be removed.
 */
#include "TraceFixture.h"

#include <shellapi.h>

void TraceFixture::SetUp()
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // For example "qotrace-1234-567890\" under the temp path. The trailing backslash matters
    // because faxtrace's value is followed directly by the mark file's name.
    folder = qo::U16(temp) + qo::Format(L"qotrace-%u-%u\\", GetCurrentProcessId(), GetTickCount());
    CreateDirectoryW(qo::W(folder), nullptr);
    markPath = folder + u"qoFaxLog.mark";
    switchKey = qo::Format(L"SOFTWARE\\Quorel\\qotest-%u", GetCurrentProcessId());
    SetTraceLogSwitchKey(qo::W(switchKey));
    SetSwitch(folder);
}

void TraceFixture::TearDown()
{
    // Dropping the instance lets the next test's first trace start afresh under that test's own
    // key and folder.
    CTraceLog::Destroy();
    SetTraceLogSwitchKey(nullptr);
    SetTraceLogAllocator(nullptr);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(switchKey));
    DeleteFileW(qo::W(markPath));
    RemoveDirectoryW(qo::W(folder));
}

void TraceFixture::SetSwitch(const std::u16string& value)
{
    // Any existing instance has already read the old value, so it is dropped; the next trace reads
    // the new one.
    CTraceLog::Destroy();
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(switchKey), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    if (value.empty())
        RegDeleteValueW(key, L"faxtrace");
    else
        RegSetValueExW(key, L"faxtrace", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       (DWORD)((value.size() + 1) * 2));
    RegCloseKey(key);
}

void TraceFixture::CreateMarkFile()
{
    // CREATE_ALWAYS empties any existing mark file, so records start from nothing.
    HANDLE file = CreateFileW(qo::W(markPath), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

std::string TraceFixture::FileBytes() const
{
    // The share flags let this open succeed while another handle still has the file open for
    // writing.
    HANDLE file = CreateFileW(qo::W(markPath), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), (DWORD)bytes.size(), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

std::vector<std::string> TraceFixture::Records() const
{
    std::vector<std::string> records;
    std::string bytes = FileBytes();
    size_t p = 0;
    while (p < bytes.size()) {
        // A record is CR LF NUL, then its text, then NUL: the bytes "\r\n\0abc\0" give the one
        // record "abc". A bad opener fails the test, but the text is still cut at the next NUL.
        EXPECT_EQ(bytes.compare(p, 3, std::string("\r\n\0", 3)), 0) << "record opener at " << p;
        size_t end = bytes.find('\0', p + 3);
        EXPECT_NE(end, std::string::npos) << "record terminator after " << p;
        // Without a closing NUL the rest is not a record, so reading stops there.
        if (end == std::string::npos) break;
        records.push_back(bytes.substr(p + 3, end - p - 3));
        p = end + 1;
    }
    return records;
}

std::u16string ProgramName()
{
    int argc = 0;
    // CommandLineToArgvW applies the Windows quoting rules, so a quoted path containing spaces
    // stays one argument.
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::u16string name = qo::U16(argv[0]);
    LocalFree(argv);
    size_t slash = name.rfind(u'\\');
    return slash == std::u16string::npos ? name : name.substr(slash + 1);
}
