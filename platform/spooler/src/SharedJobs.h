// The job table every process of a prefix sees. A printing process keeps its jobs in memory (SpoolJob.h)
// and publishes each as one registry key, HKLM "Software\Quorel\Spooler\Jobs\<id>" (id in decimal):
//   "Printer", "Machine", "User", "Document", "Datatype", "Driver", "Port", "StatusText"   REG_SZ
//   "Status" (JOB_STATUS_*), "Priority", "TotalPages", "PagesPrinted", "Size"             REG_DWORD
//   "Submitted"      REG_BINARY  SYSTEMTIME (UTC) of the job's start
//   "DevMode"        REG_BINARY  the job's DEVMODE (dmSize + dmDriverExtra bytes), when it has one
//   "ProcessId"      REG_DWORD   the printing process
//   "ProcessStarted" REG_QWORD   that process's creation time (FILETIME), so a reused process id is no match
//   "Requests"       REG_BINARY  JOB_CONTROL_* codes (DWORDs, in order) other processes ask of the job; a 0
//                                announces changes in "NewDocument", "NewStatusText" (REG_SZ), "NewPriority"
// written whole when the job starts; after that the printing process keeps the key open and writes only the
// values that changed when what EnumJobsW shows of the job changes; removed when the job leaves the table.
// Every access holds the named mutex "QoSpoolJobs", so a reader never sees half a record; a change of one
// value alone, which the registry writes at once, goes without it. A record whose process has ended
// (crashed, or exited with a job left in error) is removed by the next reader.
// A process that leaves a request also counts up the job's request signal, a counter in the shared memory
// "QoSpoolJobRequests" (1024 LONGs, slot = job id modulo 1024): the printing process looks into its record
// for requests only when that counter has moved since it last looked.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "SpoolJob.h"

namespace qo::spool {

// Writes the job's record (the DEVMODE too when withDevmode: it never changes after the start).
void PublishJob(const SpoolJob& job, bool withDevmode);
// Removes the job's record.
void UnpublishJob(DWORD id);

// The jobs other live processes print (all printers when printer is empty), by id.
std::vector<std::shared_ptr<SpoolJob>> ReadForeignJobs(const std::u16string& printer);
// One job another live process prints, or NULL.
std::shared_ptr<SpoolJob> ReadForeignJob(DWORD id);

// Leaves a JOB_CONTROL_* request on another process's job; it takes effect at that process's next call for
// the job (a page, a write, the end of the document). False with the error for no such job or command.
bool RequestJobControl(DWORD id, DWORD command, DWORD* error);
// Leaves a change of the record (SetJobW levels 1 and 2) on another process's job, taken like a request.
bool RequestJobChange(DWORD id, const JobChange& change, DWORD* error);
// The requests left on one of this process's jobs, oldest first, and the changes asked (merged into
// *change); they are removed from the record.
std::vector<DWORD> TakeJobRequests(DWORD id, JobChange* change);

}  // namespace qo::spool
