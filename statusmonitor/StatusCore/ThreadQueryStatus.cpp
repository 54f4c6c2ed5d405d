// The query thread and one query pass over the local printers of the series.
#include "ThreadQueryStatus.h"
#include <vector>
#include "QoSpoolerQuery.h"
#include "QoStrSafe.h"
#include "QoWide.h"

namespace {

// Asks for level-2 printer records; when the spooler cannot be asked, *count is set to 0 so the
// caller's loop over the buffer runs zero times.
std::vector<BYTE> EnumPrintersLevel2(DWORD* count)
{
    OSVERSIONINFOW version = { sizeof(version) };
    GetVersionExW(&version);
    // On the NT platform connected printers are listed too; IsMonitoredPrinter later drops any
    // record that carries a server name.
    DWORD flags = version.dwPlatformId == VER_PLATFORM_WIN32_NT ? PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS
                                                                 : PRINTER_ENUM_LOCAL;
    std::vector<BYTE> buffer;
    if (!qo::AskSpooler(&buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
            return EnumPrintersW(flags, nullptr, 2, data, size, needed, count);
        }))
        *count = 0;
    return buffer;
}

std::vector<BYTE> EnumPortsLevel2(DWORD* count)
{
    std::vector<BYTE> buffer;
    if (!qo::AskSpooler(&buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
            return EnumPortsW(nullptr, 2, data, size, needed, count);
        }))
        *count = 0;
    return buffer;
}

// The statuses of the printer's jobs; false when the printer or its jobs cannot be read.
bool PrinterJobStatuses(LPCWSTR printerName, std::vector<DWORD>* statuses)
{
    // Cleared first, so a false return always leaves an empty list.
    statuses->clear();
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr))
        return false;
    // Asks for up to 0xFFFF jobs, starting at the first job (index 0).
    const DWORD kAll = 0xFFFF;
    std::vector<BYTE> buffer;
    DWORD returned = 0;
    bool ok = qo::AskSpooler(&buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
        return EnumJobsW(printer, 0, kAll, 1, data, size, needed, &returned);
    });
    const JOB_INFO_1W* jobs = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
    // The buffer is read only when the spooler call succeeded; a failed call adds no statuses.
    for (DWORD i = 0; ok && i < returned; i++)
        statuses->push_back(jobs[i].Status);
    ClosePrinter(printer);
    return ok;
}

// Case-sensitive substring test; a null text never contains anything.
bool Contains(LPCWSTR text, LPCWSTR part) { return text && qo::U16(text).find(qo::U16(part)) != std::u16string::npos; }

void SetOffline(PrinterStatusRecord& record)
{
    record.category = STATUS_OFFLINE;
    record.code = 0;
}

// The IP address text of a network port from its transceiver; false when the transceiver cannot be opened.
bool PortIpAddress(LPCWSTR portName, WCHAR* address, size_t capacity)
{
    // The ",XcvPort <port>" name opens the port monitor's transceiver rather than a print queue.
    std::u16string name = u",XcvPort " + qo::U16(portName);
    PRINTER_DEFAULTSW defaults = { nullptr, nullptr, SERVER_READ };
    HANDLE xcv = nullptr;
    if (!OpenPrinterW(qo::W(name), &xcv, &defaults))
        return false;
    BYTE output[512] = {};
    DWORD needed = 0, status = 0;
    address[0] = 0;
    if (XcvDataW(xcv, L"IPAddress", nullptr, 0, output, sizeof(output), &needed, &status) && status == ERROR_SUCCESS) {
        WCHAR text[256];
        // Copies at most 255 characters and terminates them, so a reply without a terminator
        // cannot run past the buffer.
        memcpy(text, output, sizeof(text) - sizeof(WCHAR));
        text[255] = 0;
        // When the query fails, address stays empty, yet the function still returns true because
        // the transceiver did open.
        StringCchCopyNW(address, capacity, text, capacity - 1);
    }
    ClosePrinter(xcv);
    return true;
}

// The spooler's state decides first: off line (126) or paused (128, 129); true when the device is to be asked.
bool AskDevice(const PRINTER_INFO_2W& printer, PrinterStatusRecord& record)
{
    // Maps CheckSpoolerState's 0, 1 and 2 onto the record: off line, paused, or leave the record
    // for the device query.
    switch (CheckSpoolerState(printer)) {
    case 0:
        SetOffline(record);
        return false;
    case 1:
        record.category = STATUS_INFO;
        record.code = INFO_PAUSED;
        return false;
    default:
        return true;
    }
}

// Each drop function matches the allocation of its message: a single new for WM_PRINTER_STATUS and
// new[] for WM_REFRESH_LIST.
void DropRecord(WPARAM wParam) { delete reinterpret_cast<PrinterStatusRecord*>(wParam); }
void DropRecordList(WPARAM wParam) { delete[] reinterpret_cast<PrinterStatusRecord*>(wParam); }

}  // namespace

// ---- The printer filter and the spooler's view of a printer.

bool IsMonitoredPrinter(const PRINTER_INFO_2W& printer)
{
    LPCWSTR driver = printer.pDriverName;
    if (!driver)
        return false;
    bool series = Contains(driver, L"Quorel Larch") || Contains(driver, L"Quorel Birch") ||
                  Contains(driver, L"Quorel Cedar");
    // For example, "Quorel Cedar 500 PCL5e" is rejected even though it names the series.
    if (!series || Contains(driver, L"PCL5e") || Contains(driver, L"PS") || Contains(driver, L"Fax"))
        return false;
    // Null or empty server name: the printer lives on this computer.
    return !printer.pServerName || !printer.pServerName[0];
}

int CheckSpoolerState(const PRINTER_INFO_2W& printer)
{
    // Order matters: the offline attribute wins over a paused queue, and both win over the job
    // list.
    if (printer.Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE)
        return 0;
    if (printer.Status & PRINTER_STATUS_PAUSED)
        return 1;
    // The jobs come from the spooler's job list itself (the printer record's job count is not kept here).
    std::vector<DWORD> statuses;
    // Jobs {paused, printing} give 2, while {paused, paused} gives 1; no jobs or an unreadable
    // list gives 2.
    if (!PrinterJobStatuses(printer.pPrinterName, &statuses) || statuses.empty())
        return 2;
    for (DWORD status : statuses) {
        if (status != JOB_STATUS_PAUSED)
            return 2;
    }
    return 1;
}

BOOL IsUsableIpAddress(LPCWSTR address)
{
    // Takes the text before the first '.', at most 63 characters.
    WCHAR first[64] = {};
    for (int i = 0; address && address[i] && address[i] != L'.' && i < 63; i++)
        first[i] = address[i];
    long number = 0;
    for (int i = 0; first[i] >= L'0' && first[i] <= L'9'; i++) {
        number = number * 10 + (first[i] - L'0');
        if (number > 100000)
            break;
    }
    return number != 255;
}

// ---- The thread.

BEGIN_MESSAGE_MAP(CThreadQueryStatus, CWinThread)
    ON_THREAD_MESSAGE(WM_QUERY_STATUS, &CThreadQueryStatus::OnQueryStatus)
END_MESSAGE_MAP()

CThreadQueryStatus::CThreadQueryStatus() : m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CThreadQueryStatus::~CThreadQueryStatus()
{
    if (m_stop)
        CloseHandle(m_stop);
}

bool PauseUnlessStopped(HANDLE stop, DWORD ms)
{
    // Without a stop event this is a plain sleep that always reports true.
    if (!stop) {
        Sleep(ms);
        return true;
    }
    // Only a signalled event returns false; both a timeout and a failed wait return true.
    return WaitForSingleObject(stop, ms) != WAIT_OBJECT_0;
}

BOOL CThreadQueryStatus::InitInstance()
{
    OSVERSIONINFOW version = { sizeof(version) };
    // Only version 6.2 exactly sets the flag; every other version keeps the default of 0.
    if (GetVersionExW(&version) && version.dwMajorVersion == 6 && version.dwMinorVersion == 2)
        m_slowNetwork = 1;
    return TRUE;
}

int CThreadQueryStatus::ExitInstance() { return CWinThread::ExitInstance(); }

LRESULT CThreadQueryStatus::OnQueryStatus(WPARAM, LPARAM)
{
    QueryAllPrinters();
    return 0;
}

// When no window can be found or the post fails, drop frees wParam, so a posted record is never
// left without an owner.
void CThreadQueryStatus::Post(UINT message, WPARAM wParam, LPARAM lParam, void (*drop)(WPARAM))
{
    HWND target = m_notifyWindow;
    if (!target) {
        CWnd* main = AfxGetMainWnd();
        target = main ? main->GetSafeHwnd() : nullptr;
    }
    if (!target || !PostMessageW(target, message, wParam, lParam))
        drop(wParam);
}

void CThreadQueryStatus::QueryAllPrinters()
{
    if (Stopping())
        return;
    DWORD printerCount = 0;
    std::vector<BYTE> printerBuffer = EnumPrintersLevel2(&printerCount);
    // An empty printer list ends the pass without posting anything, not even an empty
    // WM_REFRESH_LIST.
    if (printerBuffer.empty())
        return;
    const PRINTER_INFO_2W* printers = reinterpret_cast<const PRINTER_INFO_2W*>(printerBuffer.data());
    std::vector<const PRINTER_INFO_2W*> monitored;
    for (DWORD i = 0; i < printerCount; i++) {
        if (IsMonitoredPrinter(printers[i]))
            monitored.push_back(&printers[i]);
    }
    // Value-initialised records; when no printer is monitored, one element is still allocated and
    // the post carries a count of 0.
    std::unique_ptr<PrinterStatusRecord[]> records(new PrinterStatusRecord[monitored.size() ? monitored.size() : 1]());

    DWORD portCount = 0;
    std::vector<BYTE> portBuffer = EnumPortsLevel2(&portCount);
    // A failed port enumeration ends the pass; records is freed by the unique_ptr and nothing is
    // posted.
    if (portBuffer.empty())
        return;
    const PORT_INFO_2W* ports = reinterpret_cast<const PORT_INFO_2W*>(portBuffer.data());

    for (size_t i = 0; i < monitored.size(); i++) {
        // Stopping partway frees the records, and no WM_REFRESH_LIST is sent; WM_PRINTER_STATUS
        // messages already posted stay queued.
        if (Stopping())
            return;
        QueryPrinter(*monitored[i], ports, portCount, records[i]);
    }

    // The whole pass for the printer list (freed by the receiver).
    Post(WM_REFRESH_LIST, reinterpret_cast<WPARAM>(records.release()), LPARAM(monitored.size()), &DropRecordList);
}

void CThreadQueryStatus::QueryPrinter(const PRINTER_INFO_2W& printer, const PORT_INFO_2W* ports, DWORD portCount,
                                      PrinterStatusRecord& record)
{
    // Reset for each printer, because the flag decides the job check further down.
    m_noDeviceAnswer = 1;
    int notify = 1;
    // Names are cut to 259 and 63 characters to fit the record's fields.
    StringCchCopyNW(record.printerName, 260, printer.pPrinterName ? printer.pPrinterName : L"", 259);
    StringCchCopyNW(record.port, 64, printer.pPortName ? printer.pPortName : L"", 63);
    LPCWSTR name = record.printerName;

    const PORT_INFO_2W* port = nullptr;
    // Takes the first port whose name matches exactly (case-sensitive); with no match the monitor
    // name is empty and the printer is treated as off line.
    for (DWORD i = 0; i < portCount && !port; i++) {
        if (ports[i].pPortName && lstrcmpW(ports[i].pPortName, record.port) == 0)
            port = &ports[i];
    }
    LPCWSTR monitor = port && port->pMonitorName ? port->pMonitorName : L"";
    int portType = PORT_TYPE_OTHER;
    if (lstrcmpW(monitor, L"Dynamic Print Monitor") == 0) {
        portType = PORT_TYPE_USB;
        if (AskDevice(printer, record) && QueryUsbStatus(record, m_statusFile, &notify, m_stop))
            m_noDeviceAnswer = 0;
    } else if (lstrcmpW(monitor, L"TCPMON.DLL") == 0 || lstrcmpW(monitor, L"WSD Port Monitor") == 0) {
        portType = PORT_TYPE_NETWORK;
        WCHAR address[64];
        // From here on, record.port holds the address text that the SNMP query reads.
        if (PortIpAddress(record.port, address, 64))
            StringCchCopyW(record.port, 64, address);
        if (!IsUsableIpAddress(record.port)) {
            SetOffline(record);
        } else if (AskDevice(printer, record)) {
            // Cleared before the query and set back to 1 when it fails, so only an answering
            // device keeps 0.
            m_noDeviceAnswer = 0;
            if (!QuerySnmpStatus(record, m_statusFile, m_slowNetwork != 0, &notify, m_stop)) {
                SetOffline(record);
                m_noDeviceAnswer = 1;
            }
        }
    } else {
        SetOffline(record);
        m_noDeviceAnswer = 0;
    }
    // The port type is written on every pass, whatever the outcome.
    m_statusFile.WriteInt(name, SF_PORT_TYPE, portType);

    FormatStatusText(record, m_strings ? m_strings : AfxGetResourceHandle());
    // notify starts at 1, so outcomes decided by the spooler alone are always posted; only a
    // decoding that returns 0 suppresses the post.
    if (!notify)
        return;
    // The flag is 1 for errors and for a paused printer, and for state 4 when toner is low. For
    // off line and info states it is also 1 when the device never answered and jobs are queued. An
    // unknown port type has m_noDeviceAnswer 0, so it stays 0 there.
    bool act = record.category != STATUS_OFFLINE && record.category != STATUS_INFO;
    act = act || (record.category == STATUS_INFO && record.code == INFO_PAUSED);
    if (!act && record.category == STATUS_INFO && record.code == INFO_STATE4)
        act = m_statusFile.ReadInt(name, SF_TONER_LOW) != 0;
    if (!act && m_noDeviceAnswer == 1) {
        std::vector<DWORD> jobs;
        act = PrinterJobStatuses(name, &jobs) && !jobs.empty();
    }
    // Each post carries its own heap copy, because record belongs to the pass's array.
    Post(WM_PRINTER_STATUS, reinterpret_cast<WPARAM>(new PrinterStatusRecord(record)), act ? 1 : 0, &DropRecord);
}

// The caller must pass only a WM_PRINTER_STATUS wParam here, because the pointer is released with
// delete.
std::unique_ptr<PrinterStatusRecord> TakePrinterStatus(WPARAM wParam)
{
    return std::unique_ptr<PrinterStatusRecord>(reinterpret_cast<PrinterStatusRecord*>(wParam));
}

// Only for a WM_REFRESH_LIST wParam, which is released with delete[].
std::unique_ptr<PrinterStatusRecord[]> TakePrinterStatusList(WPARAM wParam)
{
    return std::unique_ptr<PrinterStatusRecord[]>(reinterpret_cast<PrinterStatusRecord*>(wParam));
}
