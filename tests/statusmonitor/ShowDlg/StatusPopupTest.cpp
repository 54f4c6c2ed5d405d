// The status pop-up as a real process in the test prefix (qocedarsd.exe in the system directory, as the
// installer puts it): started with a printer name, found by its class and title, refreshed and closed by
// the monitor's messages, answering only through the status file.
#include "qotest.h"
#include "QoWide.h"
#include "StatusFile.h"
#include "StatusMessages.h"
#include "StatusRes.h"

#include <set>
#include <vector>

using qo::U16;

namespace {

std::u16string SystemFolder()
{
    WCHAR dir[MAX_PATH] = {};
    GetSystemDirectoryW(dir, MAX_PATH);
    return U16(dir);
}

// A string of the English status library the pop-up uses.
std::u16string Text(UINT id)
{
    static HMODULE strings = LoadLibraryExW(qo::W(SystemFolder() + u"\\qocedarsmenus.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    WCHAR text[1024] = {};
    LoadStringW(strings, id, text, 1024);
    return U16(text);
}

std::u16string TextOf(HWND hWnd)
{
    WCHAR text[1024] = {};
    SendMessageTimeoutW(hWnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return U16(text);
}

// One qocedarsd.exe process started as the monitor starts it: the printer name is the whole command line.
class Popup {
public:
    explicit Popup(const std::u16string& printer) : m_printer(printer)
    {
        std::u16string program = SystemFolder() + u"\\qocedarsd.exe";
        std::u16string line = u"\"" + program + u"\"" + (printer.empty() ? u"" : u" " + printer);
        STARTUPINFOW si = { sizeof(si) };
        PROCESS_INFORMATION pi = {};
        if (CreateProcessW(qo::W(program), qo::W(line), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            CloseHandle(pi.hThread);
            m_process = pi.hProcess;
        }
    }
    ~Popup()
    {
        if (!m_process)
            return;
        if (!Exited(0)) {
            if (HWND w = FindWindowW(L"ShowDlg", qo::W(Title())))
                PostMessageW(w, WM_POPUP_CLOSE, 1, 0);
            if (!Exited(5000))
                TerminateProcess(m_process, 1);
        }
        CloseHandle(m_process);
    }
    bool Started() const { return m_process != nullptr; }
    bool Exited(DWORD ms) const { return WaitForSingleObject(m_process, ms) == WAIT_OBJECT_0; }
    std::u16string Title() const { return m_printer + u" - Printer Status"; }
    // The pop-up's window once it is up (nullptr after about 10 s).
    HWND Window() const
    {
        for (int i = 0; i < 200; ++i) {
            if (HWND w = FindWindowW(L"ShowDlg", qo::W(Title())))
                return w;
            if (Exited(50))
                return nullptr;
        }
        return nullptr;
    }

private:
    std::u16string m_printer;
    HANDLE m_process = nullptr;
};

struct Shown {
    std::u16string title, description, toner, printer;
};

Shown ShownTexts(HWND popup)
{
    return { TextOf(GetDlgItem(popup, IDC_POPUP_TITLE)), TextOf(GetDlgItem(popup, IDC_POPUP_DESCRIPTION)),
             TextOf(GetDlgItem(popup, IDC_POPUP_TONER)), TextOf(GetDlgItem(popup, IDC_POPUP_PRINTER)) };
}

// What the screen shows of a window's rectangle, as a fingerprint.
unsigned long long ScreenPrint(HWND hWnd)
{
    RECT r;
    GetWindowRect(hWnd, &r);
    int cx = r.right - r.left, cy = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader = { sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB };
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, cx, cy, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    unsigned long long hash = 1469598103934665603ull;
    const BYTE* p = static_cast<const BYTE*>(bits);
    for (int i = 0; i < cx * cy * 4; ++i)
        hash = (hash ^ p[i]) * 1099511628211ull;
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return hash;
}

// Whether the window shows three different images one after another: a picture that plays (its frames follow
// each other in a fraction of a second; a busy machine may hold one back for seconds), not one painted once.
bool Plays(HWND hWnd)
{
    std::set<unsigned long long> seen;
    for (DWORD start = GetTickCount(); seen.size() < 3 && GetTickCount() - start < 20000; Sleep(50))
        seen.insert(ScreenPrint(hWnd));
    return seen.size() >= 3;
}

class StatusPopupTest : public ::testing::Test {
protected:
    void SetUp() override { m_file = std::make_unique<StatusFile>(StatusFile::UserPath(true)); }

    // Writes a printer's section as the monitor leaves it.
    void SetStatus(const char16_t* printer, int category, int code, int tonerRemain, int tonerLow, int runMode = 0)
    {
        LPCWSTR p = reinterpret_cast<LPCWSTR>(printer);
        ASSERT_TRUE(m_file->WriteInt(p, SF_STATUS, category));
        ASSERT_TRUE(m_file->WriteInt(p, SF_VALUE_CODE, code));
        ASSERT_TRUE(m_file->WriteInt(p, SF_TONER_REMAIN, tonerRemain));
        ASSERT_TRUE(m_file->WriteInt(p, SF_TONER_LOW, tonerLow));
        ASSERT_TRUE(m_file->WriteInt(p, SF_RUN_MODE, runMode));
        ASSERT_TRUE(m_file->WriteInt(p, SF_SHOW_DLG_AGAIN, 0));
    }
    int Read(const char16_t* printer, LPCWSTR key) { return m_file->ReadInt(reinterpret_cast<LPCWSTR>(printer), key); }

    std::unique_ptr<StatusFile> m_file;
};

}  // namespace

TEST_F(StatusPopupTest, EmptyCommandLineEndsAtOnce)
{
    Popup popup(u"");
    ASSERT_TRUE(popup.Started());
    EXPECT_TRUE(popup.Exited(10000));
    EXPECT_EQ(FindWindowW(L"ShowDlg", nullptr), nullptr);
}

TEST_F(StatusPopupTest, ShowsThePrinterStateInTheCornerOncePerPrinter)
{
    SetStatus(u"Cedar Popup A", 4, 2, 37, 0);
    Popup popup(u"Cedar Popup A");
    HWND w = popup.Window();
    ASSERT_NE(w, nullptr);
    Shown shown = ShownTexts(w);
    EXPECT_EQ(shown.title, Text(IDS_JAM_INSIDE));
    EXPECT_EQ(shown.description, Text(IDS_JAM_INSIDE_TEXT));
    EXPECT_EQ(shown.toner, u"37%");
    EXPECT_EQ(shown.printer, u"Cedar Popup A");
    EXPECT_EQ(TextOf(GetDlgItem(w, IDC_POPUP_LABEL_TONER)), Text(IDS_POPUP_LABEL_TONER));

    RECT work, r;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right, work.right - 2);
    EXPECT_EQ(r.bottom, work.bottom);
    EXPECT_FALSE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // A second start for the same printer ends at once; another printer gets its own pop-up.
    Popup again(u"Cedar Popup A");
    EXPECT_TRUE(again.Exited(10000));
    SetStatus(u"Cedar Popup B", 128, 128, 80, 0);
    Popup other(u"Cedar Popup B");
    HWND w2 = other.Window();
    ASSERT_NE(w2, nullptr);
    EXPECT_NE(w2, w);
    EXPECT_EQ(ShownTexts(w2).title, Text(IDS_STATUS_SLEEPING));
    EXPECT_FALSE(popup.Exited(0));
}

TEST_F(StatusPopupTest, RefreshAndCloseMessagesFollowTheStatusFile)
{
    const char16_t* printer = u"Cedar Popup C";
    LPCWSTR p = reinterpret_cast<LPCWSTR>(printer);
    SetStatus(printer, 2, 1, 50, 0);
    Popup popup(printer);
    HWND w = popup.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ShownTexts(w).title, Text(IDS_FRONT_COVER_OPEN));

    // Status changed: printing, toner very low.
    SetStatus(printer, 128, 132, 20, 2);
    SendMessageW(w, WM_POPUP_REFRESH, 0, 0);
    Shown shown = ShownTexts(w);
    EXPECT_EQ(shown.title, Text(IDS_STATUS_PRINTING) + Text(IDS_TONER_LOW_2_TITLE));
    EXPECT_EQ(shown.description, Text(IDS_STATUS_PRINTING_TEXT) + Text(IDS_TONER_LOW_2_TEXT));
    EXPECT_EQ(shown.toner, u"20%");

    // Only the toner changed.
    ASSERT_TRUE(m_file->WriteInt(p, SF_TONER_REMAIN, 15));
    SendMessageW(w, WM_POPUP_REFRESH, 1, 0);
    EXPECT_EQ(ShownTexts(w).toner, u"15%");

    // A state without pop-up texts.
    SetStatus(printer, 128, 136, 15, 0);
    SendMessageW(w, WM_POPUP_REFRESH, 0, 0);
    shown = ShownTexts(w);
    EXPECT_EQ(shown.title, u"");
    EXPECT_EQ(shown.description, u"");

    // The user opened it: a close request without wParam 1 refreshes instead.
    SetStatus(printer, 126, 0, 15, 0, 1);
    SendMessageW(w, WM_POPUP_CLOSE, 0, 0);
    EXPECT_FALSE(popup.Exited(300));
    shown = ShownTexts(w);
    EXPECT_EQ(shown.title, Text(IDS_OFFLINE_TITLE));
    EXPECT_EQ(shown.toner, Text(IDS_TONER_UNKNOWN));

    // Opened automatically: the same request closes it, and leaves ShowDlgAgain alone.
    ASSERT_TRUE(m_file->WriteInt(p, SF_RUN_MODE, 0));
    PostMessageW(w, WM_POPUP_CLOSE, 0, 0);
    EXPECT_TRUE(popup.Exited(10000));
    EXPECT_EQ(Read(printer, SF_SHOW_DLG_AGAIN), 0);
}

TEST_F(StatusPopupTest, CloseButtonsWriteShowDlgAgainAndEndTheProgram)
{
    for (int button : { IDC_POPUP_CLOSE2, IDC_POPUP_CLOSE }) {
        SCOPED_TRACE(button);
        const char16_t* printer = u"Cedar Popup D";
        SetStatus(printer, 16, 1, 0, 0);
        Popup popup(printer);
        HWND w = popup.Window();
        ASSERT_NE(w, nullptr);
        PostMessageW(w, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, button)));
        EXPECT_TRUE(popup.Exited(10000));
        EXPECT_EQ(Read(printer, SF_SHOW_DLG_AGAIN), 1);
    }
    // The monitor's exit closes it whoever opened it, without that wish.
    const char16_t* printer = u"Cedar Popup E";
    SetStatus(printer, 16, 1, 0, 0, 1);
    Popup popup(printer);
    HWND w = popup.Window();
    ASSERT_NE(w, nullptr);
    PostMessageW(w, WM_POPUP_CLOSE, 1, 0);
    EXPECT_TRUE(popup.Exited(10000));
    EXPECT_EQ(Read(printer, SF_SHOW_DLG_AGAIN), 0);
}

TEST_F(StatusPopupTest, RefreshWithoutRestartKeepsThePicturePlaying)
{
    const char16_t* printer = u"Cedar Popup F";
    SetStatus(printer, 128, 132, 60, 0);  // printing: a picture of five frames
    Popup popup(printer);
    HWND w = popup.Window();
    ASSERT_NE(w, nullptr);
    HWND picture = GetDlgItem(w, IDC_POPUP_PICTURE);
    EXPECT_TRUE(Plays(picture));
    ASSERT_TRUE(m_file->WriteInt(reinterpret_cast<LPCWSTR>(printer), SF_TONER_REMAIN, 59));
    SendMessageW(w, WM_POPUP_REFRESH, 1, 0);
    EXPECT_EQ(ShownTexts(w).toner, u"59%");
    EXPECT_TRUE(Plays(picture));
}
