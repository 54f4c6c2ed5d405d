// qoaddrdrive: drives the fax address book as a user would, for the demo and end-to-end runs. It waits for the
// address book's main dialog, types each fax number and adds it to the recipients, ticks "use cover page" when
// asked, and presses Send. --recipient, --sender and --subject (each implies --cover) are typed into the cover
// settings dialog, which it opens and closes with OK. With --printer it takes only the address book started for
// that printer (other address books may be open on the same desktop). With --fax-monitor it waits instead for
// the fax monitor's window of that printer, prints the texts it shows and closes it, as a user reading the
// message would.
//
//   qoaddrdrive [--cover] [--recipient TEXT] [--sender TEXT] [--subject TEXT] [--printer PRINTER]
//               [--timeout SECONDS] NUMBER...
//   qoaddrdrive --fax-monitor PRINTER [--timeout SECONDS]
//
// Exit codes: 0 Send pressed (the fax monitor seen and closed), 1 bad command line, 2 no such window in time.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>
#include <winternl.h>

#include "FaxAddressRes.h"

namespace {

const int kSend = IDC_SEND, kFaxNumber = IDC_FAXNUMBER, kAddRecipient = IDC_ADD_RECIPIENT, kUseCover = IDC_USE_COVER,
          kCoverSettings = IDC_COVER_SETTINGS;
// The cover settings dialog's edits: recipient, sender, subject.
const int kCoverTextIds[3] = {IDC_COVER_RECIPIENT, IDC_COVER_SENDER, IDC_COVER_SUBJECT};

// The command line another process was started with, read from its process parameters.
std::u16string CommandLineOf(DWORD pid)
{
    std::u16string line;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return line;
    PROCESS_BASIC_INFORMATION basic{};
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS parameters{};
    SIZE_T read = 0;
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof(basic), nullptr) == 0 &&
        ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof(peb), &read) &&
        ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof(parameters), &read) &&
        parameters.CommandLine.Length < 65536) {
        line.resize(parameters.CommandLine.Length / sizeof(WCHAR));
        if (!ReadProcessMemory(process, parameters.CommandLine.Buffer, line.data(), parameters.CommandLine.Length, &read))
            line.clear();
    }
    CloseHandle(process);
    return line;
}

struct Search {
    const WCHAR* printer;  // NULL: any address book
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    if (!IsWindowVisible(window) || !GetDlgItem(window, kSend) || !GetDlgItem(window, kFaxNumber) ||
        !GetDlgItem(window, kAddRecipient))
        return TRUE;
    if (search->printer) {
        // The fax user interface starts it as "<folder>\qocedarfaxaddr.exe -<printer> -<...>".
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        std::u16string wanted = u" -" + std::u16string(reinterpret_cast<const char16_t*>(search->printer)) + u" -";
        if (CommandLineOf(pid).find(wanted) == std::u16string::npos) return TRUE;
    }
    search->found = window;
    return FALSE;
}

// The cover settings dialog the address book of process pid opened.
struct CoverSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindCoverDialog(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<CoverSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->pid || !IsWindowVisible(window)) return TRUE;
    for (int id : kCoverTextIds)
        if (!GetDlgItem(window, id)) return TRUE;
    search->found = window;
    return FALSE;
}

void Click(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    Sleep(150);
}

BOOL CALLBACK CollectText(HWND child, LPARAM texts)
{
    WCHAR text[512] = {};
    DWORD_PTR length = 0;
    // WM_GETTEXT, not GetWindowTextW: the window belongs to another process.
    if (IsWindowVisible(child) &&
        SendMessageTimeoutW(child, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &length) &&
        length > 0) {
        auto* all = reinterpret_cast<std::string*>(texts);
        char narrow[1024] = {};
        WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof(narrow), nullptr, nullptr);
        *all += std::string(all->empty() ? "" : " | ") + narrow;
    }
    return TRUE;
}

// The fax monitor's window (class "QoCedarFaxMonitor", titled with the printer name): its texts, then closed.
int FaxMonitor(const WCHAR* printer, int timeout)
{
    HWND window = nullptr;
    for (int waited = 0; !window && waited < timeout * 1000; waited += 200) {
        window = FindWindowW(L"QoCedarFaxMonitor", printer);
        if (!window || !IsWindowVisible(window)) {
            window = nullptr;
            Sleep(200);
        }
    }
    if (!window) {
        fputs("qoaddrdrive: no fax monitor window appeared\n", stderr);
        return 2;
    }
    Sleep(300);
    std::string texts;
    EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&texts));
    printf("qoaddrdrive: fax monitor: %s\n", texts.c_str());
    fflush(stdout);
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}

// Opens the cover settings (a modal dialog: the click is posted, not sent), types the given texts, presses OK.
bool FillCoverSettings(HWND dialog, const WCHAR* const texts[3], int timeout)
{
    PostMessageW(GetDlgItem(dialog, kCoverSettings), BM_CLICK, 0, 0);
    CoverSearch search{0, nullptr};
    GetWindowThreadProcessId(dialog, &search.pid);
    for (int waited = 0; !search.found && waited < timeout * 1000; waited += 200) {
        EnumWindows(FindCoverDialog, reinterpret_cast<LPARAM>(&search));
        if (!search.found) Sleep(200);
    }
    if (!search.found) return false;
    Sleep(300);
    for (int i = 0; i < 3; i++)
        if (texts[i]) SetDlgItemTextW(search.found, kCoverTextIds[i], texts[i]);
    Sleep(200);
    Click(search.found, IDOK);
    for (int waited = 0; IsWindow(search.found) && waited < timeout * 1000; waited += 100) Sleep(100);
    return !IsWindow(search.found);
}

// Ends the process at once with its output written. Wine gives a process that has told the wineserver it ends
// one second for what the C library still does then (exit handlers, static destructors), and kills it after
// that: under load the driver could be killed there having done its work, and its exit code -9 then failed the
// test. The driver holds nothing that needs an orderly end.
[[noreturn]] void Finish(int code)
{
    fflush(stdout);
    fflush(stderr);
    std::_Exit(code);
}

long Seconds(const WCHAR* text)
{
    long n = 0;
    for (; *text >= L'0' && *text <= L'9' && n < 100000; text++) n = n * 10 + (*text - L'0');
    return n;
}

int Drive()
{
    int argc = 0;
    WCHAR** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool cover = false;
    int timeout = 60;
    std::vector<const WCHAR*> texts;
    const WCHAR* monitorOf = nullptr;
    const WCHAR* printer = nullptr;
    const WCHAR* coverTexts[3] = {};
    const WCHAR* const coverOptions[3] = {L"--recipient", L"--sender", L"--subject"};
    for (int i = 1; argv && i < argc; i++) {
        int option = 0;
        while (option < 3 && lstrcmpW(argv[i], coverOptions[option])) option++;
        if (option < 3 && i + 1 < argc) {
            coverTexts[option] = argv[++i];
            cover = true;
        }
        else if (!lstrcmpW(argv[i], L"--cover")) cover = true;
        else if (!lstrcmpW(argv[i], L"--fax-monitor") && i + 1 < argc) monitorOf = argv[++i];
        else if (!lstrcmpW(argv[i], L"--printer") && i + 1 < argc) printer = argv[++i];
        else if (!lstrcmpW(argv[i], L"--timeout") && i + 1 < argc) timeout = (int)Seconds(argv[++i]);
        else texts.push_back(argv[i]);
    }
    if (monitorOf && texts.empty() && timeout > 0) return FaxMonitor(monitorOf, timeout);
    if (texts.empty() || monitorOf || timeout <= 0) {
        fputs("usage: qoaddrdrive [--cover] [--recipient TEXT] [--sender TEXT] [--subject TEXT] [--printer PRINTER]\n"
              "                   [--timeout SECONDS] NUMBER...\n"
              "       qoaddrdrive --fax-monitor PRINTER [--timeout SECONDS]\n", stderr);
        return 1;
    }
    Search search{printer, nullptr};
    for (int waited = 0; !search.found && waited < timeout * 1000; waited += 200) {
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
        if (!search.found) Sleep(200);
    }
    HWND dialog = search.found;
    if (!dialog) {
        fputs("qoaddrdrive: no fax address book window appeared\n", stderr);
        return 2;
    }
    Sleep(500);  // let the dialog finish its start (phone book read from the device)
    for (const WCHAR* number : texts) {
        SetDlgItemTextW(dialog, kFaxNumber, number);
        Sleep(100);
        Click(dialog, kAddRecipient);
    }
    SetDlgItemTextW(dialog, kFaxNumber, L"");
    if (cover && SendMessageW(GetDlgItem(dialog, kUseCover), BM_GETCHECK, 0, 0) != BST_CHECKED)
        Click(dialog, kUseCover);
    if ((coverTexts[0] || coverTexts[1] || coverTexts[2]) && !FillCoverSettings(dialog, coverTexts, timeout)) {
        fputs("qoaddrdrive: the cover settings dialog did not open or close\n", stderr);
        return 2;
    }
    Click(dialog, kSend);
    printf("qoaddrdrive: %d recipient%s%s, Send pressed\n", (int)texts.size(), texts.size() == 1 ? "" : "s",
           cover ? " and a cover page" : "");
    LocalFree(argv);
    return 0;
}

}  // namespace

int main()
{
    Finish(Drive());
}
