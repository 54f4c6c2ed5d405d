#include "SettingsStore.h"

#include "CfgFile.h"
#include "PaperSize.h"
#include "Pcl6Support.h"
#include "UserSettingsFile.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

static_assert(sizeof(ProfileRecord) == kCfgProfileRecordBytes && sizeof(CustomPaperRecord) == kCfgCustomPaperRecordBytes &&
              sizeof(WatermarkRecord) == kCfgWatermarkRecordBytes, "the settings file's reader places records by length");

namespace {

constexpr int kMaxEntries = 16;

// The name as it is stored: at most 31 characters; false for a name that is too long or cannot be stored.
bool StoredName(const WCHAR* name, WCHAR (&out)[SettingsStore::kMaxNameChars])
{
    if (!name || lstrlenW(name) > SettingsStore::kMaxNameChars)
        return false;
    lstrcpynW(out, name, SettingsStore::kMaxNameChars);
    std::string utf8;
    return CfgNameToUtf8(out, &utf8) && CfgNameAllowed(utf8);
}

// One store call: the file locked, opened and its container found.
class StoreCall {
public:
    explicit StoreCall(const char* container)
    {
        if (!GetSettingsFilePath(path_))
            return;
        lock_ = std::make_unique<CfgFileLock>(path_);
        if (!lock_->Held() || !(tree_ = CfgOpen(path_)) || !tree_->root)
            return;
        if (CfgObject* params = CfgFindChildUtf8(tree_->root.get(), "UIParam"))
            container_ = CfgFindChildUtf8(params, container);
    }
    ~StoreCall() { CfgFree(tree_); }
    CfgObject* Container() const { return container_; }
    BOOL Save() { return CfgSave(tree_); }

private:
    WCHAR path_[MAX_PATH] = {};
    std::unique_ptr<CfgFileLock> lock_;
    CfgTree* tree_ = nullptr;
    CfgObject* container_ = nullptr;
};

// Every record of the store, in the order of its list (the first 32).
template <typename Record, typename Store>
std::vector<Record> LoadAllRecords(Store& store)
{
    NameList names;
    const int count = store.List(&names, NameList::kSlots);
    std::vector<Record> records;
    for (int i = 0; i < count; ++i) {
        Record record;
        if (store.Load(names.names[i], &record))
            records.push_back(record);
    }
    return records;
}

// The public settings of a stored profile, each brought back to a value the pages and the driver know.
void RepairLoadedSettings(DEVMODEW* dm)
{
    if (!IsCustomPaperCode(dm->dmPaperSize) && !SetStandardPaper(dm, dm->dmPaperSize))
        SetStandardPaper(dm, IsMetricCountry() ? DMPAPER_A4 : DMPAPER_LETTER);
    if (!KnownOrientation(dm->dmOrientation))
        dm->dmOrientation = DMORIENT_PORTRAIT;
    if (!KnownCopies(dm->dmCopies))
        dm->dmCopies = 1;
    if (!KnownCollate(dm->dmCollate))
        dm->dmCollate = 0;
    if (!KnownDuplex(dm->dmDuplex))
        dm->dmDuplex = 1;
    if (!KnownPrintQuality(dm->dmPrintQuality))
        dm->dmPrintQuality = 600;
    if (!KnownSource(dm->dmDefaultSource))
        dm->dmDefaultSource = DMBIN_AUTO;
    if (!KnownScale(dm->dmScale))
        dm->dmScale = 100;
}

}  // namespace

bool NameList::Contains(const WCHAR* name) const
{
    for (const auto& slot : names)
        if (lstrcmpW(slot, name) == 0)
            return true;
    return false;
}

int SettingsStore::SaveRecord(const WCHAR* name, const void* record, int size)
{
    WCHAR stored[kMaxNameChars];
    if (!record || size <= 0 || !StoredName(name, stored))
        return 0;
    StoreCall call(container_);
    CfgObject* container = call.Container();
    if (!container)
        return 0;
    CfgRemoveChild(container, stored);
    if (!CfgAddChild(container, stored, "binary", record, size))
        return 0;
    return call.Save() ? 1 : 0;
}

int SettingsStore::Remove(const WCHAR* name)
{
    WCHAR stored[kMaxNameChars];
    if (!name || lstrlenW(name) > kMaxNameChars)
        return 0;
    lstrcpynW(stored, name, kMaxNameChars);
    StoreCall call(container_);
    if (!call.Container() || !CfgRemoveChild(call.Container(), stored))
        return 0;
    return call.Save() ? 1 : 0;
}

int SettingsStore::LoadRecord(const WCHAR* name, void* out, int size)
{
    WCHAR stored[kMaxNameChars];
    if (!out || size <= 0 || !name || lstrlenW(name) > kMaxNameChars)
        return 0;
    lstrcpynW(stored, name, kMaxNameChars);
    StoreCall call(container_);
    CfgObject* record = CfgFindChild(call.Container(), stored);
    if (!record || record->dataLength != size)
        return 0;
    Loaded(out, record->data, size);
    return 1;
}

void SettingsStore::Loaded(void* out, const std::vector<BYTE>& record, int size)
{
    memcpy(out, record.data(), size);
}

int SettingsStore::List(NameList* names, int max)
{
    StoreCall call(container_);
    CfgObject* container = call.Container();
    if (!container)
        return 0;
    if (!names)
        return container->ChildCount();
    if (max > NameList::kSlots)
        max = NameList::kSlots;
    return CfgListChildNames(container, &names->names[0][0], NameList::kSlotChars, max);
}

int SettingsStore::Init() { return EnsureSettingsFile(true); }

int SettingsStore::Count() { return List(nullptr, 0); }

int SettingsStore::MaxEntries() { return kMaxEntries; }

ProfileRecord ProfileStore::MakeRecord(const DriverUiContext* context)
{
    ProfileRecord record = {};
    record.priv = *context->privatePart;
    memset(record.priv.SecurePrintPassword, 0, sizeof record.priv.SecurePrintPassword);
    record.pub = *context->publicPart;
    return record;
}

int ProfileStore::Save(const WCHAR* name, const DriverUiContext* ctx)
{
    if (!ctx || !ctx->privatePart || !ctx->publicPart)
        return 0;
    ProfileRecord record = MakeRecord(ctx);
    return SaveRecord(name, &record, sizeof record);
}

int ProfileStore::Load(const WCHAR* name, DriverUiContext* ctx)
{
    if (!ctx || !ctx->privatePart || !ctx->publicPart)
        return 0;
    ProfileRecord record;
    if (!LoadRecord(name, &record, sizeof record))
        return 0;
    // The file is outside input: the context keeps its own header (a stored dmSize or dmDriverExtra would
    // send later copies past the record), and the settings are repaired before any page indexes with them.
    const DEVMODEW& own = *ctx->publicPart;
    memcpy(record.pub.dmDeviceName, own.dmDeviceName, sizeof own.dmDeviceName);
    record.pub.dmSpecVersion = own.dmSpecVersion;
    record.pub.dmDriverVersion = own.dmDriverVersion;
    record.pub.dmSize = own.dmSize;
    record.pub.dmDriverExtra = own.dmDriverExtra;
    record.pub.dmFields = own.dmFields;
    record.pub.dmFormName[CCHFORMNAME - 1] = 0;
    RepairLoadedSettings(&record.pub);
    ValidatePrivateDevmode(&record.priv);
    // The secure print choice and PIN belong to the job being set up, not to the profile.
    memcpy(record.priv.SecurePrintPassword, ctx->privatePart->SecurePrintPassword, sizeof record.priv.SecurePrintPassword);
    record.priv.SecurePrintOn = ctx->privatePart->SecurePrintOn;
    *ctx->privatePart = record.priv;
    *ctx->publicPart = record.pub;
    return 1;
}

int ProfileStore::SaveCurrent(const WCHAR* name, DriverUiContext* context)
{
    WCHAR stored[kMaxNameChars];
    if (!context || !context->privatePart || !context->publicPart || !StoredName(name, stored))
        return 0;
    StoreCall call("cursetting");
    CfgObject* current = call.Container();
    if (!current)
        return 0;
    if (!current->children.empty())
        current->children.pop_back();
    ProfileRecord record = MakeRecord(context);
    if (!CfgAddChild(current, stored, "binary", &record, sizeof record))
        return 0;
    return call.Save() ? 1 : 0;
}

int ProfileStore::Init() { return EnsureSettingsFile(false); }

void CustomPaperStore::Loaded(void* out, const std::vector<BYTE>& record, int size)
{
    SettingsStore::Loaded(out, record, size);
    TerminateCustomPaperName(static_cast<CustomPaperRecord*>(out));
}

void WatermarkStore::Loaded(void* out, const std::vector<BYTE>& record, int size)
{
    SettingsStore::Loaded(out, record, size);
    if (size == sizeof(WatermarkRecord))
        TerminateWatermarkStrings(static_cast<WatermarkRecord*>(out));
}

int FindCustomPaperById(int id, CustomPaperRecord* record)
{
    if (!record)
        return 0;
    auto lock = LockSettingsFile();
    CustomPaperStore store;
    NameList names;
    int count = store.List(&names, NameList::kSlots);
    for (int i = 0; i < count; ++i)
        if (store.Load(names.names[i], record) && record->paperId == id)
            return 1;
    return 0;
}

std::vector<CustomPaperRecord> LoadAllCustomPapers()
{
    auto lock = LockSettingsFile();
    CustomPaperStore store;
    return LoadAllRecords<CustomPaperRecord>(store);
}

int NextCustomPaperId()
{
    auto lock = LockSettingsFile();
    const std::vector<CustomPaperRecord> papers = LoadAllCustomPapers();
    if (papers.empty())
        return 288;
    if (static_cast<int>(papers.size()) >= kMaxEntries)
        return -1;
    for (int id = 288; id < 288 + 64; ++id) {
        bool used = false;
        for (const CustomPaperRecord& paper : papers)
            used = used || paper.paperId == id;
        if (!used)
            return id;
    }
    return -1;
}

std::vector<WatermarkRecord> LoadAllWatermarks()
{
    auto lock = LockSettingsFile();
    WatermarkStore store;
    store.Init();
    if (store.Count() == 0)
        for (int i = 0; i < 3; ++i) {
            const WatermarkRecord seed = BuiltinWatermark(i);
            store.Save(seed.name, seed);
        }
    return LoadAllRecords<WatermarkRecord>(store);
}

int NextWatermarkId()
{
    auto lock = LockSettingsFile();
    bool used[33] = {};
    for (const WatermarkRecord& record : LoadAllWatermarks())
        if (record.id >= 0 && record.id <= 32)
            used[record.id] = true;
    for (int id = 1; id <= 32; ++id)
        if (!used[id])
            return id;
    return 0;
}

int AddWatermark(const WatermarkRecord& record)
{
    return WatermarkStore().Save(record.name, record);
}

int UpdateWatermark(const WatermarkRecord& record)
{
    return WatermarkStore().Replace(record);
}

namespace {

// The id of a stored watermark record; records of another size sort after every watermark.
int StoredWatermarkId(const CfgObject& child)
{
    if (child.dataLength != static_cast<int32_t>(sizeof(WatermarkRecord)) ||
        child.data.size() < sizeof(WatermarkRecord))
        return 0x10000;
    int16_t id;
    memcpy(&id, child.data.data() + offsetof(WatermarkRecord, id), sizeof id);
    return id;
}

}  // namespace

int WatermarkStore::SortById()
{
    auto lock = LockSettingsFile();
    StoreCall call(container_);
    CfgObject* container = call.Container();
    if (!container)
        return 0;
    auto& children = container->children;
    auto byId = [](const std::unique_ptr<CfgObject>& a, const std::unique_ptr<CfgObject>& b) {
        return StoredWatermarkId(*a) < StoredWatermarkId(*b);
    };
    if (std::is_sorted(children.begin(), children.end(), byId))
        return 1;
    std::stable_sort(children.begin(), children.end(), byId);
    return call.Save() ? 1 : 0;
}

int WatermarkStore::Replace(const WatermarkRecord& record)
{
    WCHAR stored[kMaxNameChars];
    if (!StoredName(record.name, stored))
        return 0;
    auto lock = LockSettingsFile();
    StoreCall call(container_);
    CfgObject* container = call.Container();
    if (!container)
        return 0;
    auto& children = container->children;
    const auto old = std::find_if(children.begin(), children.end(),
                                  [&](const std::unique_ptr<CfgObject>& child) { return StoredWatermarkId(*child) == record.id; });
    if (old == children.end())
        return 0;
    children.erase(old);
    // A record of the new name (another id) gives way, as a save under that name always did.
    CfgRemoveChild(container, stored);
    if (!CfgAddChild(container, stored, "binary", &record, sizeof record))
        return 0;
    return call.Save() ? 1 : 0;
}
