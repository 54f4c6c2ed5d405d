/*
 * Keeps this process's print jobs in memory and mirrors each into the registry record other
 * processes read (SharedJobs). Job ids come from one counter in HKLM, taken under a named mutex,
 * so ids do not repeat across the processes of a prefix. JobTable guards its list with lock_:
 * Create publishes a job whole, With, Change and Control publish it again when what EnumJobsW
 * shows has changed, and Remove or a cancel of an ended document unpublishes it. ApplyRequests
 * replays through Control and Change what other processes left in the record. Snapshots are copies
 * without the spooled bytes.
 */
#include <algorithm>

#include "SpoolJob.h"

#include "SharedJobs.h"

namespace qo::spool {

namespace {
const WCHAR kIdKey[] = L"Software\\Quorel\\qospool";
const WCHAR kIdValue[] = L"NextJobId";
const WCHAR kIdMutex[] = L"QoSpoolNextJobId";

// What EnumJobsW shows of a job, but for the spooled size (which grows with every write: it is published
// with the next visible change, at the latest the next page).
struct Visible {
    DWORD status, pages, pagesPrinted, priority;
    std::u16string document, statusText;
    bool operator==(const Visible& o) const
    {
        return status == o.status && pages == o.pages && pagesPrinted == o.pagesPrinted && priority == o.priority &&
               document == o.document && statusText == o.statusText;
    }
};

Visible VisibleOf(const SpoolJob& job)
{
    return {job.status, job.pages, job.pagesPrinted, job.priority, job.document, job.statusText};
}

std::shared_ptr<SpoolJob> CopyOf(const SpoolJob& job)
{
    auto copy = std::make_shared<SpoolJob>();
    static_cast<SpoolJobInfo&>(*copy) = job;  // not the bytes
    // The copy carries the size of the data instead: a job with 3 MB spooled yields spooledBytes
    // 3145728 and an empty data.
    copy->spooledBytes = job.data.size();
    copy->ownerProcess = GetCurrentProcessId();
    return copy;
}
}  // namespace

// Fills the last block up to its capacity, then starts a new one reserving the larger of the rest
// and kBlockBytes, so an insert never goes past capacity and bytes already stored never move. With
// 10 bytes of room left and 25 to append, 10 finish the block and 15 start the next.
void SpoolData::Append(const BYTE* bytes, size_t count)
{
    while (count) {
        if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
            blocks_.emplace_back();
            blocks_.back().reserve(count > kBlockBytes ? count : kBlockBytes);
        }
        std::vector<BYTE>& block = blocks_.back();
        size_t take = std::min(count, block.capacity() - block.size());
        block.insert(block.end(), bytes, bytes + take);
        bytes += take;
        count -= take;
        size_ += take;
    }
}

DWORD AllocateJobId()
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kIdMutex);
    if (mutex) WaitForSingleObject(mutex, 5000);
    DWORD id = 0;
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kIdKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        DWORD next = 0, size = sizeof(next), type = 0;
        // The stored value is the next id to hand out: missing, of another type, 0 or above
        // 0x7FFFFFFF starts again at 1. Stored 41 yields 41 and writes 42; stored 0x7FFFFFFF
        // yields it and writes 1.
        if (RegQueryValueExW(key, kIdValue, nullptr, &type, reinterpret_cast<BYTE*>(&next), &size) != ERROR_SUCCESS ||
            type != REG_DWORD || next == 0 || next > 0x7FFFFFFF)
            next = 1;
        id = next;
        DWORD following = next >= 0x7FFFFFFF ? 1 : next + 1;
        RegSetValueExW(key, kIdValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&following), sizeof(following));
        RegCloseKey(key);
    }
    if (mutex) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    // 0 only when the counter's key cannot be created; Create takes it as failure.
    return id;
}

JobTable& JobTable::Instance()
{
    static JobTable table;
    return table;
}

DWORD JobTable::Create(SpoolJob job)
{
    job.id = AllocateJobId();
    // The start time is UTC, and the job is published whole, DEVMODE included, under lock_.
    if (!job.id) return 0;
    GetSystemTime(&job.submitted);
    job.status = JOB_STATUS_SPOOLING;
    auto record = std::make_shared<SpoolJob>(std::move(job));
    std::lock_guard<std::mutex> hold(lock_);
    jobs_.push_back(record);
    PublishJob(*record, true);
    return record->id;
}

// Publishes only when a visible value changed, so a write that only grows the data writes nothing.
// fn runs under lock_, a plain std::mutex, so it must not call back into the table.
bool JobTable::With(DWORD id, const std::function<void(SpoolJob&)>& fn)
{
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& job : jobs_)
        if (job->id == id) {
            Visible before = VisibleOf(*job);
            fn(*job);
            if (!(VisibleOf(*job) == before)) PublishJob(*job, false);
            return true;
        }
    return false;
}

DWORD JobTable::OpenJobOf(HANDLE printerHandle)
{
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& job : jobs_)
        if (job->printerHandle == printerHandle && !job->docEnded) return job->id;
    return 0;
}

std::shared_ptr<SpoolJob> JobTable::Snapshot(DWORD id)
{
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& job : jobs_)
        if (job->id == id) return CopyOf(*job);
    return nullptr;
}

std::vector<std::shared_ptr<SpoolJob>> JobTable::SnapshotsOf(const std::u16string& printer)
{
    std::vector<std::shared_ptr<SpoolJob>> out;
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& job : jobs_) {
        if (!printer.empty() && lstrcmpiW(reinterpret_cast<LPCWSTR>(job->printer.c_str()),
                                          reinterpret_cast<LPCWSTR>(printer.c_str())) != 0)
            continue;
        out.push_back(CopyOf(*job));
    }
    return out;
}

void JobTable::Remove(DWORD id)
{
    std::lock_guard<std::mutex> hold(lock_);
    auto gone = std::remove_if(jobs_.begin(), jobs_.end(), [id](auto& job) { return job->id == id; });
    // An id not in the table touches no record.
    if (gone == jobs_.end()) return;
    jobs_.erase(gone, jobs_.end());
    UnpublishJob(id);
}

bool JobTable::Change(DWORD id, const JobChange& change)
{
    return With(id, [&](SpoolJob& job) {
        if (change.setDocument) job.document = change.document;
        if (change.setPriority) job.priority = change.priority;
        if (change.setStatusText) job.statusText = change.statusText;
    });
}

// Writes even when nothing visible changed, which carries a grown spooled size into the record.
void JobTable::Publish(DWORD id)
{
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& job : jobs_)
        if (job->id == id) PublishJob(*job, false);
}

void JobTable::ApplyRequests(DWORD id)
{
    {
        // Only the printing process takes the requests of a job.
        std::lock_guard<std::mutex> hold(lock_);
        // lock_ is released before the requests are taken and replayed, since Control and Change
        // take it again.
        if (std::none_of(jobs_.begin(), jobs_.end(), [id](auto& job) { return job->id == id; })) return;
    }
    JobChange change;
    // Commands run in the order they were left and their errors are dropped; the change comes
    // after them, and finds no job when a cancel already removed it.
    for (DWORD command : TakeJobRequests(id, &change)) {
        DWORD error = 0;
        Control(id, command, &error);
    }
    if (!change.Empty()) Change(id, change);
}

bool JobTable::Control(DWORD id, DWORD command, DWORD* error)
{
    std::function<void()> abort;
    bool removeNow = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = std::find_if(jobs_.begin(), jobs_.end(), [id](auto& job) { return job->id == id; });
        if (it == jobs_.end()) {
            *error = ERROR_INVALID_PARAMETER;
            return false;
        }
        SpoolJob& job = **it;
        // Cancel and delete drop the spooled data and take the abort callback, which runs only
        // after lock_ is released so it can call back into the table.
        switch (command) {
        case JOB_CONTROL_CANCEL:
        case JOB_CONTROL_DELETE:
            job.status |= JOB_STATUS_DELETING;
            if (command == JOB_CONTROL_DELETE) job.status |= JOB_STATUS_DELETED;
            job.status &= ~(JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING);
            job.data.clear();
            abort = job.onAbort;
            // A job whose document has ended leaves the table now; an open one when its document ends.
            removeNow = job.docEnded;
            break;
        case JOB_CONTROL_PAUSE:
            job.status |= JOB_STATUS_PAUSED;
            break;
        case JOB_CONTROL_RESUME:
            job.status &= ~JOB_STATUS_PAUSED;
            break;
        case JOB_CONTROL_RESTART:
        // Accepted without changing the job; publishing below then writes nothing, since no value
        // differs.
        case JOB_CONTROL_SENT_TO_PRINTER:
        case JOB_CONTROL_LAST_PAGE_EJECTED:
            break;
        default:
            *error = ERROR_INVALID_PARAMETER;
            return false;
        }
        if (removeNow) {
            jobs_.erase(it);
            UnpublishJob(id);
        } else {
            PublishJob(job, false);
        }
    }
    if (abort) abort();
    return true;
}

}  // namespace qo::spool
