// The spooler calls the driver makes, answered by the test: every byte written, every job control, the
// job's status text.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

namespace fake {
struct Spooler {
    std::string written;          // everything WritePrinter accepted, in order
    std::vector<DWORD> controls;  // SetJobW commands
    std::u16string status;        // the last status text a level 1 SetJobW left on the job
    DWORD maxChunk = 0;           // accept at most this many bytes per call (0: all)
    long failAfter = -1;          // fail every call once this many bytes were accepted (-1: never)
    std::vector<BYTE> defaultDevmode;  // what DocumentPropertiesW hands out (empty: it fails)
    std::vector<DWORD> jobs;           // the jobs GetJobW knows (all others: no such job)
    void Reset() { *this = Spooler{}; }
};
extern Spooler spooler;
}  // namespace fake
