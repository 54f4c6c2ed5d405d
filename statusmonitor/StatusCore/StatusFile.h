// The status file: the per-user INI file %APPDATA%\Quorel\qocedar\qocedarsm.dat, one section per printer
// (named exactly as the spooler names the printer), read and written with the Win32 private-profile
// functions by the status monitor's two threads and by the status pop-up process.
//
// Every operation takes the file's named mutex (one per file path, across processes), so a read-modify-
// write of several keys can be made whole with a StatusFile::Lock around it. A write never leaves a half-
// written file: the value goes into a copy of the file that then replaces it. The file is created with a
// UTF-16LE byte-order mark, so printer names and job owners keep every character.
#pragma once
#include <windows.h>
#include <string>

#define STATUS_FILE_NAME L"qocedarsm.dat"

// Keys of a printer's section. Missing keys read as 0 or as the empty text.
#define SF_PORT_TYPE L"PortType"                    // StatusPortType
#define SF_PORT_NAME L"PortName"                    // the record's port (port name or IP address text)
#define SF_DEVICE_NAME L"DeviceName"                // cached device-interface path of a USB printer
#define SF_STATUS L"Status"                         // StatusCategory
#define SF_VALUE_CODE L"ValueCode"                  // status code
#define SF_SHOW_DLG_AGAIN L"ShowDlgAgain"           // "1": the user closed the pop-up for this status
#define SF_TONER_REMAIN L"TonerRemain"              // block byte 2
#define SF_TONER_LOW L"TonerLow"                    // block byte 3
#define SF_TONER_STATUS_CHANGE L"TonerStatusChange" // "1" when toner bytes changed at the last decoding
#define SF_SLEEP_TIME L"SleepTime"                  // block byte 1
#define SF_JOB_OWNER L"JobOwner"                    // block job owner text
#define SF_RUN_MODE L"RunMode"                      // "0" pop-up opened automatically, "1" by the user

enum StatusPortType { PORT_TYPE_OTHER = 0, PORT_TYPE_USB = 1, PORT_TYPE_NETWORK = 2 };

class StatusFile {
public:
    // The current user's file (its folders are not created).
    StatusFile();
    // Any file path (tests; the monitor after UserPath(true)).
    explicit StatusFile(const std::u16string& path);

    // %APPDATA%\Quorel\qocedar\qocedarsm.dat; with createFolders the application-data folder, "Quorel" and
    // "qocedar" are created when missing (the monitor does this once when its window is created).
    static std::u16string UserPath(bool createFolders);

    const std::u16string& Path() const { return path_; }
    LPCWSTR PathW() const { return reinterpret_cast<LPCWSTR>(path_.c_str()); }

    // Missing file, section or key: 0 (a value that is not a number reads as its leading digits).
    int ReadInt(LPCWSTR printer, LPCWSTR key) const;
    // Missing: empty. At most maxChars - 1 characters.
    std::u16string ReadText(LPCWSTR printer, LPCWSTR key, DWORD maxChars = 260) const;

    // StatusWriteRetry of one value ("%d" for numbers). FALSE when every attempt failed; the file is kept.
    bool WriteInt(LPCWSTR printer, LPCWSTR key, int value);
    bool WriteText(LPCWSTR printer, LPCWSTR key, LPCWSTR value);

    // One write attempt (no retry): TRUE when the file now holds the value.
    bool WriteOnce(LPCWSTR printer, LPCWSTR key, LPCWSTR value);

    // Deletes the file (the monitor, when it exits). TRUE when it is gone.
    bool Delete();

    // Holds the file's cross-process lock for its lifetime (recursive on one thread: the operations inside
    // take it again). Held() is false when the lock could not be had within a few seconds; the operations
    // inside then still try to take it themselves.
    class Lock {
    public:
        explicit Lock(const StatusFile& file);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        bool Held() const { return held_; }

    private:
        HANDLE mutex_ = nullptr;
        bool held_ = false;
    };

private:
    std::u16string path_;
    std::u16string mutexName_;
};

// Writes one value of the status file: up to 5 attempts, waiting 10, 20, 40 and 80 ms between them. The
// file is never deleted for a failed write. FALSE when all attempts failed.
bool StatusWriteRetry(StatusFile& file, LPCWSTR printer, LPCWSTR key, LPCWSTR value);
