// The status monitor's query thread and the device queries: one pass enumerates the local printers of the
// series, asks the spooler and then the device itself (USB vendor request or SNMP version 1 over UDP) for
// the state, decodes it into the status file and posts one WM_PRINTER_STATUS per printer to the monitor's
// main window, then WM_REFRESH_LIST with the whole pass.
//
// Start and feed it from the monitor window:
//     CThreadQueryStatus* query = AfxBeginThread<CThreadQueryStatus>();
//     query->PostThreadMessage(WM_QUERY_STATUS, 0, 0);                 // one pass
// Receive in the monitor window:
//     LRESULT OnPrinterStatus(WPARAM w, LPARAM notify) {
//         std::unique_ptr<PrinterStatusRecord> record = TakePrinterStatus(w); ... }
//     LRESULT OnRefreshList(WPARAM w, LPARAM count) {
//         std::unique_ptr<PrinterStatusRecord[]> records = TakePrinterStatusList(w); ... }
#pragma once
#include <windows.h>
#include <winspool.h>
#include <memory>
#include <string>
#include "QoAfx.h"
#include "StatusBlock.h"
#include "StatusFile.h"
#include "StatusMessages.h"
#include "StatusQueries.h"

#pragma GCC visibility push(hidden)

class CThreadQueryStatus : public CWinThread {
public:
    CThreadQueryStatus();
    ~CThreadQueryStatus() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // One query pass (WM_QUERY_STATUS runs it on the thread).
    void QueryAllPrinters();
    // From any thread: a running pass ends at its next wait or printer, and later passes do nothing. The
    // owner then posts WM_QUIT and joins the thread; after that no pass writes the status file any more.
    void RequestStop() { SetEvent(m_stop); }

    // Where the records go; nullptr (the default): the application's main window at the time of the post.
    // Records for no window are dropped (and freed). Set these before the first WM_QUERY_STATUS.
    void SetNotifyWindow(HWND window) { m_notifyWindow = window; }
    // The status file of the pass; the default is the current user's file.
    void SetStatusFile(const std::u16string& path) { m_statusFile = StatusFile(path); }
    // The module whose strings make the status texts; nullptr (the default): AfxGetResourceHandle().
    void SetStringModule(HINSTANCE strings) { m_strings = strings; }

protected:
    LRESULT OnQueryStatus(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    // 1 while the printer's state has not come from the device itself.
    int m_noDeviceAnswer = 1;
    // 1 on Windows 6.2: every UDP send attempt and failed receive is followed by a 100 ms pause.
    BYTE m_slowNetwork = 0;

private:
    void QueryPrinter(const PRINTER_INFO_2W& printer, const PORT_INFO_2W* ports, DWORD portCount,
                      PrinterStatusRecord& record);
    void Post(UINT message, WPARAM wParam, LPARAM lParam, void (*drop)(WPARAM));

    bool Stopping() const { return WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0; }

    HANDLE m_stop;
    HWND m_notifyWindow = nullptr;
    StatusFile m_statusFile;
    HINSTANCE m_strings = nullptr;
};

#pragma GCC visibility pop

// Ownership of what the query thread posts: the receiver takes the heap copy and frees it by letting the
// pointer go.
std::unique_ptr<PrinterStatusRecord> TakePrinterStatus(WPARAM wParam);
std::unique_ptr<PrinterStatusRecord[]> TakePrinterStatusList(WPARAM wParam);
