#include "SharedJobs.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

#include "QoPrefixLock.h"
#include "QoWide.h"
#include "SpoolTrace.h"

namespace qo::spool {

namespace {

const WCHAR kJobsKey[] = L"Software\\Quorel\\Spooler\\Jobs";
const WCHAR kJobsMutex[] = L"QoSpoolJobs";

// Holds the prefix-wide mutex of the job records.
class RecordsLock {
public:
    RecordsLock() : lock_(Mutex())
    {
        if (!lock_.Owned()) Trace("job records: lock not taken");
    }

private:
    static HANDLE Mutex()
    {
        static HANDLE mutex = CreateMutexW(nullptr, FALSE, kJobsMutex);
        return mutex;
    }
    QoPrefixLock lock_;
};

std::u16string KeyPath(DWORD id) { return qo::U16(kJobsKey) + u"\\" + qo::Format(L"%u", id); }

ULONGLONG StartTimeOf(HANDLE process)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (ULONGLONG(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

ULONGLONG OwnStartTime()
{
    static const ULONGLONG started = StartTimeOf(GetCurrentProcess());
    return started;
}

// True while the process that wrote a record still runs (the same process, not a later one with its id).
bool ProcessAlive(DWORD pid, ULONGLONG started)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    if (alive && started) alive = StartTimeOf(process) == started;
    CloseHandle(process);
    return alive;
}

LONG SetText(HKEY key, const WCHAR* name, const std::u16string& text)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(char16_t)));
}

LONG SetNumber(HKEY key, const WCHAR* name, DWORD number)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
}

bool ReadBytes(HKEY key, const WCHAR* name, DWORD wantedType, std::vector<BYTE>* out)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != wantedType)
        return false;
    out->assign(size, 0);
    if (size && RegQueryValueExW(key, name, nullptr, &type, out->data(), &size) != ERROR_SUCCESS) return false;
    out->resize(size);
    return true;
}

std::u16string ReadText(HKEY key, const WCHAR* name)
{
    std::vector<BYTE> bytes;
    if (!ReadBytes(key, name, REG_SZ, &bytes)) return {};
    std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
    if (!text.empty()) memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
}

DWORD ReadNumber(HKEY key, const WCHAR* name, DWORD fallback = 0)
{
    std::vector<BYTE> bytes;
    if (!ReadBytes(key, name, REG_DWORD, &bytes) || bytes.size() != sizeof(DWORD)) return fallback;
    DWORD number;
    memcpy(&number, bytes.data(), sizeof(number));
    return number;
}

// The job id a record's key name stands for, or 0 for a name that is not one.
DWORD IdOfKeyName(const std::u16string& name)
{
    if (name.empty() || name.size() > 10) return 0;
    ULONGLONG id = 0;
    for (char16_t c : name) {
        if (c < u'0' || c > u'9') return 0;
        id = id * 10 + (c - u'0');
    }
    return id <= 0xFFFFFFFF ? DWORD(id) : 0;
}

// What EnumJobsW and GetJobW show of a job, as this process last wrote it into the job's record.
struct PublishedValues {
    std::u16string texts[8];
    DWORD numbers[5] = {};

    static constexpr const WCHAR* kTextNames[8] = {L"Printer", L"Machine", L"User", L"Document",
                                                   L"Datatype", L"Driver", L"Port", L"StatusText"};
    static constexpr const WCHAR* kNumberNames[5] = {L"Status", L"Priority", L"TotalPages", L"PagesPrinted", L"Size"};

    static PublishedValues Of(const SpoolJob& job)
    {
        PublishedValues v;
        const std::u16string* texts[8] = {&job.printer,  &job.machine, &job.user, &job.document,
                                          &job.datatype, &job.driver,  &job.port, &job.statusText};
        for (int i = 0; i < 8; i++) v.texts[i] = *texts[i];
        v.numbers[0] = job.status;
        v.numbers[1] = job.priority;
        v.numbers[2] = job.pages;
        v.numbers[3] = job.pagesPrinted;
        v.numbers[4] = DWORD(std::min<size_t>(job.data.size(), 0xFFFFFFFF));
        return v;
    }
    static void WriteAll(HKEY key, const PublishedValues& v)
    {
        for (int i = 0; i < 8; i++) SetText(key, kTextNames[i], v.texts[i]);
        for (int i = 0; i < 5; i++) SetNumber(key, kNumberNames[i], v.numbers[i]);
    }
    size_t CountChanges(const PublishedValues& now) const
    {
        size_t n = 0;
        for (int i = 0; i < 8; i++) n += texts[i] != now.texts[i];
        for (int i = 0; i < 5; i++) n += numbers[i] != now.numbers[i];
        return n;
    }
    // Writes the values that differ from these; false when the record's key took none (it was removed).
    bool WriteChanges(HKEY key, const PublishedValues& now) const
    {
        for (int i = 0; i < 8; i++)
            if (texts[i] != now.texts[i] && SetText(key, kTextNames[i], now.texts[i]) != ERROR_SUCCESS) return false;
        for (int i = 0; i < 5; i++)
            if (numbers[i] != now.numbers[i] && SetNumber(key, kNumberNames[i], now.numbers[i]) != ERROR_SUCCESS)
                return false;
        return true;
    }
};

// This process's jobs' records: the key kept open, what was written into it, and the request signal's count
// when the printing process last looked at the record's requests.
struct OwnRecord {
    HKEY key = nullptr;
    PublishedValues values;
    LONG seenRequests = 0;
};
// gOwnLock is taken before the records' lock, never while it is held; gOwnIdsLock, which guards only the ids
// of this process's records, is taken last and alone.
std::mutex gOwnLock;
std::map<DWORD, OwnRecord> gOwn;
std::mutex gOwnIdsLock;
std::vector<DWORD> gOwnIds;

void SetOwnId(DWORD id, bool own)
{
    std::lock_guard<std::mutex> hold(gOwnIdsLock);
    auto at = std::find(gOwnIds.begin(), gOwnIds.end(), id);
    if (own && at == gOwnIds.end()) gOwnIds.push_back(id);
    if (!own && at != gOwnIds.end()) gOwnIds.erase(at);
}

// A record this process wrote and still keeps: no need to open it to know whose it is.
bool IsOwnId(DWORD id)
{
    std::lock_guard<std::mutex> hold(gOwnIdsLock);
    return std::find(gOwnIds.begin(), gOwnIds.end(), id) != gOwnIds.end();
}

// Request signals: counters in memory shared by the processes of the prefix, one per job id (modulo their
// number). A process that leaves a request in a job's record counts it up afterwards, so the printing process
// reads the record only when the count moved: at most of its calls for the job nothing was asked and it asks
// the wineserver nothing. Two jobs sharing a counter cost each other a look at the record, nothing more.
const DWORD kSignalSlots = 1024;

volatile LONG* RequestSignals()
{
    static volatile LONG* signals = [] {
        HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            kSignalSlots * sizeof(LONG), L"QoSpoolJobRequests");
        void* view = section ? MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0) : nullptr;
        if (!view) Trace("job request signals not shared (%u): every call looks at the record", GetLastError());
        return static_cast<volatile LONG*>(view);  // the section lives as long as the process
    }();
    return signals;
}

LONG RequestSignal(DWORD id)
{
    volatile LONG* signals = RequestSignals();
    return signals ? InterlockedCompareExchange(&signals[id % kSignalSlots], 0, 0) : 0;
}

void SignalRequest(DWORD id)
{
    if (volatile LONG* signals = RequestSignals()) InterlockedIncrement(&signals[id % kSignalSlots]);
}

// Reads one record. A record of this very process, or of one that no longer runs, yields NULL; the latter is
// removed (the caller holds the lock).
std::shared_ptr<SpoolJob> ReadRecord(HKEY jobs, const std::u16string& name)
{
    DWORD id = IdOfKeyName(name);
    HKEY key;
    if (!id || IsOwnId(id) || RegOpenKeyExW(jobs, qo::W(name), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    auto job = std::make_shared<SpoolJob>();
    job->id = id;
    job->ownerProcess = ReadNumber(key, L"ProcessId");
    ULONGLONG started = 0;
    std::vector<BYTE> bytes;
    if (ReadBytes(key, L"ProcessStarted", REG_QWORD, &bytes) && bytes.size() == sizeof(started))
        memcpy(&started, bytes.data(), sizeof(started));
    bool own = job->ownerProcess == GetCurrentProcessId() && started == OwnStartTime();
    bool alive = own || (job->ownerProcess && ProcessAlive(job->ownerProcess, started));
    if (!own && alive) {
        job->printer = ReadText(key, L"Printer");
        job->machine = ReadText(key, L"Machine");
        job->user = ReadText(key, L"User");
        job->document = ReadText(key, L"Document");
        job->datatype = ReadText(key, L"Datatype");
        job->driver = ReadText(key, L"Driver");
        job->port = ReadText(key, L"Port");
        job->statusText = ReadText(key, L"StatusText");
        job->status = ReadNumber(key, L"Status");
        job->priority = ReadNumber(key, L"Priority", DEF_PRIORITY);
        job->pages = ReadNumber(key, L"TotalPages");
        job->pagesPrinted = ReadNumber(key, L"PagesPrinted");
        job->spooledBytes = ReadNumber(key, L"Size");
        if (ReadBytes(key, L"Submitted", REG_BINARY, &bytes) && bytes.size() == sizeof(SYSTEMTIME))
            memcpy(&job->submitted, bytes.data(), sizeof(SYSTEMTIME));
        if (ReadBytes(key, L"DevMode", REG_BINARY, &bytes) && bytes.size() >= offsetof(DEVMODEW, dmFields)) {
            auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
            if (size_t(dm->dmSize) + dm->dmDriverExtra == bytes.size()) job->devmode = bytes;
        }
    }
    RegCloseKey(key);
    if (!alive) {
        Trace("job %u: its process %u has ended; record removed", id, (unsigned)job->ownerProcess);
        RegDeleteTreeW(jobs, qo::W(name));
    }
    return !own && alive ? job : nullptr;
}

std::vector<std::u16string> RecordNames(HKEY jobs)
{
    std::vector<std::u16string> names;
    WCHAR name[64];
    for (DWORD i = 0;; ++i) {
        DWORD length = ARRAYSIZE(name);
        LONG rc = RegEnumKeyExW(jobs, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) continue;  // not a record: far too long for a job id
        if (rc != ERROR_SUCCESS) break;
        names.push_back(qo::U16(name));
    }
    return names;
}

}  // namespace

void PublishJob(const SpoolJob& job, bool withDevmode)
{
    std::lock_guard<std::mutex> hold(gOwnLock);
    auto found = gOwn.find(job.id);
    if (found != gOwn.end() && found->second.key) {
        OwnRecord& record = found->second;
        const PublishedValues now = PublishedValues::Of(job);
        size_t changes = record.values.CountChanges(now);
        if (!changes) return;
        // One value is written atomically: only a change of several needs the lock that keeps readers from
        // seeing half of it.
        std::unique_ptr<RecordsLock> lock(changes > 1 ? new RecordsLock : nullptr);
        if (record.values.WriteChanges(record.key, now)) {
            record.values = now;
            return;
        }
        Trace("job %u: record changed under us; written again", job.id);
        RegCloseKey(record.key);
        record.key = nullptr;
    }
    // The first time (or after a failed write): the whole record, with the key kept open for the changes.
    OwnRecord& record = gOwn[job.id];
    if (found == gOwn.end()) record.seenRequests = RequestSignal(job.id);  // before anyone can leave a request
    RecordsLock lock;
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(KeyPath(job.id)), 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        Trace("job %u: record not written", job.id);
        return;
    }
    const PublishedValues now = PublishedValues::Of(job);
    PublishedValues::WriteAll(key, now);
    SetNumber(key, L"ProcessId", GetCurrentProcessId());
    ULONGLONG started = OwnStartTime();
    RegSetValueExW(key, L"ProcessStarted", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&started), sizeof(started));
    RegSetValueExW(key, L"Submitted", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&job.submitted),
                   sizeof(job.submitted));
    if (withDevmode) {
        if (job.devmode.empty())
            RegDeleteValueW(key, L"DevMode");
        else
            RegSetValueExW(key, L"DevMode", 0, REG_BINARY, job.devmode.data(), DWORD(job.devmode.size()));
    }
    record.key = key;
    record.values = now;
    SetOwnId(job.id, true);
}

void UnpublishJob(DWORD id)
{
    {
        std::lock_guard<std::mutex> hold(gOwnLock);
        auto found = gOwn.find(id);
        if (found != gOwn.end()) {
            if (found->second.key) RegCloseKey(found->second.key);
            gOwn.erase(found);
        }
    }
    SetOwnId(id, false);
    RecordsLock lock;
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(KeyPath(id)));
}

std::vector<std::shared_ptr<SpoolJob>> ReadForeignJobs(const std::u16string& printer)
{
    std::vector<std::shared_ptr<SpoolJob>> out;
    RecordsLock lock;
    HKEY jobs;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kJobsKey, 0, KEY_READ | KEY_WRITE, &jobs) != ERROR_SUCCESS) return out;
    for (const std::u16string& name : RecordNames(jobs)) {
        auto job = ReadRecord(jobs, name);
        if (!job) continue;
        if (!printer.empty() && lstrcmpiW(qo::W(job->printer), qo::W(printer)) != 0) continue;
        out.push_back(std::move(job));
    }
    RegCloseKey(jobs);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
    return out;
}

std::shared_ptr<SpoolJob> ReadForeignJob(DWORD id)
{
    if (!id) return nullptr;
    RecordsLock lock;
    HKEY jobs;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kJobsKey, 0, KEY_READ | KEY_WRITE, &jobs) != ERROR_SUCCESS) return nullptr;
    auto job = ReadRecord(jobs, qo::Format(L"%u", id));
    RegCloseKey(jobs);
    return job;
}

namespace {

// Appends a request code to a live foreign job's record and, through write, what goes with it.
bool LeaveRequest(DWORD id, DWORD code, const std::function<void(HKEY)>& write, DWORD* error)
{
    RecordsLock lock;
    HKEY key;
    if (!ReadForeignJob(id) ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, qo::W(KeyPath(id)), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
            ERROR_SUCCESS) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (write) write(key);
    std::vector<BYTE> requests;
    if (!ReadBytes(key, L"Requests", REG_BINARY, &requests)) requests.clear();
    requests.resize(requests.size() / sizeof(DWORD) * sizeof(DWORD));
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&code);
    requests.insert(requests.end(), bytes, bytes + sizeof(code));
    LONG rc = RegSetValueExW(key, L"Requests", 0, REG_BINARY, requests.data(), DWORD(requests.size()));
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS) SignalRequest(id);  // after the request is in the record
    if (rc != ERROR_SUCCESS) {
        *error = DWORD(rc);
        return false;
    }
    Trace("job %u: request %u left for its printing process", id, (unsigned)code);
    return true;
}

}  // namespace

bool RequestJobControl(DWORD id, DWORD command, DWORD* error)
{
    switch (command) {
    case JOB_CONTROL_PAUSE:
    case JOB_CONTROL_RESUME:
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_RESTART:
    case JOB_CONTROL_DELETE:
    case JOB_CONTROL_SENT_TO_PRINTER:
    case JOB_CONTROL_LAST_PAGE_EJECTED:
        return LeaveRequest(id, command, nullptr, error);
    default:
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
}

bool RequestJobChange(DWORD id, const JobChange& change, DWORD* error)
{
    if (change.Empty()) {
        if (ReadForeignJob(id)) return true;
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    return LeaveRequest(id, 0, [&](HKEY key) {
        if (change.setDocument) SetText(key, L"NewDocument", change.document);
        if (change.setStatusText) SetText(key, L"NewStatusText", change.statusText);
        if (change.setPriority) SetNumber(key, L"NewPriority", change.priority);
    }, error);
}

std::vector<DWORD> TakeJobRequests(DWORD id, JobChange* change)
{
    std::vector<DWORD> out;
    std::lock_guard<std::mutex> hold(gOwnLock);
    auto own = gOwn.find(id);
    HKEY key = nullptr;
    if (own != gOwn.end() && own->second.key) {
        // Read before the record: a request left after this moment counts the signal up again.
        LONG signal = RequestSignal(id);
        if (RequestSignals() && signal == own->second.seenRequests) return out;  // nothing asked since the last look
        own->second.seenRequests = signal;
        key = own->second.key;
    } else if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, qo::W(KeyPath(id)), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
               ERROR_SUCCESS) {
        return out;
    }
    // Looked at without the lock first: nearly always there is nothing, and a page should not wait for it.
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, L"Requests", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size) {
        RecordsLock lock;
        std::vector<BYTE> bytes;
        if (ReadBytes(key, L"Requests", REG_BINARY, &bytes)) {
            std::vector<DWORD> codes(bytes.size() / sizeof(DWORD));
            if (!codes.empty()) memcpy(codes.data(), bytes.data(), codes.size() * sizeof(DWORD));
            for (DWORD code : codes) {
                if (code) {
                    out.push_back(code);
                    continue;
                }
                std::vector<BYTE> value;
                if (ReadBytes(key, L"NewDocument", REG_SZ, &value)) {
                    change->setDocument = true;
                    change->document = ReadText(key, L"NewDocument");
                }
                if (ReadBytes(key, L"NewStatusText", REG_SZ, &value)) {
                    change->setStatusText = true;
                    change->statusText = ReadText(key, L"NewStatusText");
                }
                if (ReadBytes(key, L"NewPriority", REG_DWORD, &value)) {
                    change->setPriority = true;
                    change->priority = ReadNumber(key, L"NewPriority");
                }
            }
        }
        for (const WCHAR* name : {L"Requests", L"NewDocument", L"NewStatusText", L"NewPriority"})
            RegDeleteValueW(key, name);
    }
    if (own == gOwn.end() || key != own->second.key) RegCloseKey(key);
    return out;
}

}  // namespace qo::spool
