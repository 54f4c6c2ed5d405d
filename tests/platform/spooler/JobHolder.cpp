// qojobholder PRINTER DOCUMENT READY GO [ROUNDS]: a second printing process for the job tests. It starts a
// raw job on the printer, spools one page, sets the event READY and waits for the event GO; then it writes
// once more. After ROUNDS (default 1) such writes, each but the last answered with READY again, it ends the
// document. Exit code: 0 delivered, 3 a write was refused as cancelled, 4 another failure, 2 bad use.
#include <windows.h>
#include <winspool.h>

extern "C" int wmain(int argc, WCHAR** argv)
{
    if (argc != 5 && argc != 6) return 2;
    int rounds = 1;
    if (argc == 6) {
        rounds = 0;
        for (const WCHAR* c = argv[5]; *c >= L'0' && *c <= L'9' && rounds < 1000; c++) rounds = rounds * 10 + (*c - L'0');
    }
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
    HANDLE printer = nullptr;
    if (!ready || !go || !OpenPrinterW(argv[1], &printer, nullptr)) return 2;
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
