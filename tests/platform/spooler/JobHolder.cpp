// qojobholder PRINTER DOCUMENT READY GO [ROUNDS]: a second printing process for the job tests. It starts a
// raw job on the printer, spools one page, sets the event READY and waits for the event GO; then it writes
// once more. After ROUNDS (default 1) such writes, each but the last answered with READY again, it ends the
// document. Exit code: 0 delivered, 3 a write was refused as cancelled, 4 another failure, 2 bad use.
//
// qojobholder PRINTER DOCUMENT READY GO steps VIEW: a job drawn through the print host, changed one step at a
// time (kSteps of them, as Step numbers them). After each step it writes its own view of the job (JobView.h, UTF-16)
// into the file VIEW, sets READY and waits for GO. Exit code as above.
#include <windows.h>
#include <winspool.h>

#include "JobView.h"

namespace {

// 0 the document started, 1 a page started, 2 the page printed, 3 renamed, 4 a new priority, 5 a status text,
// 6 paused, 7 resumed, 8 a second page started, 9 the second page printed.
const int kSteps = 10;

bool WriteView(HANDLE printer, DWORD job, const WCHAR* path)
{
    BYTE info[8192];
    DWORD needed = 0;
    if (!GetJobW(printer, job, 2, info, sizeof(info), &needed)) return false;
    std::u16string view = spooltest::JobView(*reinterpret_cast<JOB_INFO_2W*>(info));
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, view.data(), DWORD(view.size() * sizeof(char16_t)), &written, nullptr) != FALSE;
    CloseHandle(file);
    return ok;
}

// One step of the drawn job: a single change of its record.
bool Step(int step, HDC dc, HANDLE printer, DWORD job)
{
    JOB_INFO_1W one{};
    JOB_INFO_2W two{};
    switch (step) {
    case 1:
    case 8:
        return StartPage(dc) > 0;
    case 2:
    case 9:
        return PatBlt(dc, 10, 10, 50, 50, BLACKNESS) && EndPage(dc) > 0;
    case 3:
        one.pDocument = const_cast<LPWSTR>(L"renamed");
        return SetJobW(printer, job, 1, reinterpret_cast<BYTE*>(&one), 0) != FALSE;
    case 4:
        one.Priority = 42;
        return SetJobW(printer, job, 1, reinterpret_cast<BYTE*>(&one), 0) != FALSE;
    case 5:
        two.pStatus = const_cast<LPWSTR>(L"waiting for paper");
        return SetJobW(printer, job, 2, reinterpret_cast<BYTE*>(&two), 0) != FALSE;
    case 6:
        return SetJobW(printer, job, 0, nullptr, JOB_CONTROL_PAUSE) != FALSE;
    case 7:
        return SetJobW(printer, job, 0, nullptr, JOB_CONTROL_RESUME) != FALSE;
    }
    return false;
}

int DrawnJob(WCHAR* printerName, WCHAR* document, HANDLE ready, HANDLE go, const WCHAR* view)
{
    HANDLE printer = nullptr;
    HDC dc = CreateDCW(L"WINSPOOL", printerName, nullptr, nullptr);
    if (!dc || !OpenPrinterW(printerName, &printer, nullptr)) return 4;
    DOCINFOW doc{sizeof(doc), document};
    int job = StartDocW(dc, &doc);
    if (job <= 0) return 4;
    for (int step = 0; step < kSteps; step++) {
        if ((step > 0 && !Step(step, dc, printer, DWORD(job))) || !WriteView(printer, DWORD(job), view)) return 4;
        SetEvent(ready);
        if (WaitForSingleObject(go, 60000) != WAIT_OBJECT_0) return 4;
    }
    int code = EndDoc(dc) > 0 ? 0 : 4;
    DeleteDC(dc);
    ClosePrinter(printer);
    return code;
}

}  // namespace

extern "C" int wmain(int argc, WCHAR** argv)
{
    if (argc < 5 || argc > 7) return 2;
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
    if (!ready || !go) return 2;
    if (argc == 7) return lstrcmpW(argv[5], L"steps") ? 2 : DrawnJob(argv[1], argv[2], ready, go, argv[6]);
    int rounds = 1;
    if (argc == 6) {
        rounds = 0;
        for (const WCHAR* c = argv[5]; *c >= L'0' && *c <= L'9' && rounds < 1000; c++) rounds = rounds * 10 + (*c - L'0');
    }
    HANDLE printer = nullptr;
    if (!OpenPrinterW(argv[1], &printer, nullptr)) return 2;
    DOC_INFO_1W doc{argv[2], nullptr, const_cast<LPWSTR>(L"RAW")};
    if (!StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc))) return 4;
    char page[] = "first page\n";
    DWORD written = 0;
    if (!StartPagePrinter(printer) || !WritePrinter(printer, page, sizeof(page) - 1, &written) ||
        !EndPagePrinter(printer))
        return 4;
    for (int round = 0; round < rounds; round++) {
        SetEvent(ready);
        if (WaitForSingleObject(go, 60000) != WAIT_OBJECT_0) return 4;
        char more[] = "more\n";
        if (!WritePrinter(printer, more, sizeof(more) - 1, &written))
            return GetLastError() == ERROR_PRINT_CANCELLED ? (EndDocPrinter(printer), 3) : 4;
    }
    int code = EndDocPrinter(printer) ? 0 : 4;
    ClosePrinter(printer);
    return code;
}
