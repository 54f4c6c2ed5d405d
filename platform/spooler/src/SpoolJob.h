// The spooler's jobs as our layer keeps them: one record per job of this process, with ids unique across the
// processes of one prefix. Wine keeps no jobs (EnumJobsW is a stub, SetJobW does nothing), so everything a
// job is - owner, document, DEVMODE, status, the bytes spooled for the port - lives here. What other
// processes see of the jobs is published in the registry (SharedJobs.h).
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>

namespace qo::spool {

// The bytes written to a job, kept in blocks as they come: an append never moves what is already there, and
// a large write gets a block of its own size, so the job holds its bytes once and no block grows to twice
// what it keeps.
class SpoolData {
public:
    SpoolData() = default;
    SpoolData(SpoolData&& other) noexcept : blocks_(std::move(other.blocks_)), size_(other.size_) { other.size_ = 0; }
    SpoolData& operator=(SpoolData&& other) noexcept
    {
        blocks_ = std::move(other.blocks_);
        size_ = other.size_;
        other.blocks_.clear();
        other.size_ = 0;
        return *this;
    }
    SpoolData(const SpoolData&) = delete;
    SpoolData& operator=(const SpoolData&) = delete;

    void Append(const BYTE* bytes, size_t count);
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear()
    {
        blocks_.clear();
        size_ = 0;
    }
    const std::vector<std::vector<BYTE>>& Blocks() const { return blocks_; }

private:
    static constexpr size_t kBlockBytes = 64 * 1024;
    std::vector<std::vector<BYTE>> blocks_;
    size_t size_ = 0;
};

// What a job is, but for its bytes: what a snapshot of a job holds.
struct SpoolJobInfo {
    DWORD id = 0;
    HANDLE printerHandle = nullptr;      // the handle StartDocPrinterW ran on; WritePrinter on it reaches the job
    std::u16string printer;
    std::u16string machine;
    std::u16string user;
    std::u16string document;
    std::u16string datatype;
    std::u16string driver;
    std::u16string port;
    std::u16string outputFile;           // DOC_INFO_1W pOutputFile: print to this file instead of the port
    std::vector<BYTE> devmode;           // dmSize + dmDriverExtra bytes, or empty
    std::u16string statusText;           // JOB_INFO pStatus: empty shows as none
    SYSTEMTIME submitted{};              // UTC
    DWORD status = 0;                    // JOB_STATUS_*
    DWORD pages = 0;                     // pages spooled (StartPagePrinter / the host's pages)
    DWORD pagesPrinted = 0;
    DWORD priority = DEF_PRIORITY;
    DWORD ownerProcess = 0;              // the printing process, for a record read from another process
    size_t spooledBytes = 0;             // data.size() in a snapshot (which has no data)
    bool docEnded = false;
};

struct SpoolJob : SpoolJobInfo {
    SpoolData data;                      // bytes written to the job, delivered at the end of the document
    std::function<void()> onAbort;       // the print host's engine device learns of a cancel through this
};

// What SetJobW levels 1 and 2 change in a job's record (each part only when set).
struct JobChange {
    bool setDocument = false, setPriority = false, setStatusText = false;
    std::u16string document, statusText;
    DWORD priority = 0;
    bool Empty() const { return !setDocument && !setPriority && !setStatusText; }
};

// Process-wide job table. All methods lock; records handed out are snapshots unless stated otherwise.
class JobTable {
public:
    static JobTable& Instance();

    // Creates a spooling job and returns its id (0 when no id could be had).
    DWORD Create(SpoolJob job);
    // Runs fn on the live record under the lock; false when the id is unknown.
    bool With(DWORD id, const std::function<void(SpoolJob&)>& fn);
    // The id of the open (not yet ended) job started on this printer handle, or 0.
    DWORD OpenJobOf(HANDLE printerHandle);
    std::shared_ptr<SpoolJob> Snapshot(DWORD id);
    std::vector<std::shared_ptr<SpoolJob>> SnapshotsOf(const std::u16string& printer);
    // Publishes the job's record as it stands (its spooled size included) for other processes.
    void Publish(DWORD id);
    // Runs the JOB_CONTROL_* requests other processes left on one of our jobs.
    void ApplyRequests(DWORD id);
    void Remove(DWORD id);
    // JOB_CONTROL_* on a job; false with the error code for an unknown job or command.
    bool Control(DWORD id, DWORD command, DWORD* error);
    // Records a change of the job's document name, priority or status text; false for an unknown job.
    bool Change(DWORD id, const JobChange& change);

private:
    std::mutex lock_;
    std::vector<std::shared_ptr<SpoolJob>> jobs_;
};

// True when the job will never reach its port (cancelled or deleted).
inline bool IsDoomed(const SpoolJob& job) { return (job.status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) != 0; }

// Starts a job on a printer handle (StartDocPrinterW, and the print host with the DC's DEVMODE and a hook that
// tells its engine device about a cancel). Returns the job id, or 0 with the last error set.
DWORD StartJob(HANDLE printer, const std::u16string& document, const std::u16string& outputFile,
               const std::u16string& datatype, const std::vector<BYTE>* devmode, std::function<void()> onAbort);
// Ends a job's document: a live job is delivered to its port (1, or -1 with the last error when that failed);
// a cancelled, deleted or aborted one is dropped (0). Either way the job leaves the table, except a job whose
// delivery failed, which stays with JOB_STATUS_ERROR.
int FinishJob(DWORD id, bool abort);
// Ends a job's document that its driver could not finish: nothing is sent. A driver that said why, in the
// job's status text (SetJobW), leaves the job in error with its words, as a port that refused the job does
// (-1, ERROR_PRINT_CANCELLED); any other such job is dropped as an aborted one (0).
int RefuseJob(DWORD id);

// Next job id of the prefix: kept in the registry under a named mutex, so two printing processes never share one.
DWORD AllocateJobId();

}  // namespace qo::spool
