// The device's 60-byte status block, its decoding into a status category and code, the per-printer record
// of one query pass, and the table that turns (category, code) into the monitor's status text and the
// pop-up's title, description and picture. Shared by the status monitor (qocedarsm) and the status pop-up
// (qocedarsd); static library qostatuscore.
#pragma once
#include <windows.h>
#include <cstddef>
#include <string>

class StatusFile;

// The block as the device sends it (first 60 bytes of the USB vendor reply, last 60 bytes of the SNMP
// reply), little-endian.
#pragma pack(push, 1)
struct StatusBlock {
    BYTE state;          // bits 0..6: device state 0..7; bit 7 is ignored
    BYTE sleepTime;      // stored as SleepTime
    BYTE tonerRemain;    // stored as TonerRemain (percent)
    BYTE tonerLow;       // 0 none, 1..3 low levels; stored as TonerLow
    BYTE jobOwner[32];   // UTF-16LE, at most 16 characters, NUL-terminated when shorter
    DWORD errorFlags;    // active-low: a 0 bit means the error group is present; bits 0..6 used
    BYTE groupCode[7];   // error codes of the groups 1, 2, 4, 8, 16, 32, 64
    BYTE group4SubCode;  // 1, 2, 3 shift the group-4 code by 4, 8, 12
    BYTE reserved[12];
};
#pragma pack(pop)
static_assert(sizeof(StatusBlock) == 60, "the device's status block is 60 bytes");
static_assert(offsetof(StatusBlock, jobOwner) == 4 && offsetof(StatusBlock, errorFlags) == 36 &&
                  offsetof(StatusBlock, groupCode) == 40 && offsetof(StatusBlock, group4SubCode) == 47,
              "status block layout");
#define STATUS_BLOCK_SIZE 60

// The status category byte: the device's error groups, off line, or an informational state.
enum StatusCategory : BYTE {
    STATUS_NONE = 0,       // nothing has set the record yet
    STATUS_GROUP1 = 1,
    STATUS_GROUP2 = 2,
    STATUS_GROUP4 = 4,
    STATUS_GROUP8 = 8,
    STATUS_GROUP16 = 16,
    STATUS_GROUP32 = 32,
    STATUS_GROUP64 = 64,
    STATUS_OFFLINE = 126,  // the printer cannot be reached or is off line (set by the query, code 0)
    STATUS_INFO = 128,     // informational state, code 128..136
};

// Codes of category STATUS_INFO.
enum StatusInfoCode : BYTE {
    INFO_STATE0 = 128,   // device state 0
    INFO_PAUSED = 129,   // the spooler queue is paused (never from the device)
    INFO_STATE2 = 130,
    INFO_STATE3 = 131,
    INFO_STATE4 = 132,   // with TonerLow the monitor may open the pop-up for its own jobs
    INFO_STATE1 = 133,
    INFO_STATE6 = 134,   // device state 6, and state 5 without an error group
    INFO_UNUSED = 135,   // never decoded; no text
    INFO_STATE7 = 136,   // monitor text only
};

// One printer of one query pass.
struct PrinterStatusRecord {
    WCHAR printerName[260];  // the spooler's printer name; also the StatusFile section
    WCHAR port[64];          // the port name; for a network port its IP address text
    WCHAR statusText[256];   // the monitor's status text (FormatStatusText)
    BYTE category;           // StatusCategory; 0 while nothing has set it
    BYTE code;               // status code
};

// A block from received bytes (at least 60); FALSE when there are fewer.
BOOL StatusBlockFromBytes(const BYTE* data, size_t size, StatusBlock* block);

// The job owner as it is stored: up to the first NUL (16 characters at most), control characters removed.
std::u16string StatusBlockJobOwner(const StatusBlock& block);

// The state part of the decoding: the category and code a block stands for. Returns the notify flag:
// 1, or 0 for state 5 without an error group (then 128/134) and for states above 7 (then category and
// code are left as they were).
int DecodeStatusState(const StatusBlock& block, BYTE* category, BYTE* code);

// The whole decoding for one printer: writes TonerStatusChange, SleepTime, TonerRemain, TonerLow and
// JobOwner into the record's StatusFile section (one read-modify-write under the file's lock), then sets
// the record's category and code (DecodeStatusState). Returns the notify flag.
int DecodeStatusBlock(const StatusBlock& block, PrinterStatusRecord& record, StatusFile& file);

// A text of the status table: string `first`, then "--" and string `second` when set, or string `first`
// followed by the code formatted "(%.3d)" when withCode. first == 0: no text.
struct StatusText {
    UINT first;
    UINT second;
    bool withCode;
};

// One row of the status table (string ids of the status language library, GIF ids of the status
// picture library).
struct StatusTableEntry {
    StatusText monitorText;  // FormatStatusText
    StatusText popupTitle;   // the pop-up's title
    UINT popupDescription;   // 0: none
    UINT popupPicture;       // IDG_DEFAULT when the status has no picture of its own
};

// The row for (category, code); an unknown pair gives the empty row with the default picture.
const StatusTableEntry& LookupStatusTable(BYTE category, BYTE code);

// Builds a table text from the strings of `strings` (a status language library).
std::u16string ComposeStatusText(const StatusText& text, BYTE code, HINSTANCE strings);

// Fills the record's status text (monitor column, cut to 255 characters).
void FormatStatusText(PrinterStatusRecord& record, HINSTANCE strings);

// The pop-up's toner-low suffix: TRUE with the string ids to append to the title and the description
// when tonerLow is 1..3 and the status is none of category 1, category 4, category 126, (128, 134) and
// (128, 130).
BOOL GetTonerLowSuffix(BYTE category, BYTE code, int tonerLow, UINT* titleId, UINT* descriptionId);

// The pop-up's toner text from the TonerRemain text (at most 63 characters): "37%" ("%37" with the Turkish
// library); IDS_TONER_UNKNOWN for category 126, (128, 128), (128, 129) and when there is no TonerRemain text.
std::u16string FormatTonerText(const std::u16string& tonerRemain, bool turkishLibrary, BYTE category, BYTE code,
                               HINSTANCE strings);
