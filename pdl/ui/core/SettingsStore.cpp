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
    // The save found the file replaced by another program since it was read.
    bool Changed() const { return tree_ && tree_->changed; }

private:
    WCHAR path_[MAX_PATH] = {};
    std::unique_ptr<CfgFileLock> lock_;
    CfgTree* tree_ = nullptr;
    CfgObject* container_ = nullptr;
};

// A change of one container: change(container) changes the tree read and answers the call's result (1 or
// more to save it, 0 or less to leave the file as it was). When another program replaced the file since it
// was read, the save gives way and the change is made again on the file that program left, so that no record
// another program wrote is dropped by a change made on an older copy.
template <typename Change>
int ChangeStore(const char* container, Change change)
{
    for (int attempt = 0; attempt < kCfgSaveAttempts; ++attempt) {
        StoreCall call(container);
        if (!call.Container())
            return 0;
        const int result = change(call.Container());
        if (result <= 0)
            return result;
        if (call.Save())
            return result;
        if (!call.Changed())
            return 0;
    }
    return 0;
}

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

int SettingsStore::SaveRecord(const WCHAR* name, const void* record, int size, bool replace)
{
    WCHAR stored[kMaxNameChars];
    if (!record || size <= 0 || !StoredName(name, stored))
        return 0;
    return ChangeStore(container_, [&](CfgObject* container) {
        if (CfgFindChild(container, stored) && !replace)
            return kStoreNameTaken;
        CfgRemoveChild(container, stored);
        return CfgAddChild(container, stored, "binary", record, size) ? 1 : 0;
    });
}

int SettingsStore::Remove(const WCHAR* name)
{
    WCHAR stored[kMaxNameChars];
    if (!name || lstrlenW(name) > kMaxNameChars)
        return 0;
    lstrcpynW(stored, name, kMaxNameChars);
    return ChangeStore(container_, [&](CfgObject* container) { return CfgRemoveChild(container, stored) ? 1 : 0; });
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

int ProfileStore::Save(const WCHAR* name, const DriverUiContext* ctx, bool replace)
{
    if (!ctx || !ctx->privatePart || !ctx->publicPart)
        return 0;
    ProfileRecord record = MakeRecord(ctx);
    return SaveRecord(name, &record, sizeof record, replace);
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
    const ProfileRecord record = MakeRecord(context);
    return ChangeStore("cursetting", [&](CfgObject* current) {
        if (!current->children.empty())
            current->children.pop_back();
        return CfgAddChild(current, stored, "binary", &record, sizeof record) ? 1 : 0;
    });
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

// The paper id of a stored custom paper record; -1 for a record of another size.
int StoredPaperId(const CfgObject& child)
{
    if (child.dataLength != static_cast<int32_t>(sizeof(CustomPaperRecord)) ||
        child.data.size() < sizeof(CustomPaperRecord))
        return -1;
    uint16_t id;
    memcpy(&id, child.data.data() + offsetof(CustomPaperRecord, paperId), sizeof id);
    return id;
}

constexpr int kFirstPaperId = 288;
constexpr int kPaperIds = 64;

// The id a new custom paper takes among the papers stored: the smallest of 288..351 that none uses; -1 when
// the store is full or every id is taken.
int FreePaperId(const std::vector<int>& used)
{
    if (static_cast<int>(used.size()) >= kMaxEntries)
        return -1;
    for (int id = kFirstPaperId; id < kFirstPaperId + kPaperIds; ++id)
        if (std::find(used.begin(), used.end(), id) == used.end())
            return id;
    return -1;
}

// The ids 0..2 are the built-in watermarks'; the user's own take 3..32, the ids a DEVMODE keeps.
constexpr int kFirstOwnWatermarkId = 3;
constexpr int kLastWatermarkId = 32;

// The id a new watermark takes among the ids used: wanted when it is one of the user's ids and free; else
// the id after the highest given so far, and only once 32 is given the lowest free one, so that an id comes
// back as late as the ids a DEVMODE keeps allow. -1 when all are taken.
int FreeWatermarkId(const std::vector<int>& used, int wanted)
{
    auto isUsed = [&](int id) { return std::find(used.begin(), used.end(), id) != used.end(); };
    if (wanted >= kFirstOwnWatermarkId && wanted <= kLastWatermarkId && !isUsed(wanted))
        return wanted;
    int highest = kFirstOwnWatermarkId - 1;
    for (int id : used)
        if (id <= kLastWatermarkId)
            highest = std::max(highest, id);
    if (highest < kLastWatermarkId)
        return highest + 1;
    for (int id = kFirstOwnWatermarkId; id <= kLastWatermarkId; ++id)
        if (!isUsed(id))
            return id;
    return -1;
}

// The ids of the records of a container, leaving out the record named except (the one a save replaces).
template <typename IdOf>
std::vector<int> UsedIds(const CfgObject* container, const std::string& except, IdOf idOf)
{
    std::vector<int> used;
    for (const auto& child : container->children)
        if (child->name != except)
            used.push_back(idOf(*child));
    return used;
}

std::string Utf8Name(const WCHAR* stored)
{
    std::string utf8;
    CfgNameToUtf8(stored, &utf8);
    return utf8;
}

}  // namespace

int NextCustomPaperId()
{
    auto lock = LockSettingsFile();
    std::vector<int> used;
    for (const CustomPaperRecord& paper : LoadAllCustomPapers())
        used.push_back(paper.paperId);
    return FreePaperId(used);
}

int SaveCustomPaper(CustomPaperRecord* paper, bool replace)
{
    WCHAR stored[SettingsStore::kMaxNameChars];
    if (!paper || !StoredName(paper->name, stored))
        return 0;
    const std::string name = Utf8Name(stored);
    return ChangeStore("cuspapersetting", [&](CfgObject* container) {
        const CfgObject* old = CfgFindChild(container, stored);
        if (old && !replace)
            return kStoreNameTaken;
        // A paper replaced keeps its id: documents and quick settings name it by that id.
        const int id = old && StoredPaperId(*old) >= 0 ? StoredPaperId(*old)
                                                       : FreePaperId(UsedIds(container, name, StoredPaperId));
        if (id < 0)
            return kStoreFull;
        paper->paperId = static_cast<uint16_t>(id);
        CfgRemoveChild(container, stored);
        return CfgAddChild(container, stored, "binary", paper, sizeof *paper) ? 1 : 0;
    });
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
    std::vector<int> used;
    for (const WatermarkRecord& record : LoadAllWatermarks())
        used.push_back(record.id);
    const int id = FreeWatermarkId(used, 0);
    return id < 0 ? 0 : id;
}

int AddWatermark(const WatermarkRecord& record, int16_t* givenId, bool replaceName)
{
    WCHAR stored[SettingsStore::kMaxNameChars];
    if (!StoredName(record.name, stored))
        return 0;
    const std::string name = Utf8Name(stored);
    return ChangeStore("watermarksetting", [&](CfgObject* container) {
        const bool taken = CfgFindChild(container, stored) != nullptr;
        if (taken && !replaceName)
            return kStoreNameTaken;
        const std::vector<int> used = UsedIds(container, name, StoredWatermarkId);
        if (static_cast<int>(used.size()) >= kMaxEntries)
            return kStoreFull;
        const int id = FreeWatermarkId(used, record.id);
        if (id < 0)
            return kStoreFull;
        WatermarkRecord given = record;
        given.id = static_cast<int16_t>(id);
        if (givenId)
            *givenId = given.id;
        CfgRemoveChild(container, stored);
        return CfgAddChild(container, stored, "binary", &given, sizeof given) ? 1 : 0;
    });
}

int RemoveWatermark(const WCHAR* name, int id)
{
    WCHAR stored[SettingsStore::kMaxNameChars];
    if (!name || lstrlenW(name) > SettingsStore::kMaxNameChars)
        return 0;
    lstrcpynW(stored, name, SettingsStore::kMaxNameChars);
    int found = 0;   // the answer when nothing is saved
    const int saved = ChangeStore("watermarksetting", [&](CfgObject* container) {
        const CfgObject* record = CfgFindChild(container, stored);
        found = !record ? 1 : StoredWatermarkId(*record) != id ? kStoreNameTaken : 0;
        if (found != 0)
            return 0;
        return CfgRemoveChild(container, stored) ? 1 : 0;
    });
    return saved == 1 ? 1 : found;
}

int UpdateWatermark(const WatermarkRecord& record, const WCHAR* editedName, bool replaceName)
{
    return WatermarkStore().Replace(record, editedName, replaceName);
}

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

int WatermarkStore::Replace(const WatermarkRecord& record, const WCHAR* editedName, bool replaceName)
{
    WCHAR stored[kMaxNameChars], edited[kMaxNameChars];
    if (!StoredName(record.name, stored) || !StoredName(editedName ? editedName : record.name, edited))
        return 0;
    const std::string editedUtf8 = Utf8Name(edited);
    return ChangeStore(container_, [&](CfgObject* container) {
        auto& children = container->children;
        auto hasId = [&](const std::unique_ptr<CfgObject>& child) { return StoredWatermarkId(*child) == record.id; };
        // The record edited is the one of its id under the name it had; without that name, the one record
        // of the id. Ids given by older versions may be shared: then the name tells which one is meant.
        auto old = std::find_if(children.begin(), children.end(), [&](const std::unique_ptr<CfgObject>& child) {
            return hasId(child) && child->name == editedUtf8;
        });
        if (old == children.end() && !editedName && std::count_if(children.begin(), children.end(), hasId) == 1)
            old = std::find_if(children.begin(), children.end(), hasId);
        if (old == children.end())
            return 0;
        size_t at = static_cast<size_t>(old - children.begin());
        // Another record of the new name is not replaced unless the user said so: the edit changes only its
        // own record.
        const CfgObject* sameName = CfgFindChild(container, stored);
        if (sameName && sameName != children[at].get()) {
            if (!replaceName)
                return kStoreNameTaken;
            const size_t other = static_cast<size_t>(
                std::find_if(children.begin(), children.end(),
                             [&](const std::unique_ptr<CfgObject>& child) { return child.get() == sameName; }) -
                children.begin());
            CfgRemoveChild(container, stored);
            if (other < at)
                --at;
        }
        // Built the way CfgAddChild builds a child, then put in the old one's place.
        if (!CfgAddChild(container, stored, "binary", &record, sizeof record))
            return 0;
        children[at] = std::move(children.back());
        children.pop_back();
        return 1;
    });
}
