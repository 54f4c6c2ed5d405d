// The fax work folder (%APPDATA%\QUOREL\Fax\) and the job's files in it: the info file and cover the address
// book hands over, the job TIFF, and the files of ended jobs left behind.
#pragma once
#include "FaxDriver.h"

#include <stddef.h>

// The work folder, ending in a separator, made when missing; FALSE (and "") when it cannot be named.
BOOL GetQuorelDir(char* folder, size_t size);
// "<folder><job id><suffix>": the job's "INFO" and "Cover" files.
void MakeJobFileName(char* out, size_t size, DWORD jobId, const char* suffix);
// The job TIFF's name: the job's time stamp and its id.
void MakeTiffFileName(const FaxPdev* pdev, char* out, size_t size);
// Reads exactly count bytes.
bool ReadExact(HANDLE h, void* buf, DWORD count);
// Reads the info file (the recipients' numbers and the cover's name) into the job block, then deletes it.
BOOL ParseFaxInfoFile(const char* path, FaxPdev* pdev);
// The job's info file read and its time stamp taken: the first step of the job at its first sheet.
BOOL InitFaxParam(FaxPdev* pdev);
// Deletes the job's cover and TIFF (kept while tracing).
void DeleteJobFiles(FaxPdev* pdev);
// Removes the hand-off files and TIFFs of jobs that ended without cleaning up (their process died): files of
// the work folder that the spooler no longer has a job for and that nobody wrote for ten minutes.
void RemoveFilesOfEndedJobs(FaxPdev* pdev);
