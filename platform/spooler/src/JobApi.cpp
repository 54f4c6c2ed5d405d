// The spooler's job functions, taken over from Wine: StartDocPrinterW starts one of our jobs, WritePrinter
// spools into it, EndDocPrinter delivers it to the port, and GetJobW / SetJobW / EnumJobsW see and control
// our jobs and those other processes of the prefix print (SharedJobs.h); GetPrinterW and EnumPrintersW count
// them. Handles and job ids that are not ours go on to Wine's own functions.
#include <algorithm>
#include <cstring>

#include <windows.h>
#include <winspool.h>

#include "PortDelivery.h"
#include "QoPortConfig.h"
#include "RegistryPrinters.h"
#include "QoWide.h"
#include "SharedJobs.h"
#include "SpoolJob.h"
#include "SpoolTrace.h"

using namespace qo::spool;

namespace {

// Holds what StartJob needs from a printer's level-2 record: its names, its port and a copy of its
// DEVMODE.
struct PrinterFacts {
    std::u16string name, driver, port;
    std::vector<BYTE> devmode;
};

// Uses the two-call pattern: the first call only sizes the record. It fails on a zero size or a
// failed second call.
bool ReadPrinterFacts(HANDLE printer, PrinterFacts* facts)
{
    DWORD needed = 0;
    GetPrinterRecord(printer, 2, nullptr, 0, &needed);
    if (!needed) return false;
    std::vector<BYTE> block(needed);
    if (!GetPrinterRecord(printer, 2, block.data(), needed, &needed)) return false;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
    facts->name = qo::U16(info->pPrinterName);
    facts->driver = qo::U16(info->pDriverName);
    facts->port = qo::U16(info->pPortName);
    // Wine places the printer's DEVMODE after the record's strings, not always aligned for the structure: its
    // sizes are read from its bytes.
    if (info->pDevMode) {
        const BYTE* dm = reinterpret_cast<const BYTE*>(info->pDevMode);
        WORD size = 0, extra = 0;
        memcpy(&size, dm + offsetof(DEVMODEW, dmSize), sizeof size);
        memcpy(&extra, dm + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
        // A DEVMODE too short to reach dmFields is ignored. Otherwise the public part plus the
        // driver's private bytes (dmSize + dmDriverExtra) are copied.
        if (size >= offsetof(DEVMODEW, dmFields))
            facts->devmode.assign(dm, dm + size + extra);
    }
    return true;
}

// The printer's name, from level 1 (fewer registry values than level 2), in one call when it fits the stack.
bool ReadPrinterName(HANDLE printer, std::u16string* name)
{
    // Aligned because PRINTER_INFO_1W starts with pointer fields.
    alignas(PRINTER_INFO_1W) BYTE onStack[1024];
    DWORD needed = 0;
    if (GetPrinterRecord(printer, 1, onStack, sizeof(onStack), &needed)) {
        *name = qo::U16(reinterpret_cast<PRINTER_INFO_1W*>(onStack)->pName);
        return true;
    }
    // Retries with a heap block only when the first call failed for lack of room and reported a
    // size.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || !needed) return false;
    std::vector<BYTE> block(needed);
    if (!GetPrinterRecord(printer, 1, block.data(), needed, &needed)) return false;
    *name = qo::U16(reinterpret_cast<PRINTER_INFO_1W*>(block.data())->pName);
    return true;
}

std::u16string UserName()
{
    // The buffer holds 256 characters and a terminator. A failed call gives an empty name.
    WCHAR name[257] = {};
    DWORD size = 257;
    return GetUserNameW(name, &size) ? qo::U16(name) : std::u16string();
}

std::u16string MachineName()
{
    WCHAR name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    // The computer name is given in the two-backslash form, for example "\\HOST", or is empty on
    // failure.
    return GetComputerNameW(name, &size) ? u"\\\\" + qo::U16(name) : std::u16string();
}

// Returns 0 for an unreadable time or one not yet reached.
DWORD MillisecondsSince(const SYSTEMTIME& utc)
{
    FILETIME then{}, now{};
    if (!SystemTimeToFileTime(&utc, &then)) return 0;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG a = (ULONGLONG(then.dwHighDateTime) << 32) | then.dwLowDateTime;
    ULONGLONG b = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // FILETIME counts 100-ns ticks, so dividing by 10000 gives milliseconds. For example,
    // 25,000,000 ticks give 2500. Longer spans stop at 0xFFFFFFFF.
    return b > a ? DWORD(std::min<ULONGLONG>((b - a) / 10000, 0xFFFFFFFF)) : 0;
}

// What SetJobW levels 1 and 2 change: the document name, the priority and the status text; NULL strings
// leave theirs as they are. The position is the job's place by its id and is not changed; a job's status
// bits change through the commands (pause, resume, cancel, ...).
bool ReadJobChange(DWORD level, const BYTE* info, JobChange* change, DWORD* error)
{
    if (!info) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    LPWSTR document, statusText;
    DWORD priority;
    if (level == 1) {
        auto* job = reinterpret_cast<const JOB_INFO_1W*>(info);
        document = job->pDocument, statusText = job->pStatus, priority = job->Priority;
    } else {
        auto* job = reinterpret_cast<const JOB_INFO_2W*>(info);
        document = job->pDocument, statusText = job->pStatus, priority = job->Priority;
    }
    // A priority of 0 means "leave it". Any other value must lie in MIN_PRIORITY..MAX_PRIORITY, or
    // the whole change is refused.
    if (priority != 0 && (priority < MIN_PRIORITY || priority > MAX_PRIORITY)) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    // The set flags keep a NULL field apart from an empty string, so only given fields are
    // applied.
    change->setDocument = document != nullptr;
    change->document = qo::U16(document);
    change->setStatusText = statusText != nullptr;
    change->statusText = qo::U16(statusText);
    change->setPriority = priority != 0;
    change->priority = priority;
    return true;
}

// A job id that neither this process nor the job records know, on a printer kept in the registry: every job
// of such a printer goes through our layer, so it has ended (or never was). Wine's spooler is not asked: it
// knows none of them, and loading it costs the caller its library and the libraries that one imports.
BOOL NoSuchJob()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The jobs of one printer (empty: all) as EnumJobsW lists them: this process's and every other's, by id.
std::vector<std::shared_ptr<SpoolJob>> JobsOf(const std::u16string& printer)
{
    // Sorting by id merges this process's jobs and other processes' jobs into one order.
    // EnumJobsW's positions depend on that order.
    auto jobs = JobTable::Instance().SnapshotsOf(printer);
    for (auto& job : ReadForeignJobs(printer)) jobs.push_back(std::move(job));
    std::sort(jobs.begin(), jobs.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
    return jobs;
}

// Lays out a JOB_INFO_1W/2W block: the fixed records first, then strings and DEVMODEs behind them.
class InfoPacker {
public:
    // next_ starts after the fixed records. With a null buffer every call only advances next_, so
    // a measuring pass and a filling pass must make the same calls in the same order to agree on
    // sizes.
    InfoPacker(BYTE* buffer, size_t fixed, size_t size) : buffer_(buffer), next_(fixed), size_(size) {}
    size_t Needed() const { return next_; }
    bool Fits() const { return buffer_ && next_ <= size_; }
    LPWSTR String(const std::u16string& text)
    {
        // For example, "abc" takes (3+1)*2 = 8 bytes at a 2-byte boundary.
        size_t bytes = (text.size() + 1) * sizeof(WCHAR);
        size_t at = Align(2);
        next_ = at + bytes;
        // Past the end, nothing is copied but next_ still advances, so Needed keeps counting the
        // full size.
        if (!buffer_ || next_ > size_) return nullptr;
        memcpy(buffer_ + at, text.c_str(), bytes);
        return reinterpret_cast<LPWSTR>(buffer_ + at);
    }
    DEVMODEW* Devmode(const std::vector<BYTE>& dm)
    {
        if (dm.empty()) return nullptr;
        // DEVMODEs are placed on an 8-byte boundary.
        size_t at = Align(8);
        next_ = at + dm.size();
        if (!buffer_ || next_ > size_) return nullptr;
        memcpy(buffer_ + at, dm.data(), dm.size());
        return reinterpret_cast<DEVMODEW*>(buffer_ + at);
    }

private:
    // Rounds up and moves next_ there. For example, next_ 13 with a = 8 becomes 16.
    size_t Align(size_t a) { return next_ = (next_ + a - 1) / a * a; }
    BYTE* buffer_;
    size_t next_;
    size_t size_;
};

// The fields both job records share, packed in the same order for either level.
template <typename Info>
void FillJobNames(const SpoolJob& job, Info& info, InfoPacker& pack)
{
    info.JobId = job.id;
    info.pPrinterName = pack.String(job.printer);
    info.pMachineName = pack.String(job.machine);
    info.pUserName = pack.String(job.user);
    info.pDocument = pack.String(job.document);
}

template <typename Info>
void FillJobState(const SpoolJob& job, DWORD position, Info& info, InfoPacker& pack)
{
    // An empty status text takes no space and gives a null pStatus.
    info.pStatus = job.statusText.empty() ? nullptr : pack.String(job.statusText);
    info.Status = job.status;
    info.Priority = job.priority;
    info.Position = position;
    info.TotalPages = job.pages;
    info.PagesPrinted = job.pagesPrinted;
    info.Submitted = job.submitted;
}

void FillJob1(const SpoolJob& job, DWORD position, JOB_INFO_1W* out, InfoPacker& pack)
{
    JOB_INFO_1W info{};
    FillJobNames(job, info, pack);
    info.pDatatype = pack.String(job.datatype);
    FillJobState(job, position, info, pack);
    if (out) *out = info;
}

void FillJob2(const SpoolJob& job, DWORD position, JOB_INFO_2W* out, InfoPacker& pack)
{
    JOB_INFO_2W info{};
    FillJobNames(job, info, pack);
    // The notify name is the job's user.
    info.pNotifyName = pack.String(job.user);
    info.pDatatype = pack.String(job.datatype);
    info.pPrintProcessor = pack.String(u"winprint");
    info.pParameters = pack.String(u"");
    info.pDriverName = pack.String(job.driver);
    info.pDevMode = pack.Devmode(job.devmode);
    FillJobState(job, position, info, pack);
    info.Size = (DWORD)job.spooledBytes;
    // Time is the age of the job since submission, not its print time.
    info.Time = MillisecondsSince(job.submitted);
    if (out) *out = info;
}

// Wine keeps no printer connections: a local printer counts as the connection to its print server when
// HKCU "Printers\Connections" has the key ",,<server>,<printer>" (the form a Windows client keeps).
bool ConnectionServer(const std::u16string& printer, std::u16string* server)
{
    // For example, key ",,srv,Laser" matches printer "laser" (compared without case) and gives
    // server "srv". A key whose server part is empty (",,,Laser") is skipped.
    HKEY connections;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Printers\\Connections", 0, KEY_READ, &connections) != ERROR_SUCCESS)
        return false;
    bool found = false;
    WCHAR key[520];
    for (DWORD i = 0;; ++i) {
        DWORD chars = 520;
        if (RegEnumKeyExW(connections, i, key, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::u16string text = qo::U16(key);
        if (text.size() < 3 || text.compare(0, 2, u",,") != 0) continue;
        const size_t comma = text.find(u',', 2);
        if (comma == std::u16string::npos || comma == 2) continue;
        if (!lstrcmpiW(qo::W(text.substr(comma + 1)), qo::W(printer))) {
            *server = text.substr(2, comma - 2);
            found = true;
            break;
        }
    }
    RegCloseKey(connections);
    return found;
}

// Copies Wine's answer (block, size own) into the caller's buffer with the connection's names: pointers into
// the block move with it, the new strings follow it.
BOOL AnswerAsConnection(DWORD level, const std::vector<BYTE>& block, DWORD own, const std::u16string& server,
                        LPBYTE buffer, DWORD size, LPDWORD needed)
{
    const std::u16string serverName = u"\\\\" + server;
    std::u16string printerName;
    {
        const WCHAR* name = level == 1 ? reinterpret_cast<const PRINTER_INFO_1W*>(block.data())->pName
                                       : reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pPrinterName;
        printerName = serverName + u"\\" + qo::U16(name);
    }
    // Rounds the block's end up to even so the appended WCHAR strings are aligned. For example,
    // own 101 gives start 102.
    const DWORD start = (own + 1) & ~1u;
    // For example, server "srv" gives "\\srv" (5 chars with terminator) and "\\srv\Laser" (11
    // chars). That is 32 bytes after start.
    const DWORD total = start + DWORD((serverName.size() + 1 + printerName.size() + 1) * sizeof(WCHAR));
    *needed = total;
    if (!buffer || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // After the copy, every pointer that pointed inside Wine's block is moved by the same offset
    // into the caller's buffer. Pointers outside the block are left unchanged.
    memcpy(buffer, block.data(), own);
    const BYTE* low = block.data();
    const BYTE* high = block.data() + own;
    auto relocate = [&](LPWSTR* field) {
        const BYTE* at = reinterpret_cast<const BYTE*>(*field);
        if (at >= low && at < high) *field = reinterpret_cast<LPWSTR>(buffer + (at - low));
    };
    auto* strings = reinterpret_cast<WCHAR*>(buffer + start);
    memcpy(strings, serverName.c_str(), (serverName.size() + 1) * sizeof(WCHAR));
    WCHAR* fullName = strings + serverName.size() + 1;
    memcpy(fullName, printerName.c_str(), (printerName.size() + 1) * sizeof(WCHAR));
    if (level == 1) {
        auto* info = reinterpret_cast<PRINTER_INFO_1W*>(buffer);
        relocate(&info->pDescription);
        relocate(&info->pComment);
        info->pName = fullName;
        return TRUE;
    }
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer);
    // The local name is read from Wine's block before the copy's pPrinterName is replaced, because
    // jobs are kept under the local name.
    const std::u16string local = qo::U16(reinterpret_cast<const PRINTER_INFO_2W*>(low)->pPrinterName);
    for (LPWSTR* field : {&info->pShareName, &info->pPortName, &info->pDriverName, &info->pComment,
                          &info->pLocation, &info->pSepFile, &info->pPrintProcessor, &info->pDatatype,
                          &info->pParameters})
        relocate(field);
    if (info->pDevMode) {
        const BYTE* at = reinterpret_cast<const BYTE*>(info->pDevMode);
        if (at >= low && at < high) info->pDevMode = reinterpret_cast<DEVMODEW*>(buffer + (at - low));
    }
    if (info->pSecurityDescriptor) {
        const BYTE* at = reinterpret_cast<const BYTE*>(info->pSecurityDescriptor);
        if (at >= low && at < high) info->pSecurityDescriptor = buffer + (at - low);
    }
    info->pServerName = strings;
    info->pPrinterName = fullName;
    // A connection is reported as a network printer, not a local one.
    info->Attributes = (info->Attributes & ~PRINTER_ATTRIBUTE_LOCAL) | PRINTER_ATTRIBUTE_NETWORK;
    info->cJobs = (DWORD)JobsOf(local).size();
    return TRUE;
}

}  // namespace

namespace qo::spool {

DWORD StartJob(HANDLE printer, const std::u16string& document, const std::u16string& outputFile,
               const std::u16string& datatype, const std::vector<BYTE>* devmode, std::function<void()> onAbort)
{
    PrinterFacts facts;
    if (!ReadPrinterFacts(printer, &facts)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A port that no job can be sent to is refused before the job starts: the driver's user interface (the
    // fax printer asks for its numbers there) is never shown for a job that could only fail at its end.
    std::u16string refusal = outputFile.empty() ? QoPortRefusal(facts.port) : u"";
    if (!refusal.empty()) {
        Trace("no job started on \"%s\": %s", qo::Narrow(facts.name).c_str(), qo::Narrow(refusal).c_str());
        SetLastError(ERROR_INVALID_PORT_ATTRIBUTES);
        return 0;
    }
    SpoolJob job;
    job.printerHandle = printer;
    job.printer = facts.name;
    job.driver = facts.driver;
    job.port = facts.port;
    job.machine = MachineName();
    job.user = UserName();
    job.document = document;
    job.outputFile = outputFile;
    // A job without a datatype is taken as RAW.
    job.datatype = datatype.empty() ? u"RAW" : datatype;
    // The caller's DEVMODE, when given, replaces the printer's.
    job.devmode = devmode ? *devmode : facts.devmode;
    job.onAbort = std::move(onAbort);
    // An id of 0 from the table means the job was not created.
    DWORD id = JobTable::Instance().Create(std::move(job));
    if (!id) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    Trace("job %u started on \"%s\" (port %s)", id, qo::Narrow(facts.name).c_str(), qo::Narrow(facts.port).c_str());
    return id;
}

int FinishJob(DWORD id, bool abort)
{
    SpoolData data;
    std::u16string port, outputFile;
    bool doomed = false;
    // The job's state is settled inside With, and its data is moved out so delivery runs after
    // With returns. The function returns -1 for an unknown id or failed delivery, 0 for a doomed
    // job that was dropped, and 1 for a delivered one.
    if (!JobTable::Instance().With(id, [&](SpoolJob& job) {
            job.docEnded = true;
            job.onAbort = nullptr;
            // An abort is marked before IsDoomed is asked, so the doomed check sees it.
            if (abort) job.status |= JOB_STATUS_DELETING;
            doomed = IsDoomed(job);
            if (!doomed) {
                job.status = (job.status & ~JOB_STATUS_SPOOLING) | JOB_STATUS_PRINTING;
                data = std::move(job.data);
                port = job.port;
                outputFile = job.outputFile;
            }
        })) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (doomed) {
        Trace("job %u %s: nothing sent", id, abort ? "aborted" : "cancelled");
        JobTable::Instance().Remove(id);
        return 0;
    }
    PortTarget target = ResolvePort(port, outputFile);
    std::u16string reason;
    bool sent = Deliver(target, data.Blocks(), &reason);
    // The last error is taken right after Deliver, before the tracing below can overwrite it.
    DWORD error = GetLastError();
    if (!sent) {
        Trace("job %u: %u bytes not delivered to %s: %s", id, (unsigned)data.size(), qo::Narrow(port).c_str(),
              qo::Narrow(reason).c_str());
        // The job stays, in error, with the reason as its status text: what a program shows its user.
        JobTable::Instance().With(id, [&](SpoolJob& job) {
            job.status = (job.status & ~JOB_STATUS_PRINTING) | JOB_STATUS_ERROR;
            job.statusText = reason;
        });
        SetLastError(error ? error : ERROR_WRITE_FAULT);
        return -1;
    }
    Trace("job %u: %u bytes delivered to %s", id, (unsigned)data.size(), qo::Narrow(port).c_str());
    JobTable::Instance().Remove(id);
    return 1;
}

int RefuseJob(DWORD id)
{
    bool kept = false;
    std::u16string why;
    JobTable::Instance().With(id, [&](SpoolJob& job) {
        // The job is kept in error only when it is not doomed and carries a status text to show.
        // Otherwise it is finished as an abort.
        if (IsDoomed(job) || job.statusText.empty()) return;
        job.docEnded = true;
        job.onAbort = nullptr;
        job.status = (job.status & ~(JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING)) | JOB_STATUS_ERROR;
        // The spooled data is dropped, so nothing of the job can be delivered later.
        job.data.clear();
        why = job.statusText;
        kept = true;
    });
    if (!kept) return FinishJob(id, true);
    Trace("job %u not finished by its driver: %s", id, qo::Narrow(why).c_str());
    SetLastError(ERROR_PRINT_CANCELLED);
    return -1;
}

}  // namespace qo::spool

extern "C" {

DWORD WINAPI QoStartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo)
{
    // Only pDocName, pOutputFile and pDatatype are read, and DOC_INFO_1W, 2W and 3W all begin with
    // those three pointers.
    if (level < 1 || level > 3 || !docInfo) {
        SetLastError(level < 1 || level > 3 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
        return 0;
    }
    // One open job per handle: a second StartDocPrinter fails until the first document ends.
    if (JobTable::Instance().OpenJobOf(printer)) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return 0;
    }
    auto* doc = reinterpret_cast<DOC_INFO_1W*>(docInfo);
    return StartJob(printer, qo::U16(doc->pDocName), qo::U16(doc->pOutputFile), qo::U16(doc->pDatatype), nullptr,
                    nullptr);
}

BOOL WINAPI QoStartPagePrinter(HANDLE printer)
{
    DWORD id = JobTable::Instance().OpenJobOf(printer);
    // A handle with no job of ours is passed to Wine's handle behind it.
    if (!id) return StartPagePrinter(ForWine(printer));
    // Pending requests for the job are applied before the page is counted.
    JobTable::Instance().ApplyRequests(id);
    // Reports FALSE when the job has gone from the table.
    return JobTable::Instance().With(id, [](SpoolJob& job) { job.pages++; });
}

BOOL WINAPI QoEndPagePrinter(HANDLE printer)
{
    DWORD id = JobTable::Instance().OpenJobOf(printer);
    if (!id) return EndPagePrinter(ForWine(printer));
    JobTable::Instance().ApplyRequests(id);
    JobTable::Instance().Publish(id);
    return TRUE;
}

BOOL WINAPI QoWritePrinter(HANDLE printer, LPVOID buffer, DWORD count, LPDWORD written)
{
    DWORD id = JobTable::Instance().OpenJobOf(printer);
    if (!id) return WritePrinter(ForWine(printer), buffer, count, written);
    // The written count is cleared first, so every failure reports 0 bytes written.
    if (written) *written = 0;
    // A null buffer is accepted only for a zero count.
    if (!buffer && count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    JobTable::Instance().ApplyRequests(id);
    bool doomed = false;
    JobTable::Instance().With(id, [&](SpoolJob& job) {
        doomed = IsDoomed(job);
        if (!doomed) job.data.Append(static_cast<const BYTE*>(buffer), count);
    });
    if (doomed) {
        SetLastError(ERROR_PRINT_CANCELLED);
        return FALSE;
    }
    if (written) *written = count;
    return TRUE;
}

BOOL WINAPI QoEndDocPrinter(HANDLE printer)
{
    DWORD id = JobTable::Instance().OpenJobOf(printer);
    if (!id) return EndDocPrinter(ForWine(printer));
    JobTable::Instance().ApplyRequests(id);
    // A cancelled job (0) still counts as success. Only -1 fails.
    return FinishJob(id, false) >= 0;
}

BOOL WINAPI QoAbortPrinter(HANDLE printer)
{
    DWORD id = JobTable::Instance().OpenJobOf(printer);
    if (!id) return AbortPrinter(ForWine(printer));
    return FinishJob(id, true) >= 0;
}

BOOL WINAPI QoGetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    JobTable::Instance().ApplyRequests(jobId);
    auto job = JobTable::Instance().Snapshot(jobId);
    // Falls back to jobs that other processes of the prefix print.
    if (!job) job = ReadForeignJob(jobId);
    if (!job) {
        if (IsRegistryPrinter(printer)) return NoSuchJob();
        return GetJobW(ForWine(printer), jobId, level, buffer, size, needed);
    }
    // The needed pointer is checked only for our jobs. Other jobs reach Wine with the arguments
    // untouched.
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level != 1 && level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    size_t fixed = level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
    // Measures first with no buffer, then fills with the same calls. A single job always reports
    // position 1.
    InfoPacker measure(nullptr, fixed, 0);
    if (level == 1)
        FillJob1(*job, 1, nullptr, measure);
    else
        FillJob2(*job, 1, nullptr, measure);
    *needed = (DWORD)measure.Needed();
    if (!buffer || size < *needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    InfoPacker pack(buffer, fixed, size);
    if (level == 1)
        FillJob1(*job, 1, reinterpret_cast<JOB_INFO_1W*>(buffer), pack);
    else
        FillJob2(*job, 1, reinterpret_cast<JOB_INFO_2W*>(buffer), pack);
    return TRUE;
}

BOOL WINAPI QoSetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE info, DWORD command)
{
    bool ours = JobTable::Instance().Snapshot(jobId) != nullptr;
    // A job must be ours or another process's before any change. Otherwise the call goes to Wine,
    // or fails for a printer kept in the registry.
    if (!ours && !ReadForeignJob(jobId)) {
        if (IsRegistryPrinter(printer)) return NoSuchJob();
        return SetJobW(ForWine(printer), jobId, level, info, command);
    }
    if (level > 2) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    DWORD error = 0;
    // Level 0 carries only a command. With a level and a zero command, the call ends once the
    // change is applied.
    if (level != 0) {
        JobChange change;
        if (!ReadJobChange(level, info, &change, &error)) {
            SetLastError(error);
            return FALSE;
        }
        // Another process prints it: the change waits in the job's record for that process.
        if (ours ? !JobTable::Instance().Change(jobId, change) : !RequestJobChange(jobId, change, &error)) {
            SetLastError(error ? error : ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (!command) return TRUE;
    }
    // For another process's job, the command is recorded as a request, like the change above.
    if (ours ? !JobTable::Instance().Control(jobId, command, &error) : !RequestJobControl(jobId, command, &error)) {
        SetLastError(error);
        return FALSE;
    }
    Trace("job %u: control %u", jobId, command);
    return TRUE;
}

BOOL WINAPI QoEnumJobsW(HANDLE printer, DWORD firstJob, DWORD noJobs, DWORD level, LPBYTE buffer, DWORD size,
                      LPDWORD needed, LPDWORD returned)
{
    if (!needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *needed = *returned = 0;
    if (level != 1 && level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::u16string name;
    if (!ReadPrinterName(printer, &name)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto all = JobsOf(name);
    std::vector<std::shared_ptr<SpoolJob>> jobs;
    // firstJob indexes the sorted list. For example, firstJob 2 and noJobs 3 over six jobs take
    // entries 2 to 4, reported at positions 3, 4 and 5.
    for (size_t i = firstJob; i < all.size() && jobs.size() < noJobs; i++) jobs.push_back(all[i]);
    size_t fixed = (level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W)) * jobs.size();
    InfoPacker measure(nullptr, fixed, 0);
    for (size_t i = 0; i < jobs.size(); i++) {
        if (level == 1)
            FillJob1(*jobs[i], DWORD(firstJob + i + 1), nullptr, measure);
        else
            FillJob2(*jobs[i], DWORD(firstJob + i + 1), nullptr, measure);
    }
    *needed = (DWORD)measure.Needed();
    // A null buffer succeeds only when there is nothing to return, with needed and returned left
    // at 0.
    if (*needed > size || (!buffer && *needed)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    InfoPacker pack(buffer, fixed, size);
    for (size_t i = 0; i < jobs.size(); i++) {
        if (level == 1)
            FillJob1(*jobs[i], DWORD(firstJob + i + 1), reinterpret_cast<JOB_INFO_1W*>(buffer) + i, pack);
        else
            FillJob2(*jobs[i], DWORD(firstJob + i + 1), reinterpret_cast<JOB_INFO_2W*>(buffer) + i, pack);
    }
    *returned = (DWORD)jobs.size();
    return TRUE;
}

// PRINTER_INFO_2's job count: the jobs of the printer in every process of the prefix. A printer that is a
// connection to a print server (ConnectionServer) answers at levels 1 and 2 as it would on a client: its name
// is \\server\printer and level 2 names the server.
BOOL WINAPI QoGetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    // Wine's record is fetched into a private block first, because a connection's answer must be
    // rewritten. When the printer is no connection, the plain path below fetches it again into the
    // caller's buffer.
    if ((level == 1 || level == 2) && needed) {
        DWORD own = 0;
        GetPrinterRecord(printer, level, nullptr, 0, &own);
        std::vector<BYTE> block(own ? own : 1);
        if (own && GetPrinterRecord(printer, level, block.data(), own, &own)) {
            const WCHAR* name = level == 1 ? reinterpret_cast<PRINTER_INFO_1W*>(block.data())->pName
                                           : reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pPrinterName;
            std::u16string server;
            if (name && ConnectionServer(qo::U16(name), &server))
                return AnswerAsConnection(level, block, own, server, buffer, size, needed);
        }
    }
    if (!GetPrinterRecord(printer, level, buffer, size, needed)) return FALSE;
    if (level == 2 && buffer) {
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer);
        // Wine's job count is replaced by the count of our jobs across the prefix.
        info->cJobs = (DWORD)JobsOf(qo::U16(info->pPrinterName)).size();
    }
    return TRUE;
}

BOOL WINAPI QoEnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                            LPDWORD returned)
{
    if (!EnumPrintersW(flags, name, level, buffer, size, needed, returned)) return FALSE;
    if (level == 2 && buffer && returned && *returned) {
        // The jobs are read once and counted per printer, with names compared without case.
        auto jobs = JobsOf(u"");
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer);
        for (DWORD i = 0; i < *returned; i++) {
            info[i].cJobs = 0;
            for (const auto& job : jobs)
                if (info[i].pPrinterName && !lstrcmpiW(qo::W(job->printer), info[i].pPrinterName)) info[i].cJobs++;
        }
    }
    return TRUE;
}

}  // extern "C"
