// The status file as outside INI readers see it (Python's configparser), its decoding keys, failed writes,
// and writers in several processes and threads at once.
#include <vector>
#include "qotest.h"
#include "QoThread.h"
#include "QoWide.h"
#include "StatusBlock.h"
#include "StatusFile.h"
#include "StatusTestSupport.h"

using statustest::RunChecker;
using statustest::ShellQuote;
using statustest::TempDir;
using statustest::UnixPath;

namespace {

// The file as configparser reads it, as JSON text (sorted keys).
std::string Dump(const std::u16string& path)
{
    // Runs the checker's "dump" on the Unix path of the file. A nonzero exit fails the expectation
    // and prints the checker's output; the JSON text is returned either way.
    std::string out;
    EXPECT_EQ(RunChecker("dump " + ShellQuote(UnixPath(path)), &out), 0) << out;
    return out;
}

// Zeroes the field, then stores up to sixteen UTF-16 units as little-endian byte pairs, so shorter
// text is followed by NULs and longer text is cut at sixteen.
void SetJobOwner(StatusBlock& block, const std::u16string& text)
{
    memset(block.jobOwner, 0, sizeof(block.jobOwner));
    for (size_t i = 0; i < text.size() && i < 16; i++) {
        block.jobOwner[2 * i] = BYTE(text[i] & 0xFF);
        block.jobOwner[2 * i + 1] = BYTE(text[i] >> 8);
    }
}

// Copies the name with its terminator, so the name must fit in printerName.
PrinterStatusRecord RecordFor(const std::u16string& printer)
{
    PrinterStatusRecord record{};
    memcpy(record.printerName, printer.c_str(), (printer.size() + 1) * sizeof(char16_t));
    return record;
}

}  // namespace

// State 5 with flag bit 2 cleared and group code 2 decodes to category 4, code 2.
// TonerStatusChange is 1 because the toner values went from 0/0 to 37/1.
TEST(StatusFile, WrittenFileIsAUnicodeIniFile)
{
    TempDir dir(u"statusfile");
    StatusFile file(dir.File(u"qocedarsm.dat"));
    const std::u16string printer = u"Drucker B\u00fcro \u6771\u4eac";
    PrinterStatusRecord record = RecordFor(printer);
    StatusBlock block{};
    block.state = 5;
    block.errorFlags = ~4u;
    block.groupCode[2] = 2;
    block.sleepTime = 15;
    block.tonerRemain = 37;
    block.tonerLow = 1;
    SetJobOwner(block, u"\u00dcNAL-PC-\u6771");
    EXPECT_EQ(DecodeStatusBlock(block, record, file), 1);
    EXPECT_EQ(record.category, 4);
    EXPECT_EQ(record.code, 2);
    EXPECT_TRUE(file.WriteInt(qo::W(printer), SF_STATUS, record.category));
    EXPECT_TRUE(file.WriteText(L"Quorel CedarFX Series PCL6", SF_PORT_NAME, L"USB001"));

    // The checker prints the file's first two bytes in hex; "fffe" is the UTF-16 little-endian
    // byte order mark.
    std::string bom;
    RunChecker("bom " + ShellQuote(UnixPath(file.Path())), &bom);
    EXPECT_EQ(bom, "fffe\n");
    // configparser sees both sections, the non-ASCII section name and the job owner intact; the
    // checker sorts the keys.
    EXPECT_EQ(Dump(file.Path()),
              "{\"Drucker B\u00fcro \u6771\u4eac\": {\"JobOwner\": \"\u00dcNAL-PC-\u6771\", \"SleepTime\": \"15\", "
              "\"Status\": \"4\", \"TonerLow\": \"1\", \"TonerRemain\": \"37\", \"TonerStatusChange\": \"1\"}, "
              "\"Quorel CedarFX Series PCL6\": {\"PortName\": \"USB001\"}}");
    EXPECT_EQ(file.ReadText(qo::W(printer), SF_JOB_OWNER, 64), u"\u00dcNAL-PC-\u6771");
}

// The checker writes the file from JSON as an ordinary INI writer would, and StatusFile then has
// to read it.
TEST(StatusFile, ReadsWhatAnIniWriterWrote)
{
    TempDir dir(u"statusfile");
    StatusFile file(dir.File(u"qocedarsm.dat"));
    std::string out;
    ASSERT_EQ(RunChecker("write " + ShellQuote(UnixPath(file.Path())) + " " +
                             ShellQuote("{\"Quorel CedarFX Series PCL6\": {\"Status\": \"126\", \"ValueCode\": \"0\", "
                                        "\"ShowDlgAgain\": \"1\", \"JobOwner\": \"Z\u00fcrich-PC\"}}"),
                         &out),
              0)
        << out;
    LPCWSTR printer = L"Quorel CedarFX Series PCL6";
    EXPECT_EQ(file.ReadInt(printer, SF_STATUS), 126);
    EXPECT_EQ(file.ReadInt(printer, SF_SHOW_DLG_AGAIN), 1);
    EXPECT_EQ(file.ReadText(printer, SF_JOB_OWNER, 64), u"Z\u00fcrich-PC");
    // Missing keys, sections and files read as 0 and as the empty text.
    EXPECT_EQ(file.ReadInt(printer, SF_TONER_LOW), 0);
    EXPECT_EQ(file.ReadText(L"Another printer", SF_PORT_NAME, 64), u"");
    StatusFile missing(dir.File(u"none.dat"));
    // A file that does not exist reads as 0 as well.
    EXPECT_EQ(missing.ReadInt(printer, SF_STATUS), 0);
    // A key the pop-up writes keeps everything else.
    EXPECT_TRUE(file.WriteInt(printer, SF_SHOW_DLG_AGAIN, 0));
    EXPECT_EQ(Dump(file.Path()), "{\"Quorel CedarFX Series PCL6\": {\"JobOwner\": \"Z\u00fcrich-PC\", "
                                 "\"ShowDlgAgain\": \"0\", \"Status\": \"126\", \"ValueCode\": \"0\"}}");
}

TEST(StatusFile, DecodingTracksTonerChangesAndCleansTheJobOwner)
{
    TempDir dir(u"statusfile");
    StatusFile file(dir.File(u"qocedarsm.dat"));
    PrinterStatusRecord record = RecordFor(u"P");
    StatusBlock block{};
    block.errorFlags = 0xFFFFFFFF;
    block.tonerRemain = 80;
    block.tonerLow = 0;
    // Sixteen characters and no terminator: all sixteen, nothing of the bytes after them.
    SetJobOwner(block, u"ABCDEFGHIJKLMNOP");
    block.errorFlags = 0x00000000;  // the byte after the owner field must not join it
    block.state = 0;
    DecodeStatusBlock(block, record, file);
    EXPECT_EQ(file.ReadText(L"P", SF_JOB_OWNER, 64), u"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(file.ReadInt(L"P", SF_TONER_STATUS_CHANGE), 1);  // 0/0 before, 80/0 now
    DecodeStatusBlock(block, record, file);
    EXPECT_EQ(file.ReadInt(L"P", SF_TONER_STATUS_CHANGE), 0);
    block.tonerLow = 2;
    DecodeStatusBlock(block, record, file);
    EXPECT_EQ(file.ReadInt(L"P", SF_TONER_STATUS_CHANGE), 1);
    EXPECT_EQ(file.ReadInt(L"P", SF_TONER_LOW), 2);

    // Line breaks and control characters from the device never reach the line-based file; the text ends
    // at its first NUL.
    SetJobOwner(block, std::u16string(u"PC\r\n[X]=1\tY\0Z", 13));
    DecodeStatusBlock(block, record, file);
    EXPECT_EQ(file.ReadText(L"P", SF_JOB_OWNER, 64), u"PC[X]=1Y");
    std::string dump = Dump(file.Path());
    EXPECT_NE(dump.find("\"JobOwner\": \"PC[X]=1Y\""), std::string::npos) << dump;
    EXPECT_EQ(dump.find("\"X\""), std::string::npos) << dump;
}

TEST(StatusFile, FailedWritesKeepTheFile)
{
    TempDir dir(u"statusfile");
    StatusFile file(dir.File(u"qocedarsm.dat"));
    ASSERT_TRUE(file.WriteInt(L"A", SF_STATUS, 4));
    ASSERT_TRUE(file.WriteInt(L"B", SF_STATUS, 128));
    std::string before = Dump(file.Path());
    // A file that cannot be replaced while someone holds it open without delete sharing: every attempt
    // fails, with growing pauses between them, and the file stays as it was.
    HANDLE holder = CreateFileW(file.PathW(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // GetTickCount differences are unsigned, so the check holds even if the counter wraps during
    // the write.
    DWORD start = GetTickCount();
    EXPECT_FALSE(file.WriteInt(L"A", SF_VALUE_CODE, 2));
    EXPECT_GE(GetTickCount() - start, 140u);  // 10 + 20 + 40 + 80 ms between five attempts
    CloseHandle(holder);
    // After the failed write the content is unchanged, and once the holder is gone a write
    // succeeds without losing section B.
    EXPECT_EQ(Dump(file.Path()), before);
    EXPECT_TRUE(file.WriteInt(L"A", SF_VALUE_CODE, 2));
    EXPECT_EQ(file.ReadInt(L"B", SF_STATUS), 128);
    // No temporary copies stay behind.
    WIN32_FIND_DATAW found;
    std::u16string pattern = dir.Path() + u"\\*.tmp";
    HANDLE h = FindFirstFileW(qo::W(pattern), &found);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);
    // Delete must remove the file itself, not just empty it.
    EXPECT_TRUE(file.Delete());
    EXPECT_EQ(GetFileAttributesW(file.PathW()), INVALID_FILE_ATTRIBUTES);
}

// Two writer processes and two threads each write forty keys into their own section. The processes
// also write the Shared key from 0 to 39. A writer that replaced the file from a stale copy would
// drop keys of the others, which the dump catches.
TEST(StatusFile, WritersInTwoProcessesAndTwoThreadsLoseNoKey)
{
    TempDir dir(u"statusfile");
    StatusFile file(dir.File(u"qocedarsm.dat"));
    const int kKeys = 40;
    // This process has read the file before the others change it.
    ASSERT_TRUE(file.WriteInt(L"Printer A", L"A0", -1));
    ASSERT_EQ(file.ReadInt(L"Printer A", L"A0"), -1);
    std::u16string writer = statustest::BuiltProgram("qostatuswriter.exe");
    std::u16string args = u"\"" + file.Path() + u"\" ";
    HANDLE a = statustest::StartProcess(writer, args + u"\"Printer A\" A " + qo::Format(L"%d", kKeys));
    HANDLE b = statustest::StartProcess(writer, args + u"\"Printer B\" B " + qo::Format(L"%d", kKeys));
    ASSERT_TRUE(a && b) << "cannot start " << qo::Narrow(writer);
    // Each thread uses its own StatusFile on the same path. Its WriteInt results are ignored; only
    // the final file is judged.
    auto writeKeys = [&](const char16_t* section, const char16_t* prefix) {
        StatusFile own(file.Path());
        for (int i = 0; i < kKeys; i++) {
            std::u16string key = prefix + qo::Format(L"%d", i);
            own.WriteInt(qo::W(std::u16string(section)), qo::W(key), i);
        }
        return DWORD(0);
    };
    HANDLE t1 = qo::StartThread([&] { return writeKeys(u"Printer C", u"C"); });
    HANDLE t2 = qo::StartThread([&] { return writeKeys(u"Printer D", u"D"); });
    HANDLE all[4] = { a, b, t1, t2 };
    // TRUE waits for all four handles, for at most 90 seconds.
    ASSERT_EQ(WaitForMultipleObjects(4, all, TRUE, 90000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(a, &code);
    EXPECT_EQ(code, 0u);
    GetExitCodeProcess(b, &code);
    EXPECT_EQ(code, 0u);
    for (HANDLE h : all)
        CloseHandle(h);

    std::string dump = Dump(file.Path());
    for (const char* section : { "A", "B", "C", "D" }) {
        for (int i = 0; i < kKeys; i++) {
            std::string entry = "\"" + std::string(section) + std::to_string(i) + "\": \"" + std::to_string(i) + "\"";
            EXPECT_NE(dump.find(entry), std::string::npos) << entry;
            std::u16string key = qo::Widen(section) + qo::Format(L"%d", i);
            std::u16string sectionName = u"Printer " + qo::Widen(section);
            EXPECT_EQ(file.ReadInt(qo::W(sectionName), qo::W(key)), i);
        }
    }
    // Each process's last Shared value is 39, so the Shared key ends at kKeys - 1 for both.
    EXPECT_EQ(file.ReadInt(L"Shared", L"A"), kKeys - 1);
    EXPECT_EQ(file.ReadInt(L"Shared", L"B"), kKeys - 1);
}

TEST(StatusFile, TheNextWriterRemovesCopiesLeftByDeadWriters)
{
    TempDir dir(u"statusfile");
    StatusFile file(dir.File(u"qocedarsm.dat"));
    std::u16string writer = statustest::BuiltProgram("qostatuswriter.exe");
    // A writer that has ended, and one that is still running (held at the lock of another file).
    HANDLE ended = statustest::StartProcess(writer, u"\"" + dir.File(u"ended.dat") + u"\" S E 1");
    ASSERT_TRUE(ended) << "cannot start " << qo::Narrow(writer);
    ASSERT_EQ(WaitForSingleObject(ended, 30000), WAIT_OBJECT_0);
    // This test holds the lock of blocked.dat, so the writer started on it waits; the 300 ms
    // timeout confirms it is still running.
    StatusFile blocked(dir.File(u"blocked.dat"));
    StatusFile::Lock hold(blocked);
    ASSERT_TRUE(hold.Held());
    HANDLE running = statustest::StartProcess(writer, u"\"" + blocked.Path() + u"\" S R 1");
    ASSERT_TRUE(running);
    ASSERT_EQ(WaitForSingleObject(running, 300), DWORD(WAIT_TIMEOUT));
    auto copyOf = [&](DWORD pid, const char16_t* rest) {
        return dir.Path() + u"\\qocedarsm.dat." + qo::Format(L"%lu", pid) + rest;
    };
    const struct {
        std::u16string path;
        bool kept;
    } copies[] = {
        {copyOf(GetProcessId(ended), u"-0.tmp"), false},
        {copyOf(GetProcessId(ended), u"-17.tmp"), false},
        {copyOf(GetProcessId(running), u"-0.tmp"), true},
        {copyOf(GetProcessId(ended), u"-x.tmp"), true},  // not a name this file's writers give
        {dir.File(u"other.dat.1-0.tmp"), true},
    };
    for (const auto& c : copies) {
        HANDLE h = CreateFileW(qo::W(c.path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << qo::Narrow(c.path);
        CloseHandle(h);
    }
    // The write to qocedarsm.dat itself is what removes the dead writers' copies.
    ASSERT_TRUE(file.WriteInt(L"A", SF_STATUS, 4));
    for (const auto& c : copies)
        EXPECT_EQ(GetFileAttributesW(qo::W(c.path)) != INVALID_FILE_ATTRIBUTES, c.kept) << qo::Narrow(c.path);
    EXPECT_EQ(file.ReadInt(L"A", SF_STATUS), 4);
    // The blocked writer is ended while the lock is still held, before hold's destructor runs, so
    // it never writes blocked.dat.
    TerminateProcess(running, 0);
    WaitForSingleObject(running, 10000);
    CloseHandle(running);
    CloseHandle(ended);
}

TEST(StatusFile, UserPathIsInTheApplicationDataFolder)
{
    // With true, the folder must exist after the call.
    std::u16string path = StatusFile::UserPath(true);
    const std::u16string tail = u"\\Quorel\\qocedar\\qocedarsm.dat";
    ASSERT_GT(path.size(), tail.size());
    EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
    // Drops the 14 characters of "\qocedarsm.dat", leaving the qocedar folder.
    std::u16string folder = path.substr(0, path.size() - 14);
    DWORD attributes = GetFileAttributesW(qo::W(folder));
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // A default-constructed StatusFile uses the same user path.
    EXPECT_EQ(StatusFile().Path(), path);
}
