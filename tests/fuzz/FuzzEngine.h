// The project's mutation fuzzer: one harness program per parser of outside input. A harness names its
// target function and a few tokens of the format; the engine runs every seed and regression file once, then
// mutates them (bit flips, bytes, tokens, truncation, cut and copied pieces, length fields set to 0, max and
// odd values, splices of two files) for the time it is given. Each input lies at the end of a buffer whose
// next page is not accessible, so reading one byte too far faults even without a sanitizer.
//
// A failure is a fault (access violation, sanitizer report), an exception, an input that runs longer than
// the hang limit, or a FUZZ_CHECK that does not hold. The input is then saved into the artifacts folder
// (tests/fuzz/regress/<harness>/ is where such inputs go to stay) and the program ends with exit code 1.
//
//     fuzz_<name> [--seconds S] [--runs N] [--seed N] [--hang-ms MS] [--artifacts DIR] FILE|DIR...
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace qofuzz {

// Reports a wrong result of the target: saves the input and ends the program.
[[noreturn]] void Fail(const char* what);

#define QOFUZZ_STR2(x) #x
#define QOFUZZ_STR(x) QOFUZZ_STR2(x)
#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::qofuzz::Fail(#cond " (" __FILE__ ":" QOFUZZ_STR(__LINE__) ")"))

// Memory whose last byte is followed by a page that faults on any access: an output buffer of exactly
// the size a call may fill, or an input a reader must not read past.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t capacity);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    // size bytes that end at the guard page (contents undefined; filled with 0xCD).
    BYTE* Place(size_t size);
    // A copy of the bytes that ends at the guard page.
    BYTE* Copy(const void* data, size_t size);
    size_t Capacity() const { return capacity_; }

private:
    BYTE* base_ = nullptr;
    size_t capacity_ = 0;
    size_t reserved_ = 0;
};

// A file of the input's bytes in a scratch folder of this process, for readers that take a path.
// Returns its Windows path; the file is rewritten for every call.
std::u16string InputAsFile(const BYTE* data, size_t size, const char16_t* name);

struct Target {
    const char* name;
    void (*run)(const BYTE* data, size_t size);
    std::vector<std::string> tokens;  // pieces of the format worth inserting whole
    size_t maxSize = 1 << 16;         // mutated inputs are cut to this size
};

int Main(const Target& target, int argc, char** argv);

}  // namespace qofuzz

#define QOFUZZ_MAIN(...)                                                      \
    int main(int argc, char** argv)                                           \
    {                                                                         \
        static const ::qofuzz::Target target{__VA_ARGS__};                    \
        return ::qofuzz::Main(target, argc, argv);                            \
    }
