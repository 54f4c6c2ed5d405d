// The finished job TIFF as the end of the document sends it: opened once, its size checked against the
// device's limit, then written to the spooler a block at a time straight from its file, so the job's bytes
// are held once (by the spooler), not read whole into a block of their own first.
#pragma once
#include "FaxDriver.h"

class FinishedTiff {
public:
    // Opens the file, checks its size and takes the block it is sent through; FALSE (traced) when it cannot
    // be opened, is larger than the device takes (the record's fileSizeOut is then set, for the user
    // interface's size escape) or has no bytes, or the block cannot be had.
    BOOL Open(FaxPdev* pdev, const char* path);
    // The file's size, known once it is open.
    DWORD Bytes() const { return bytes_; }
    // Writes the whole file to the printer; FALSE at a failed read or write.
    BOOL Send(HANDLE printer);
    // Frees the block; a file still open is closed and deleted unless tracing is on (one refused for its size
    // is closed already and goes with the job's other files).
    void Close(const char* path);

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    DWORD bytes_ = 0;
    BYTE* block_ = nullptr;
    DWORD blockBytes_ = 0;
};
