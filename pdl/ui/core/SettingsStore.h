// The three named-record stores in the user settings file: quick-settings profiles, custom papers and
// watermarks. A store holds no state: every call opens the file, changes the tree and saves it, under the
// file's lock. Results are 1 for success and 0 for failure; a save that would drop a record the caller did
// not mean to replace answers kStoreNameTaken, one that finds the store full kStoreFull, and leaves the file
// as it was.
#pragma once
#include "DriverUiContext.h"

#include <vector>

constexpr int kStoreNameTaken = -1;   // another record has the name
constexpr int kStoreFull = -2;        // 16 records, or no id left

struct NameList {
    static constexpr int kSlots = 32;
    static constexpr int kSlotChars = 64;
    WCHAR names[kSlots][kSlotChars] = {};
    bool Contains(const WCHAR* name) const;
};

#pragma pack(push, 1)
struct ProfileRecord {
    PrivateDevmode priv;   // SecurePrintPassword cleared
    DEVMODEW pub;
    BYTE reserved[512];
};
#pragma pack(pop)
static_assert(sizeof(ProfileRecord) == 5784);

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual int Remove(const WCHAR* name);
    virtual int List(NameList* names, int max);
    virtual int Init();
    virtual int Count();
    virtual int MaxEntries();

    static constexpr int kMaxNameChars = 32;

protected:
    explicit SettingsStore(const char* container) : container_(container) {}
    // The record of size bytes stored under the name (replacing one of that name), and read back: 0 for a
    // record of another size.
    // With replace false a record of that name is left as it is: kStoreNameTaken.
    int SaveRecord(const WCHAR* name, const void* record, int size, bool replace = true);
    int LoadRecord(const WCHAR* name, void* out, int size);
    // Called with the record read from the file before it is handed out.
    virtual void Loaded(void* out, const std::vector<BYTE>& record, int size);
    const char* container_;
};

// Quick settings: the context's settings kept as a ProfileRecord, and put back into a context.
class ProfileStore : public SettingsStore {
public:
    ProfileStore() : SettingsStore("savesetting") {}
    // replace false: kStoreNameTaken when a profile of that name is stored.
    int Save(const WCHAR* name, const DriverUiContext* context, bool replace = true);
    int Load(const WCHAR* name, DriverUiContext* context);
    int SaveCurrent(const WCHAR* name, DriverUiContext* context);
    int Init() override;
    static ProfileRecord MakeRecord(const DriverUiContext* context);
};

class CustomPaperStore : public SettingsStore {
public:
    CustomPaperStore() : SettingsStore("cuspapersetting") {}
    int Save(const WCHAR* name, const CustomPaperRecord& record) { return SaveRecord(name, &record, sizeof record); }
    int Load(const WCHAR* name, CustomPaperRecord* record) { return LoadRecord(name, record, sizeof *record); }

protected:
    void Loaded(void* out, const std::vector<BYTE>& record, int size) override;
};

class WatermarkStore : public SettingsStore {
public:
    WatermarkStore() : SettingsStore("watermarksetting") {}
    int Save(const WCHAR* name, const WatermarkRecord& record) { return SaveRecord(name, &record, sizeof record); }
    int Load(const WCHAR* name, WatermarkRecord* record) { return LoadRecord(name, record, sizeof *record); }
    // Puts the records in ascending id order (equal ids keep their order) with one save of the file; 1 when
    // they are in order afterwards. On failure the file stays as it was.
    int SortById();
    // Replaces the record edited, the one of record.id stored under editedName (null: under record.name, or
    // else the only record of that id), by record under its own name, in its place, with one save. 0, and the
    // file as it was, when there is no such record (deleted meanwhile) or the save fails; kStoreNameTaken
    // when another record has record's name, unless replaceName lets that one give way.
    int Replace(const WatermarkRecord& record, const WCHAR* editedName = nullptr, bool replaceName = false);

protected:
    void Loaded(void* out, const std::vector<BYTE>& record, int size) override;
};

int FindCustomPaperById(int id, CustomPaperRecord* record);
// Every stored custom paper, in the order of the store's list.
std::vector<CustomPaperRecord> LoadAllCustomPapers();
// The id of a new custom paper: 288 when none is stored, -1 when the store is full (16), else the smallest of
// 288..351 that no stored paper uses (-1 when there is none).
int NextCustomPaperId();
// Stores the paper under its name with one save, its id given under the file's lock: a new paper takes the
// id NextCustomPaperId would give, a paper replaced (replace true) keeps the stored one's; the id goes to
// paper->paperId. kStoreNameTaken when replace is false and the name is stored, kStoreFull, 0 on failure.
int SaveCustomPaper(CustomPaperRecord* paper, bool replace);
// Every stored watermark, in file order; an empty store is first seeded with the three built-in records.
std::vector<WatermarkRecord> LoadAllWatermarks();
// The id a new watermark would take now: the one after the highest of 3..32 stored, and once 32 is taken the
// lowest free one of 3..32; 0 when all are taken. AddWatermark gives the id itself, when it saves.
int NextWatermarkId();
// Stores a new watermark with one save. Its id is given under the file's lock: record.id when that is one of
// 3..32 that no stored record uses, else as NextWatermarkId; it goes to givenId. A record of the same name is
// replaced only when replaceName is true (kStoreNameTaken otherwise); kStoreFull with 16 records.
int AddWatermark(const WatermarkRecord& record, int16_t* givenId = nullptr, bool replaceName = false);
// Deletes the watermark of that name when it has that id, with one save: 1 also when no record has the name
// (deleted meanwhile); kStoreNameTaken, and the file as it was, when the name is another record's now.
int RemoveWatermark(const WCHAR* name, int id);
// WatermarkStore::Replace.
int UpdateWatermark(const WatermarkRecord& record, const WCHAR* editedName = nullptr, bool replaceName = false);
