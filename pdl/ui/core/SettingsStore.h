// The three named-record stores in the user settings file: quick-settings profiles, custom papers and
// watermarks. A store holds no state: every call opens the file, changes the tree and saves it, under the
// file's lock. Results are 1 for success and 0 for failure.
#pragma once
#include "DriverUiContext.h"

#include <vector>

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
    int SaveRecord(const WCHAR* name, const void* record, int size);
    int LoadRecord(const WCHAR* name, void* out, int size);
    // Called with the record read from the file before it is handed out.
    virtual void Loaded(void* out, const std::vector<BYTE>& record, int size);
    const char* container_;
};

// Quick settings: the context's settings kept as a ProfileRecord, and put back into a context.
class ProfileStore : public SettingsStore {
public:
    ProfileStore() : SettingsStore("savesetting") {}
    int Save(const WCHAR* name, const DriverUiContext* context);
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
    // Replaces the record of record.id by record (under its own name) with one save; 0, and the file as it
    // was, when no record has that id or the save fails.
    int Replace(const WatermarkRecord& record);

protected:
    void Loaded(void* out, const std::vector<BYTE>& record, int size) override;
};

int FindCustomPaperById(int id, CustomPaperRecord* record);
// Every stored custom paper, in the order of the store's list.
std::vector<CustomPaperRecord> LoadAllCustomPapers();
// The id of a new custom paper: 288 when none is stored, -1 when the store is full (16), else the smallest of
// 288..351 that no stored paper uses (-1 when there is none).
int NextCustomPaperId();
// Every stored watermark, in file order; an empty store is first seeded with the three built-in records.
std::vector<WatermarkRecord> LoadAllWatermarks();
// The lowest id in 1..32 that no stored watermark uses; 0 when all are taken.
int NextWatermarkId();
int AddWatermark(const WatermarkRecord& record);
int UpdateWatermark(const WatermarkRecord& record);
