// The fax monitor as a real process in the test prefix (user language English): its window, its texts,
// and how monitors for the same and for other printers meet. The tests change the prefix (the resource
// library, the trace switch), so the program runs alone.
#include "qotest.h"
#include "FaxMonitorRes.h"
#include "QoWide.h"

#include <winspool.h>

#include <optional>

using qo::U16;

namespace {

// Window() finds monitor windows by this class name.
const WCHAR kClass[] = L"QoCedarFaxMonitor";
const std::u16string kOwnTitle = u"QUOREL FAX MONITOR";
const std::u16string kOwnSizeLimit = u"传真文件超过大小限制";
const std::u16string kEnglishSizeLimit = u"The fax file exceeds the size limit. The fax was not sent.";
// The text the monitor shows when the message id is zero, missing, not a number or unknown.
const std::u16string kNoMessage = u"Err String!";

// If GetPrinterDriverDirectoryW fails, dir stays empty and the result is just "\3".
std::u16string DriverFolder()
{
    WCHAR dir[MAX_PATH] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed);
    return U16(dir) + u"\\3";
}

std::u16string TextOf(HWND hWnd)
{
    WCHAR text[512] = {};
    // SMTO_ABORTIFHUNG with a 5-second limit keeps a hung window from blocking the test; on
    // failure the result is the empty string.
    SendMessageTimeoutW(hWnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return U16(text);
}

// While it lives, the English fax resource library is out of the driver folder (the prefix's user
// language is English, so the monitor would otherwise load it).
class HiddenLibrary {
public:
    // Members are initialised in declaration order, and m_moved is declared last, so both paths
    // exist before the move is tried.
    HiddenLibrary()
        : m_path(DriverFolder() + u"\\qocedarfaxenus.dll"), m_hidden(m_path + u".hidden"),
          m_moved(MoveFileExW(qo::W(m_path), qo::W(m_hidden), MOVEFILE_REPLACE_EXISTING))
    {
    }
    ~HiddenLibrary()
    {
        // The file is restored only if this object moved it, so a failed move leaves the driver
        // folder as it was.
        if (m_moved)
            MoveFileExW(qo::W(m_hidden), qo::W(m_path), MOVEFILE_REPLACE_EXISTING);
    }
    bool Hidden() const { return m_moved; }

private:
    std::u16string m_path;
    std::u16string m_hidden;
    bool m_moved;
};

// One qocedarfaxmon.exe process started with the given arguments.
class Monitor {
public:
    explicit Monitor(const std::u16string& arguments)
    {
        std::u16string program = DriverFolder() + u"\\qocedarfaxmon.exe";
        // With arguments -"Fax 1" -49, the command line becomes "<folder>\qocedarfaxmon.exe" -"Fax
        // 1" -49; empty arguments give only the quoted program path.
        std::u16string line = u"\"" + program + u"\"" + (arguments.empty() ? u"" : u" " + arguments);
        STARTUPINFOW si = { sizeof(si) };
        PROCESS_INFORMATION pi = {};
        if (CreateProcessW(qo::W(program), qo::W(line), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            // Only the process handle is needed, so the thread handle is closed at once.
            CloseHandle(pi.hThread);
            m_process = pi.hProcess;
            m_processId = pi.dwProcessId;
        }
    }
    ~Monitor()
    {
        if (!m_process)
            return;
        // Exited(0) only polls. A monitor still running is asked to close through its window, and
        // it is terminated if it is still alive 5 seconds later.
        if (!Exited(0)) {
            if (HWND w = Window())
                PostMessageW(w, WM_CLOSE, 0, 0);
            if (!Exited(5000))
                TerminateProcess(m_process, 1);
        }
        CloseHandle(m_process);
    }
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    bool Started() const { return m_process != nullptr; }
    bool Exited(DWORD waitMs) const { return WaitForSingleObject(m_process, waitMs) == WAIT_OBJECT_0; }

    // The process's monitor window once it is shown (nullptr after about ten seconds without one).
    HWND WaitWindow() const
    {
        // At most 1000 rounds of a 10 ms wait, about ten seconds; the loop returns early when the
        // process ends without a window.
        for (int i = 0; i < 1000; ++i) {
            if (HWND w = Window())
                return w;
            if (Exited(10))
                return nullptr;
        }
        return nullptr;
    }
    HWND Window() const
    {
        HWND w = nullptr;
        // Walks every top-level window of the class. Only a visible one owned by this process
        // counts, so monitors started by other Monitor objects are ignored.
        while ((w = FindWindowExW(nullptr, w, kClass, nullptr)) != nullptr) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == m_processId && IsWindowVisible(w))
                return w;
        }
        return nullptr;
    }

private:
    HANDLE m_process = nullptr;
    DWORD m_processId = 0;
};

// One command line with the title and message text the window must show; withoutLibrary hides the
// English resource library for that case.
struct Case {
    const char* what;
    std::u16string arguments;
    bool withoutLibrary;
    std::u16string title;
    std::u16string message;
};

TEST(FaxMonitor, ShowsTheTitleAndMessageOfItsCommandLine)
{
    // For example, "Fax -49" shows the title "ax", and "-49x" is read as 49.
    const Case cases[] = {
        { "size limit, English library", u"-\"Fax 1\" -49", false, u"Fax 1", kEnglishSizeLimit },
        { "installed fax printer: its driver's suffix", u"-\"Quorel CedarFX Fax\" -49", false, u"Quorel CedarFX Fax",
          kEnglishSizeLimit },
        { "without the English library: its own Chinese text", u"-\"Fax 1\" -49", true, u"Fax 1", kOwnSizeLimit },
        { "id 0", u"-\"Fax 1\" -0", false, u"Fax 1", kNoMessage },
        { "id not a number", u"-\"Fax 1\" -x", false, u"Fax 1", kNoMessage },
        { "unknown id", u"-\"Fax 1\" -4242", false, u"Fax 1", kNoMessage },
        { "digits up to the first other character", u"-\"Fax 1\" -49x", false, u"Fax 1", kEnglishSizeLimit },
        { "first character dropped unconditionally", u"Fax -49", false, u"ax", kEnglishSizeLimit },
        { "only the program path", u"", false, kOwnTitle, kNoMessage },
        { "empty name: no printer, own strings", u"\"\" -49", false, kOwnTitle, kOwnSizeLimit },
        { "hyphen alone: no printer", u"- -49", false, kOwnTitle, kOwnSizeLimit },
        { "empty id", u"-\"Fax 1\" \"\"", false, u"Fax 1", kNoMessage },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The library is hidden only for cases that ask for it. Because hidden is declared before
        // monitor, the monitor is destroyed first and the library is moved back afterwards.
        std::optional<HiddenLibrary> hidden;
        if (c.withoutLibrary) {
            hidden.emplace();
            ASSERT_TRUE(hidden->Hidden());
        }
        Monitor monitor(c.arguments);
        ASSERT_TRUE(monitor.Started());
        HWND w = monitor.WaitWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(TextOf(w), c.title);
        EXPECT_EQ(TextOf(GetDlgItem(w, IDC_MESSAGE)), c.message);
        EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
        // The message is shown unselected.
        DWORD_PTR selection = 1;
        ASSERT_TRUE(SendMessageTimeoutW(GetDlgItem(w, IDC_MESSAGE), EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &selection));
        EXPECT_EQ(LOWORD(selection), HIWORD(selection)) << "selected from " << LOWORD(selection) << " to "
                                                        << HIWORD(selection);
        // The close box (WM_CLOSE) ends the program.
        PostMessageW(w, WM_CLOSE, 0, 0);
        EXPECT_TRUE(monitor.Exited(5000));
    }
}

TEST(FaxMonitor, ASecondMonitorReplacesTheFirstForTheSamePrinterOnly)
{
    // Two printers, "Fax 1" and "Fax 2", are started before the second "Fax 1" monitor, so both
    // the replacement and the untouched neighbour can be checked.
    Monitor first(u"-\"Fax 1\" -49");
    ASSERT_NE(first.WaitWindow(), nullptr);
    Monitor other(u"-\"Fax 2\" -49");
    ASSERT_NE(other.WaitWindow(), nullptr);
    // A window of another program titled like the printer is left alone, also when it is the first window a
    // search by title finds (topmost, above the monitors). This thread does not answer messages meanwhile:
    // a monitor that sent it one and waited would hang.
    HWND stranger = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"STATIC", L"Fax 1", WS_POPUP | WS_VISIBLE, 0, 0,
                                    10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(stranger, nullptr);
    // Raised again so that a search by title alone finds the stranger before any monitor, which
    // the next assertion makes sure of.
    SetWindowPos(stranger, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(FindWindowExW(nullptr, nullptr, nullptr, L"Fax 1"), stranger);

    Monitor second(u"-\"Fax 1\" -49");
    ASSERT_NE(second.WaitWindow(), nullptr);
    // The first "Fax 1" monitor must end, while the new one, the "Fax 2" monitor and the stranger
    // window all remain.
    EXPECT_TRUE(first.Exited(5000));
    EXPECT_FALSE(second.Exited(200));
    EXPECT_FALSE(other.Exited(0));
    EXPECT_NE(other.Window(), nullptr);
    EXPECT_TRUE(IsWindow(stranger));
    DestroyWindow(stranger);
}

// Tracing is switched on for the whole prefix (HKLM "SOFTWARE\Quorel" "faxtrace") meanwhile.
TEST(FaxMonitor, TracesUnderItsModuleNameWhenTracingIsOn)
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The folder keeps its trailing backslash because the registry value is this string as it
    // stands.
    std::u16string folder = U16(temp) + u"qofaxmon-trace\\";
    CreateDirectoryW(qo::W(folder), nullptr);
    std::u16string mark = folder + u"qoFaxLog.mark";
    // CREATE_ALWAYS leaves an empty mark file, so everything read back later was written by this
    // run's monitor.
    HANDLE file = CreateFileW(qo::W(mark), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quorel", 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE,
                              nullptr, &key, nullptr), ERROR_SUCCESS);
    WCHAR previous[260] = {};
    DWORD previousSize = sizeof(previous);
    // Saves any existing faxtrace value so it can be restored after the run.
    bool hadPrevious = RegQueryValueExW(key, L"faxtrace", nullptr, nullptr, reinterpret_cast<BYTE*>(previous), &previousSize) == ERROR_SUCCESS;
    // The byte count includes the terminator at two bytes per character; for example, a
    // 20-character folder gives (20 + 1) * 2 = 42 bytes.
    RegSetValueExW(key, L"faxtrace", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()), (folder.size() + 1) * 2);
    {
        Monitor monitor(u"-\"Fax 1\" -49");
        HWND w = monitor.WaitWindow();
        if (w)
            PostMessageW(w, WM_CLOSE, 0, 0);
        EXPECT_TRUE(monitor.Exited(5000));
    }
    // Restores the previous value, or deletes the one added here, before any assertion on the log
    // can stop the test.
    if (hadPrevious)
        RegSetValueExW(key, L"faxtrace", 0, REG_SZ, reinterpret_cast<const BYTE*>(previous), previousSize);
    else
        RegDeleteValueW(key, L"faxtrace");
    RegCloseKey(key);

    file = CreateFileW(qo::W(mark), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    DeleteFileW(qo::W(mark));
    // Removing NUL bytes lets the ASCII searches below match whether the log's characters take one
    // or two bytes.
    std::erase(bytes, '\0');
    EXPECT_NE(bytes.find("\r\n[FaxMon: qocedarfaxmon.exe] *********** ZE-VOV V2.4.1.5 *************\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("[FaxMon: qocedarfaxmon.exe] FaxMon cmdLine: "), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("-\"Fax 1\" -49"), std::string::npos) << bytes;
}

}  // namespace
