#include <algorithm>

#include "SpoolJob.h"

namespace qo::spool {

namespace {
const WCHAR kIdKey[] = L"Software\\Quorel\\qospool";
const WCHAR kIdValue[] = L"NextJobId";
const WCHAR kIdMutex[] = L"QoSpoolNextJobId";
}  // namespace

DWORD AllocateJobId()
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kIdMutex);
    if (mutex) WaitForSingleObject(mutex, 5000);
    DWORD id = 0;
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kIdKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        DWORD next = 0, size = sizeof(next), type = 0;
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
    if (!job.id) return 0;
    GetLocalTime(&job.submitted);
    job.startTick = GetTickCount();
    job.status = JOB_STATUS_SPOOLING;
    auto record = std::make_shared<SpoolJob>(std::move(job));
    std::lock_guard<std::mutex> hold(lock_);
    jobs_.push_back(record);
    return record->id;
}

bool JobTable::With(DWORD id, const std::function<void(SpoolJob&)>& fn)
{
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& job : jobs_)
        if (job->id == id) {
            fn(*job);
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
        if (job->id == id) {
            auto copy = std::make_shared<SpoolJob>(*job);
            copy->spooledBytes = job->data.size();
            copy->data.clear();
            copy->onAbort = nullptr;
            return copy;
        }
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
        auto copy = std::make_shared<SpoolJob>(*job);
        copy->spooledBytes = job->data.size();
        copy->data.clear();
        copy->onAbort = nullptr;
        out.push_back(copy);
    }
    return out;
}

void JobTable::Remove(DWORD id)
{
    std::lock_guard<std::mutex> hold(lock_);
    jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(), [id](auto& job) { return job->id == id; }), jobs_.end());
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
        case JOB_CONTROL_SENT_TO_PRINTER:
        case JOB_CONTROL_LAST_PAGE_EJECTED:
            break;
        default:
            *error = ERROR_INVALID_PARAMETER;
            return false;
        }
        if (removeNow) jobs_.erase(it);
    }
    if (abort) abort();
    return true;
}

}  // namespace qo::spool
