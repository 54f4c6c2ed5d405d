/*
 * Runs one target function over seed and regression files, then over mutated copies of them until
 * a run count or time limit is reached, and saves the input that fails before the process ends.
 * Main reads the options and the corpus, then installs the sanitizer death callback, the unhandled
 * exception filter and a watchdog thread. RunOne places each input at the end of a GuardedBuffer
 * and records it in g_input, g_inputSize and g_startTick. SaveInput, the fault handlers, Fail and
 * the watchdog read these globals to write the running input out.
 */
#include "FuzzEngine.h"
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

// Set by the sanitizer runtime when it is there (the sanitizer build): called before it ends the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace qofuzz {
namespace {

// ---- the input being run, for the paths that save it ---------------------------------------------------

const Target* g_target = nullptr;
// Points into the guarded buffer; RunOne sets it before the target runs, so every failure path
// sees the running input.
const BYTE* g_input = nullptr;
// Atomic because the watchdog thread reads it while the main thread runs the input.
std::atomic<size_t> g_inputSize{0};
std::atomic<unsigned long long> g_startTick{0};  // when the running input started; 0 between inputs
std::string g_artifacts = "fuzz-failures";
// The first SaveInput sets it; any later call returns without writing, even when the watchdog and
// the main thread fail together.
std::atomic<bool> g_saved{false};

// 64-bit FNV-1a hash of the input; it names the saved file, so the same input always gets the same
// name.
unsigned long long Fnv(const BYTE* data, size_t size)
{
    unsigned long long h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Saves the running input once, with plain system calls (this may run inside a sanitizer's report).
void SaveInput(const char* kind, const char* what)
{
    // exchange both tests and sets the flag in one step. Nothing is saved before Main has set
    // g_target.
    if (g_saved.exchange(true) || !g_target) return;
    size_t size = g_inputSize.load();
    char path[1024];
    mkdir(g_artifacts.c_str(), 0755);
    // With the default folder and a target named "gif", the path is "fuzz-failures/gif-" followed
    // by 16 hex digits of the hash.
    snprintf(path, sizeof(path), "%s/%s-%016llx", g_artifacts.c_str(), g_target->name,
             g_input ? Fnv(g_input, size) : 0ull);
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        size_t done = 0;
        // write may take only part of the bytes, so it loops until all are written or a call
        // fails.
        while (g_input && done < size) {
            ssize_t n = write(fd, g_input + done, size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fd);
    }
    // The report is printed even when the file could not be opened.
    fprintf(stderr, "fuzz %s: %s: %s\nfuzz %s: input of %zu bytes saved as %s\n", g_target->name, kind,
            what ? what : "", g_target->name, size, path);
    fflush(stderr);
}

void OnSanitizerDeath() { SaveInput("sanitizer report", "see the report above"); }

// Saves the input with the exception code as 8 hex digits and ends with exit code 1; the return is
// never reached.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info)
{
    char what[64];
    snprintf(what, sizeof(what), "exception %08lx", static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    SaveInput("fault", what);
    ExitProcess(1);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Hang limit in milliseconds; --hang-ms replaces it.
DWORD g_hangMs = 10000;

// Polls every 250 ms, so a hang is reported up to about 250 ms after the limit. A start of 0 means
// no input is running.
DWORD WINAPI Watchdog(void*)
{
    for (;;) {
        Sleep(250);
        ULONGLONG start = g_startTick.load();
        if (start && GetTickCount64() - start > g_hangMs) {
            SaveInput("hang", "an input ran longer than the hang limit");
            ExitProcess(1);
        }
    }
}

// ---- random numbers and mutations ----------------------------------------------------------------------

struct Random {
    unsigned long long state;
    unsigned long long Next()
    {
        unsigned long long z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Below(0) returns 0 instead of dividing by zero.
    size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }
    bool OneIn(size_t n) { return Below(n) == 0; }
};

using Bytes = std::vector<BYTE>;

// Writes the low byte first. Bytes that would fall past the end are skipped, so a field at the
// very end is cut short.
void PutLittleEndian(Bytes& b, size_t at, unsigned long long value, size_t width)
{
    for (size_t i = 0; i < width && at + i < b.size(); ++i) b[at + i] = static_cast<BYTE>(value >> (8 * i));
}

// A value for a length or count field of the given width: 0, small, the maximum, the sign boundary, odd
// values around the input's size, or a random one.
unsigned long long FieldValue(Random& r, size_t width, size_t inputSize)
{
    // Width 8 is handled separately because shifting 1ull by 64 bits is undefined. Width 2 gives
    // 0xFFFF.
    unsigned long long max = width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
    switch (r.Below(9)) {
    case 0: return 0;
    case 1: return 1;
    case 2: return max;
    case 3: return max - 1;
    // For width 2, cases 4 and 5 give 0x7FFF and 0x8000.
    case 4: return max >> 1;
    case 5: return (max >> 1) + 1;
    // Example: inputSize 300 at width 1 gives 301 & 0xFF = 45.
    case 6: return (inputSize + 1) & max;
    case 7: return (inputSize | 1) & max;
    default: return r.Next() & max;
    }
}

// Applies one mutation chosen from 11 equally likely cases. Cases 7 and 8 share one body, so
// length fields are picked twice as often. pool is the corpus.
void Mutate(Random& r, Bytes& b, const Target& t, const std::vector<Bytes>& pool)
{
    static const BYTE kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, '"', ',', '\r', '\n', '<', '>', '%',
                                        '\\', ' ', ':', ';', '-'};
    switch (r.Below(11)) {
    case 0:  // flip a bit
        if (!b.empty()) b[r.Below(b.size())] ^= static_cast<BYTE>(1u << r.Below(8));
        break;
    case 1:  // a random byte
        if (!b.empty()) b[r.Below(b.size())] = static_cast<BYTE>(r.Next());
        break;
    case 2:  // a byte that formats care about
        if (!b.empty()) b[r.Below(b.size())] = kInteresting[r.Below(sizeof(kInteresting))];
        break;
    case 3:  // truncate
        // New length is from 0 to the current size; an empty input stays empty.
        b.resize(r.Below(b.size() + 1));
        break;
    case 4: {  // remove a piece
        if (b.empty()) break;
        // n is at least 1 and at most the bytes left after at, so the erase never passes the end.
        size_t at = r.Below(b.size()), n = 1 + r.Below(std::min<size_t>(b.size() - at, 64));
        b.erase(b.begin() + at, b.begin() + at + n);
        break;
    }
    case 5: {  // copy a piece elsewhere
        if (b.empty()) break;
        size_t from = r.Below(b.size()), n = 1 + r.Below(std::min<size_t>(b.size() - from, 256));
        // The piece is copied out first, because inserting into b can reallocate it and invalidate
        // iterators into b.
        Bytes piece(b.begin() + from, b.begin() + from + n);
        b.insert(b.begin() + r.Below(b.size() + 1), piece.begin(), piece.end());
        break;
    }
    case 6: {  // a token of the format
        if (t.tokens.empty()) break;
        const std::string& tok = t.tokens[r.Below(t.tokens.size())];
        size_t at = r.Below(b.size() + 1);
        // Inserts half the time, or always when overwriting would run past the end; otherwise it
        // overwrites in place.
        if (r.OneIn(2) || at + tok.size() > b.size()) b.insert(b.begin() + at, tok.begin(), tok.end());
        else std::copy(tok.begin(), tok.end(), b.begin() + at);
        break;
    }
    case 7:
    case 8: {  // a length field of 1, 2 or 4 bytes, at an aligned or any offset
        static const size_t kWidths[] = {1, 2, 4};
        size_t width = kWidths[r.Below(3)];
        if (b.size() < width) break;
        // at goes up to size - width, so the field fits. Rounding down keeps it in range: at 7
        // with width 4 becomes 4.
        size_t at = r.Below(b.size() - width + 1);
        if (r.OneIn(2)) at -= at % width;
        PutLittleEndian(b, at, FieldValue(r, width, b.size()), width);
        break;
    }
    case 9: {  // splice: this input's start, another's end
        if (pool.empty()) break;
        const Bytes& other = pool[r.Below(pool.size())];
        // Keeps b's first keep bytes and appends other's bytes from from to its end.
        size_t keep = r.Below(b.size() + 1), from = r.Below(other.size() + 1);
        b.resize(keep);
        b.insert(b.end(), other.begin() + from, other.end());
        break;
    }
    default: {  // insert random bytes
        size_t n = 1 + r.Below(8), at = r.Below(b.size() + 1);
        for (size_t i = 0; i < n; ++i) b.insert(b.begin() + at, static_cast<BYTE>(r.Next()));
        break;
    }
    }
}

// ---- corpus --------------------------------------------------------------------------------------------

bool ReadFileBytes(const std::string& path, Bytes& out)
{
    // Reads in 64 KiB chunks. An empty file returns true with out empty.
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    BYTE chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) out.insert(out.end(), chunk, chunk + n);
    fclose(f);
    return true;
}

// A missing path adds nothing. In a folder, names starting with '.' are skipped, including . and
// .., and the rest are sorted so a seed always replays the same order.
void LoadCorpus(const std::string& path, std::vector<Bytes>& files)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return;  // a folder without files yet is fine
    if (S_ISDIR(st.st_mode)) {
        DIR* dir = opendir(path.c_str());
        if (!dir) return;
        std::vector<std::string> names;
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) LoadCorpus(path + "/" + name, files);
        return;
    }
    Bytes bytes;
    if (ReadFileBytes(path, bytes)) files.push_back(std::move(bytes));
}

// Main sets it before the first RunOne.
GuardedBuffer* g_inputBuffer = nullptr;

void RunOne(const Target& t, const Bytes& input)
{
    // The last byte of the copy sits right before the guard page.
    BYTE* at = g_inputBuffer->Copy(input.data(), input.size());
    g_input = at;
    g_inputSize = input.size();
    // Set after g_input and g_inputSize, so the watchdog never times an input whose globals are
    // not yet set.
    g_startTick = GetTickCount64();
    try {
        t.run(at, input.size());
    } catch (const std::exception& e) {
        SaveInput("exception", e.what());
        ExitProcess(1);
    } catch (...) {
        SaveInput("exception", "not a std::exception");
        ExitProcess(1);
    }
    // Reset to 0 so the watchdog ignores the time between inputs.
    g_startTick = 0;
}

}  // namespace

void Fail(const char* what)
{
    SaveInput("wrong result", what);
    ExitProcess(1);
}

GuardedBuffer::GuardedBuffer(size_t capacity)
{
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    size_t page = si.dwPageSize;
    // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192. The extra reserved page
    // is never committed, and any access to it faults.
    capacity_ = (capacity + page - 1) / page * page;
    reserved_ = capacity_ + page;
    base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, reserved_, MEM_RESERVE, PAGE_NOACCESS));
    if (!base_ || !VirtualAlloc(base_, capacity_, MEM_COMMIT, PAGE_READWRITE)) {
        fprintf(stderr, "fuzz: no memory for a guarded buffer of %zu bytes\n", capacity);
        ExitProcess(2);
    }
}

GuardedBuffer::~GuardedBuffer()
{
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
}

BYTE* GuardedBuffer::Place(size_t size)
{
    // Main skips corpus files above the capacity and cuts mutated inputs to maxSize, which is
    // never above it.
    if (size > capacity_) Fail("a guarded buffer is smaller than what the harness placed into it");
    // Placed at the end so the byte after the last one is the guard page. With size 0 the pointer
    // is the guard page itself.
    BYTE* at = base_ + capacity_ - size;
    memset(at, 0xCD, size);
    return at;
}

BYTE* GuardedBuffer::Copy(const void* data, size_t size)
{
    BYTE* at = Place(size);
    // Skipped for size 0, where data may be null.
    if (size) memcpy(at, data, size);
    return at;
}

std::u16string InputAsFile(const BYTE* data, size_t size, const char16_t* name)
{
    // Built once per process: the temp folder plus "qofuzz-<process id>\". A folder left from an
    // earlier run is reused.
    static std::u16string folder;
    if (folder.empty()) {
        WCHAR temp[MAX_PATH];
        DWORD n = GetTempPathW(MAX_PATH, temp);
        folder.assign(reinterpret_cast<const char16_t*>(temp), n);
        WCHAR id[32];
        wsprintfW(id, L"qofuzz-%lu\\", GetCurrentProcessId());
        folder += reinterpret_cast<const char16_t*>(id);
        CreateDirectoryW(reinterpret_cast<LPCWSTR>(folder.c_str()), nullptr);
    }
    std::u16string path = folder + name;
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(path.c_str()), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail("the harness cannot write its scratch file");
    DWORD written = 0;
    // size is cast to DWORD; inputs are bounded by the target's maxSize.
    if (size && (!WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) || written != size)) {
        CloseHandle(h);
        Fail("the harness cannot write its scratch file");
    }
    CloseHandle(h);
    return path;
}

int Main(const Target& target, int argc, char** argv)
{
    g_target = &target;
    // With no --seconds, elapsed < 0 is false, so only the corpus files run.
    double seconds = 0;
    // Seed from the tick count and the process id. It is printed at the end, so --seed can repeat
    // the run.
    unsigned long long maxRuns = ~0ull, seed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
    std::vector<Bytes> corpus;
    size_t files = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                fprintf(stderr, "fuzz %s: %s needs a value\n", target.name, arg.c_str());
                exit(2);
            }
            return argv[++i];
        };
        if (arg == "--seconds") seconds = atof(value().c_str());
        else if (arg == "--runs") maxRuns = strtoull(value().c_str(), nullptr, 10);
        else if (arg == "--seed") seed = strtoull(value().c_str(), nullptr, 10);
        else if (arg == "--hang-ms") g_hangMs = static_cast<DWORD>(strtoul(value().c_str(), nullptr, 10));
        else if (arg == "--artifacts") g_artifacts = value();
        else if (arg.rfind("--", 0) == 0) {
            fprintf(stderr, "usage: %s [--seconds S] [--runs N] [--seed N] [--hang-ms MS] [--artifacts DIR] "
                            "FILE|DIR...\n", argv[0]);
            // Any unknown "--" option stops with exit code 2; every other argument is a corpus
            // file or folder.
            return 2;
        } else LoadCorpus(arg, corpus);
    }
    files = corpus.size();
    // The weak declaration is null without the sanitizer runtime, so the callback is only set when
    // it is present.
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(OnSanitizerDeath);
    SetUnhandledExceptionFilter(OnUnhandledException);
    HANDLE watchdog = CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
    // Closing the handle leaves the thread running.
    if (watchdog) CloseHandle(watchdog);
    // Static so it stays valid until the process ends. Its capacity is at least 1 MiB.
    static GuardedBuffer input(std::max<size_t>(target.maxSize, 1 << 20));
    g_inputBuffer = &input;

    ULONGLONG start = GetTickCount64();
    unsigned long long runs = 0;
    // Every seed and regression file once, as it is.
    for (const Bytes& b : corpus) {
        if (b.size() > input.Capacity()) continue;
        RunOne(target, b);
        ++runs;
    }
    Random random{seed};
    std::vector<Bytes> recent;  // some mutated inputs, mutated further later
    Bytes work;
    while (runs < maxRuns && (GetTickCount64() - start) < seconds * 1000) {
        // When recent inputs exist, one time in four the input comes from them. An empty corpus
        // starts from no bytes.
        bool fromRecent = !recent.empty() && random.OneIn(4);
        if (fromRecent) work = recent[random.Below(recent.size())];
        else if (!corpus.empty()) work = corpus[random.Below(corpus.size())];
        else work.clear();
        // From 1 to 16 mutations one time in four, otherwise from 1 to 4.
        size_t steps = 1 + random.Below(random.OneIn(4) ? 16 : 4);
        for (size_t s = 0; s < steps; ++s) Mutate(random, work, target, corpus);
        if (work.size() > target.maxSize) work.resize(target.maxSize);
        RunOne(target, work);
        ++runs;
        // One input in 16 is kept, up to 64; after that a random one is replaced.
        if (random.OneIn(16)) {
            if (recent.size() < 64) recent.push_back(work);
            else recent[random.Below(recent.size())] = work;
        }
    }
    // Only reached when no input failed, because every failure ends the process.
    double took = (GetTickCount64() - start) / 1000.0;
    printf("fuzz %s: %llu executions in %.1f s (%zu seed and regression files, seed %llu), no failure\n",
           target.name, runs, took, files, seed);
    fflush(stdout);
    return 0;
}

}  // namespace qofuzz
