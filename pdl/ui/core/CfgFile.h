// The settings-file library: a tree of named objects kept in a text-and-binary file. An object is written as
// "<object:NAME,type:TYPE,len:N,childobjs:M>" (plus LF when N <= 0), its N data bytes raw, its M children,
// then "<endobj>" and LF. Names are UTF-8.
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include <vector>

struct CfgObject {
    std::string name;              // UTF-8, at most 127 bytes
    std::string type;              // "null", "string", "binary"
    std::vector<BYTE> data;        // dataLength bytes followed by 32 zero bytes
    int32_t dataLength = 0;
    CfgObject* parent = nullptr;
    std::vector<std::unique_ptr<CfgObject>> children;

    int32_t ChildCount() const { return static_cast<int32_t>(children.size()); }
};

// How many records of each kind a damaged file gave back.
struct CfgRecovered {
    int profiles = 0;
    int customPapers = 0;
    int watermarks = 0;
};

struct CfgTree {
    std::unique_ptr<CfgObject> root;
    std::u16string path;
    bool damaged = false;          // the file did not read through cleanly; kept aside at the next save
    bool held = false;             // another program holds the file (CfgFileHeld): it is never written
    CfgRecovered recovered;        // what a damaged file gave back when it was read
    HANDLE lock = nullptr;         // the file's mutex, held from CfgOpen to CfgFree
    std::vector<BYTE> read;        // the file's bytes as CfgOpen read them
    bool changed = false;          // CfgSave found the file replaced by another program since it was read
};

constexpr size_t kCfgMaxName = 127;
constexpr size_t kCfgMaxTag = 255;
// The lengths of the records of the shelves under "UIParam": profiles ("savesetting", "cursetting"), custom
// papers ("cuspapersetting") and watermarks ("watermarksetting").
constexpr int32_t kCfgProfileRecordBytes = 5784;
constexpr int32_t kCfgCustomPaperRecordBytes = 72;
constexpr int32_t kCfgWatermarkRecordBytes = 816;
// The longest name a store keeps a record under, in characters.
constexpr size_t kCfgRecordNameChars = 31;

// Holds the named mutex of one settings file (recursive within a thread) while it lives.
class CfgFileLock {
public:
    explicit CfgFileLock(const WCHAR* path);
    ~CfgFileLock();
    CfgFileLock(const CfgFileLock&) = delete;
    CfgFileLock& operator=(const CfgFileLock&) = delete;
    bool Held() const { return held_; }
    HANDLE Release();              // hands the held mutex to the caller

private:
    HANDLE mutex_ = nullptr;
    bool held_ = false;
};

// Reads the file (a missing file is first created as the skeleton); null when it cannot be opened, read or
// locked. A damaged file reads as every record that reads whole (see CfgParse). A file another program holds
// (CfgFileHeld) is read when it can be, its tree marked held, and told to the user (NoteSettingsInUse): read
// and not saved, or not read.
CfgTree* CfgOpen(const WCHAR* path);
// Whether another program holds the file so that the stores cannot replace it: it is open anywhere else (it
// does not open with nothing shared), or a byte-range lock lies on it. Such a file is still read when its holder
// shares reading.
bool CfgFileHeld(const WCHAR* path);
// Replaces the file with the tree: written to a temporary file beside it, then renamed over it. A damaged
// file is first copied aside (CfgKeepAside, once for the same bytes), and the user is to be told once it is
// replaced (NoteSettingsDamage). A held tree is never written: FALSE. Nor is a file that another program
// (one that does not take the file's lock) replaced since CfgOpen read it: FALSE with changed set, the file
// as that program left it; the caller reads it again and makes its change there.
BOOL CfgSave(CfgTree* tree);
// How often a change is made again on a file another program keeps replacing before it is given up.
constexpr int kCfgSaveAttempts = 5;
void CfgFree(CfgTree* tree);

CfgObject* CfgFindChild(CfgObject* parent, const WCHAR* name);
CfgObject* CfgFindChildUtf8(CfgObject* parent, const char* name);
// Appends a child; null for a name that cannot be stored (not UTF-8 convertible, too long, or holding ">"
// or ",type", which would end or split its header when read back).
CfgObject* CfgAddChild(CfgObject* parent, const WCHAR* name, const char* type, const void* data, int length);
BOOL CfgRemoveChild(CfgObject* parent, const WCHAR* name);
BOOL CfgRemoveChildUtf8(CfgObject* parent, const char* name);
// Writes the names of the first max children into slots of slotChars wide characters; returns how many.
int CfgListChildNames(const CfgObject* parent, WCHAR* names, int slotChars, int max);

bool CfgNameAllowed(const std::string& utf8Name);
bool CfgNameToUtf8(const WCHAR* name, std::string* out);

// Keeps a damaged file as "<path>.damaged-<local time>[-n]" (moved, or copied when move is false; a copy
// already kept with the same bytes serves instead of a new one); the name it was given goes to aside
// (MAX_PATH + 40 characters) when not null.
BOOL CfgKeepAside(const WCHAR* path, bool move, WCHAR* aside = nullptr);
constexpr int kCfgAsideChars = MAX_PATH + 40;

// The records of each kind in a settings tree.
CfgRecovered CfgCountRecords(const CfgObject* root);

// The byte form of a tree, and the reader over bytes. damaged is set when the bytes do not read as the writer
// writes them, or read as a settings file no store leaves (a root other than "cfgobj", a shelf or "UIParam"
// under another name, no "version", a record twice, under a name no store finds it by, or of another length
// than its shelf's). The tree of a damaged file is the settings file made again from every record that reads
// whole (header, exactly its data, footer; line ends LF or CRLF), under its own shelf, told by the shelf's
// header where it reads and the record's length fits, else by the record's length (records whose shelf cannot
// be told are left out); a record of a name already kept with another body is kept under "name~k", one of
// the same name and body once. Null when no record reads whole.
std::string CfgSerialize(const CfgObject& root);
std::unique_ptr<CfgObject> CfgParse(const BYTE* bytes, size_t size, bool* damaged);
std::unique_ptr<CfgObject> CfgSkeleton();
