// qoaddrdrive: drives the fax address book as a user would, for the demo and end-to-end runs. It waits for the
// address book's main dialog, types each fax number and adds it to the recipients, ticks "use cover page" when
// asked, and presses Send.
//
//   qoaddrdrive [--cover] [--timeout SECONDS] NUMBER...
//
// Exit codes: 0 Send pressed, 1 bad command line, 2 no address book window in time.
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>

namespace {

const int kSend = 1029, kFaxNumber = 1036, kAddRecipient = 1038, kUseCover = 1047;

BOOL CALLBACK FindDialog(HWND window, LPARAM found)
{
    if (IsWindowVisible(window) && GetDlgItem(window, kSend) && GetDlgItem(window, kFaxNumber) &&
        GetDlgItem(window, kAddRecipient)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

void Click(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    Sleep(150);
}

long Seconds(const WCHAR* text)
{
    long n = 0;
    for (; *text >= L'0' && *text <= L'9' && n < 100000; text++) n = n * 10 + (*text - L'0');
    return n;
}

}  // namespace

int main()
{
    int argc = 0;
    WCHAR** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool cover = false;
    int timeout = 60;
    std::vector<const WCHAR*> texts;
    for (int i = 1; argv && i < argc; i++) {
        if (!lstrcmpW(argv[i], L"--cover")) cover = true;
        else if (!lstrcmpW(argv[i], L"--timeout") && i + 1 < argc) timeout = (int)Seconds(argv[++i]);
        else texts.push_back(argv[i]);
    }
    if (texts.empty() || timeout <= 0) {
        fputs("usage: qoaddrdrive [--cover] [--timeout SECONDS] NUMBER...\n", stderr);
        return 1;
    }
    HWND dialog = nullptr;
    for (int waited = 0; !dialog && waited < timeout * 1000; waited += 200) {
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&dialog));
        if (!dialog) Sleep(200);
    }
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
    Click(dialog, kSend);
    printf("qoaddrdrive: %d recipient%s%s, Send pressed\n", (int)texts.size(), texts.size() == 1 ? "" : "s",
           cover ? " and a cover page" : "");
    LocalFree(argv);
    return 0;
}
