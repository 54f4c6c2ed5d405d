// The user settings file and the stores on the real file in the user's application-data folder, checked
// against an independent Python reader; and the font substitution file.
#include "ContextTestSupport.h"
#include "Pcl6TestSupport.h"

#include "CfgFile.h"
#include "FontSubstitutionFile.h"
#include "PaperSize.h"
#include "SettingsStore.h"
#include "UserSettingsFile.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

using namespace pcl6test;

namespace {

// Closes a handle the test holds when the case ends, however it ends.
struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};

std::vector<std::u16string> Names(SettingsStore& store)
{
    NameList list;
    int count = store.List(&list, 32);
    std::vector<std::u16string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(qo::U16(list.names[i]));
    return names;
}

WatermarkRecord Watermark(int16_t id, const WCHAR* name, const WCHAR* text)
{
    WatermarkRecord record = BuiltinWatermarks()[1];
    record.id = id;
    lstrcpynW(record.name, name, 33);
    lstrcpynW(record.text, text, 65);
    return record;
}

// Runs a helper writer and waits for it; returns its exit code.
// The writer process, or nullptr. Now and then, on a busy machine, starting a process under Wine fails (once
// in a run of the kill test below): a start that failed is tried again, since the tests are about the writes.
HANDLE StartWriter(const std::u16string& arguments)
{
    std::u16string command = u"\"" + HelperProgram("pcl6_settings_writer") + u"\" " + arguments;
    for (int attempt = 0; attempt < 3; ++attempt) {
        STARTUPINFOW startup = {sizeof startup};
        PROCESS_INFORMATION process = {};
        if (CreateProcessW(nullptr, qo::W(command), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &process)) {
            CloseHandle(process.hThread);
            return process.hProcess;
        }
        fprintf(stderr, "starting the writer failed (error %lu)\n", static_cast<unsigned long>(GetLastError()));
        Sleep(500);
    }
    return nullptr;
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = SettingsPath();
        RemoveSettingsFiles(u"sprucesettings.dat*");
    }
    std::u16string path;
};

TEST_F(SettingsFile, MissingFileIsCreatedAsTheSkeleton)
{
    CfgTree* tree = CfgOpen(qo::W(path));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->root->name, "cfgobj");
    ASSERT_EQ(tree->root->ChildCount(), 1);
    EXPECT_EQ(tree->root->children[0]->name, "version");
    CfgFree(tree);
    EXPECT_EQ(ReadBytes(qo::W(path)), std::string("<object:cfgobj,type:null,len:0,childobjs:1>\n"
                                                  "<object:version,type:string,len:6,childobjs:0>1.001") +
                                          std::string(1, '\0') + "<endobj>\n<endobj>\n");
}

TEST_F(SettingsFile, StoresKeepOneRecordPerNameAndLimitNames)
{
    ProfileStore profiles;
    CustomPaperStore papers;
    WatermarkStore marks;
    EXPECT_EQ(profiles.Count(), 0) << "no containers before Init";
    ASSERT_EQ(profiles.Init(), 1);
    ASSERT_EQ(papers.Init(), 1);
    for (SettingsStore* store : std::initializer_list<SettingsStore*>{&profiles, &papers, &marks}) {
        EXPECT_EQ(store->Count(), 0);
        EXPECT_EQ(store->MaxEntries(), 16);
    }

    auto ctx = NewContext();
    ctx->publicPart->dmCopies = 2;
    ASSERT_EQ(profiles.Save(L"Draft", ctx.get()), 1);
    ctx->publicPart->dmCopies = 3;
    ASSERT_EQ(profiles.Save(L"Draft", ctx.get()), 1);
    EXPECT_EQ(Names(profiles), std::vector<std::u16string>{u"Draft"});

    const std::u16string name33(33, u'a'), name32(32, u'b');
    const std::string before = ReadBytes(qo::W(path));
    EXPECT_EQ(profiles.Save(qo::W(name33), ctx.get()), 0);
    EXPECT_EQ(ReadBytes(qo::W(path)), before) << "a refused name leaves the file alone";
    ASSERT_EQ(profiles.Save(qo::W(name32), ctx.get()), 1);
    EXPECT_EQ(Names(profiles).back(), std::u16string(31, u'b'));

    // Loading keeps the job's secure print choice and PIN.
    auto other = NewContext();
    other->privatePart->SecurePrintOn = 1;
    lstrcpyW(other->privatePart->SecurePrintPassword, L"1234");
    ASSERT_EQ(profiles.Load(L"Draft", other.get()), 1);
    EXPECT_EQ(other->publicPart->dmCopies, 3);
    EXPECT_EQ(other->privatePart->SecurePrintOn, 1);
    EXPECT_EQ(qo::U16(other->privatePart->SecurePrintPassword), u"1234");
    EXPECT_EQ(profiles.Load(L"Nothing", other.get()), 0);
    EXPECT_EQ(profiles.Remove(L"Draft"), 1);
    EXPECT_EQ(profiles.Remove(L"Draft"), 0);

    ASSERT_EQ(profiles.SaveCurrent(L"One", ctx.get()), 1);
    ASSERT_EQ(profiles.SaveCurrent(L"Two", ctx.get()), 1);
    CfgTree* tree = CfgOpen(qo::W(path));
    CfgObject* current = CfgFindChild(CfgFindChild(tree->root.get(), L"UIParam"), L"cursetting");
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(current->ChildCount(), 1);
    EXPECT_EQ(current->children[0]->name, "Two");
    CfgFree(tree);
}

TEST_F(SettingsFile, WatermarksSeedBuiltinsAndTakeTheIdAfterTheHighest)
{
    std::vector<WatermarkRecord> all = LoadAllWatermarks();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, 0);
    EXPECT_EQ(all[1].id, 1);
    EXPECT_EQ(qo::U16(all[2].name), u"Watermark");
    EXPECT_EQ(NextWatermarkId(), 3);
    ASSERT_EQ(AddWatermark(Watermark(3, L"Draft", L"DRAFT")), 1);
    ASSERT_EQ(WatermarkStore().Remove(L"Confidential"), 1);
    EXPECT_EQ(NextWatermarkId(), 4) << "a freed id is not the next one";

    WatermarkRecord renamed = Watermark(3, L"Draft copy", L"COPY");
    ASSERT_EQ(UpdateWatermark(renamed), 1);
    all = LoadAllWatermarks();
    std::vector<std::u16string> names;
    for (const WatermarkRecord& w : all)
        names.push_back(qo::U16(w.name));
    EXPECT_EQ(names, (std::vector<std::u16string>{qo::U16(BuiltinWatermarks()[0].name), u"Watermark", u"Draft copy"}));
    EXPECT_EQ(UpdateWatermark(Watermark(30, L"Nobody", L"")), 0);

    // All watermarks deleted: the built-ins come back.
    WatermarkStore store;
    for (const std::u16string& name : Names(store))
        store.Remove(qo::W(name));
    EXPECT_EQ(LoadAllWatermarks().size(), 3u);
}

// The watermark records of the file, checked by cfgfile.py: the three built-in ones, then these "ID|NAME|TEXT".
int CheckOwnWatermarks(const std::u16string& path, std::vector<std::string> own)
{
    std::vector<std::string> args = {"check-watermarks", UnixPath(qo::W(path)), "0|" + qo::Narrow(qo::U16(BuiltinWatermarks()[0].name)),
                                     "1|Confidential", "2|Watermark"};
    args.insert(args.end(), own.begin(), own.end());
    return RunPython("cfgfile.py", args);
}

// Two sheets whose dialogs opened before either stored: both showed the same id. The store gives each its
// own as it saves, an edit replaces the record it edits (its id under the name it had), and neither a new
// record nor an edit replaces another sheet's record of the same name or id.
TEST_F(SettingsFile, TwoSheetsAddingAndEditingWatermarksKeepEachOthers)
{
    LoadAllWatermarks();
    const int16_t shown = static_cast<int16_t>(NextWatermarkId());
    int16_t alpha = 0, beta = 0;
    ASSERT_EQ(AddWatermark(Watermark(shown, L"Alpha", L"Alpha"), &alpha), 1);
    ASSERT_EQ(AddWatermark(Watermark(shown, L"Beta", L"Beta"), &beta), 1);
    EXPECT_EQ(alpha, 3);
    EXPECT_EQ(beta, 4);
    ASSERT_EQ(UpdateWatermark(Watermark(beta, L"Beta two", L"Beta two"), L"Beta"), 1);
    EXPECT_EQ(CheckOwnWatermarks(path, {"3|Alpha|Alpha", "4|Beta two|Beta two"}), 0);

    // A file an older version left with two records of one id: the name tells which one an edit means, and
    // without it (another record of the id) nothing is replaced.
    ASSERT_EQ(WatermarkStore().Save(L"Gamma", Watermark(4, L"Gamma", L"Gamma")), 1);
    ASSERT_EQ(UpdateWatermark(Watermark(4, L"Gamma two", L"Gamma two"), L"Gamma"), 1);
    const std::string before = ReadBytes(qo::W(path));
    EXPECT_EQ(UpdateWatermark(Watermark(4, L"Delta", L"Delta")), 0);
    // Neither a new record nor an edit renamed takes another record's name; an edit of a record deleted
    // meanwhile replaces nothing.
    EXPECT_EQ(AddWatermark(Watermark(0, L"Alpha", L"A")), kStoreNameTaken);
    EXPECT_EQ(UpdateWatermark(Watermark(4, L"Alpha", L"A"), L"Beta two"), kStoreNameTaken);
    EXPECT_EQ(UpdateWatermark(Watermark(3, L"Alpha", L"A"), L"Deleted"), 0);
    EXPECT_EQ(ReadBytes(qo::W(path)), before);
    EXPECT_EQ(CheckOwnWatermarks(path, {"3|Alpha|Alpha", "4|Beta two|Beta two", "4|Gamma two|Gamma two"}), 0);
    // The user agreed to replace the record of that name (the bitmap dialog asks): it is replaced.
    int16_t again = 0;
    ASSERT_EQ(AddWatermark(Watermark(0, L"Alpha", L"A2"), &again, true), 1);
    EXPECT_EQ(again, 5) << "a new record under the name, with an id of its own";
    // So is the record of the name an edit renames to, and the edited one keeps its place.
    ASSERT_EQ(UpdateWatermark(Watermark(4, L"Alpha", L"B3"), L"Beta two", true), 1);
    EXPECT_EQ(CheckOwnWatermarks(path, {"4|Alpha|B3", "4|Gamma two|Gamma two"}), 0);
}

// A new watermark takes the id after the highest one stored; a freed one comes back only once 32 is taken,
// the highest a DEVMODE keeps; a store of 16 records takes no more.
TEST_F(SettingsFile, WatermarkIdsComeBackOnlyAfterTheLast)
{
    LoadAllWatermarks();
    int16_t id = 0;
    for (const WCHAR* name : {L"A", L"B", L"C"})
        ASSERT_EQ(AddWatermark(Watermark(0, name, name), &id), 1);
    EXPECT_EQ(id, 5);
    ASSERT_EQ(WatermarkStore().Remove(L"B"), 1);
    EXPECT_EQ(NextWatermarkId(), 6);
    ASSERT_EQ(AddWatermark(Watermark(32, L"Last", L"Last"), &id), 1);
    EXPECT_EQ(id, 32);
    ASSERT_EQ(AddWatermark(Watermark(32, L"After", L"After"), &id), 1);
    EXPECT_EQ(id, 4) << "after 32 the lowest free id";
    for (int i = 0; i < 9; ++i) {
        WCHAR name[8];
        wsprintfW(name, L"M%d", i);
        ASSERT_EQ(AddWatermark(Watermark(0, name, name), &id), 1);
    }
    EXPECT_EQ(WatermarkStore().Count(), 16);
    EXPECT_EQ(AddWatermark(Watermark(0, L"Full", L"Full")), kStoreFull);
}

// Custom papers and quick settings made in two sheets at once: a paper's id is given as it is stored, and a
// record of the same name that the other sheet stored is replaced only when the caller says so.
TEST_F(SettingsFile, PapersAndQuickSettingsOfTwoSheetsKeepEachOther)
{
    ASSERT_EQ(CustomPaperStore().Init(), 1);
    CustomPaperRecord card = {1200, 2000, {}, 288, 0, 1, 1200.f, 2000.f};
    CustomPaperRecord label = {600, 900, {}, 288, 0, 1, 600.f, 900.f};
    lstrcpyW(card.name, L"Card");
    lstrcpyW(label.name, L"Label");
    ASSERT_EQ(SaveCustomPaper(&card, false), 1);
    ASSERT_EQ(SaveCustomPaper(&label, false), 1);
    EXPECT_EQ(card.paperId, 288);
    EXPECT_EQ(label.paperId, 289);
    CustomPaperRecord other = {2400, 2400, {}, 290, 0, 2, 2400.f, 2400.f};
    lstrcpyW(other.name, L"Card");
    const std::string before = ReadBytes(qo::W(path));
    EXPECT_EQ(SaveCustomPaper(&other, false), kStoreNameTaken);
    EXPECT_EQ(ReadBytes(qo::W(path)), before);
    ASSERT_EQ(SaveCustomPaper(&other, true), 1);
    const std::string file = UnixPath(qo::W(path));
    EXPECT_EQ(RunPython("cfgfile.py", {"check-paper", file, "Card", "288", "2", "2400", "2400"}), 0)
        << "a paper replaced keeps its id";
    EXPECT_EQ(RunPython("cfgfile.py", {"check-paper", file, "Label", "289", "1", "600", "900"}), 0);

    auto ctx = NewContext();
    ASSERT_EQ(ProfileStore().Save(L"Office", ctx.get(), false), 1);
    ctx->publicPart->dmCopies = 7;
    EXPECT_EQ(ProfileStore().Save(L"Office", ctx.get(), false), kStoreNameTaken);
    EXPECT_EQ(RunPython("cfgfile.py", {"check-profile", file, "Office", "copies=1"}), 0);
    ASSERT_EQ(ProfileStore().Save(L"Office", ctx.get(), true), 1);
    EXPECT_EQ(RunPython("cfgfile.py", {"check-profile", file, "Office", "copies=7"}), 0);
}

TEST_F(SettingsFile, CustomPaperIsFoundByIdAndSizesPapers)
{
    ASSERT_EQ(CustomPaperStore().Init(), 1);
    CustomPaperRecord paper = {};
    paper.width = 2400;
    paper.length = 3600;
    lstrcpyW(paper.name, L"Photo");
    paper.paperId = 290;
    ASSERT_EQ(CustomPaperStore().Save(L"Photo", paper), 1);
    CustomPaperRecord found = {};
    ASSERT_EQ(FindCustomPaperById(290, &found), 1);
    EXPECT_EQ(qo::U16(found.name), u"Photo");
    EXPECT_EQ(FindCustomPaperById(291, &found), 0);

    PrivateDevmode priv = {};
    PaperSizeBlock size = {};
    GetPaperSize(&priv, 290, &size);
    EXPECT_EQ(size.width, 2400);
    EXPECT_EQ(size.length, 3600);
    GetPaperSize(nullptr, 290, &size);
    EXPECT_EQ(size.width, 4960) << "without a private part the store is not asked";
}

// Fills the three stores with records a Python reader written from the format checks.
void StoreKnownRecords()
{
    ASSERT_EQ(ProfileStore().Init(), 1);
    ASSERT_EQ(WatermarkStore().Init(), 1);
    auto ctx = NewContext();
    ctx->publicPart->dmCopies = 3;
    ctx->privatePart->MultipleUp = 4;
    ctx->privatePart->SecurePrintOn = 1;
    lstrcpyW(ctx->privatePart->SecurePrintPassword, L"4321");
    ASSERT_EQ(ProfileStore().Save(L"Draft ü", ctx.get()), 1);
    ASSERT_EQ(ProfileStore().SaveCurrent(L"Draft ü", ctx.get()), 1);
    CustomPaperRecord paper = {2400, 3600, {}, 290, 0, 1, 2400.4f, 3599.6f};
    lstrcpyW(paper.name, L"Photo");
    ASSERT_EQ(CustomPaperStore().Save(L"Photo", paper), 1);
    WatermarkRecord mark = Watermark(5, L"Secret", L"Top <endobj>\n secret>");
    mark.angle = -45;
    mark.colour = 0xFF;
    ASSERT_EQ(AddWatermark(mark), 1);
}

TEST_F(SettingsFile, PythonReadsWhatTheStoresWriteAndTheStoresReadWhatPythonWrites)
{
    StoreKnownRecords();
    const std::string unixPath = UnixPath(qo::W(path));
    ASSERT_EQ(RunPython("cfgfile.py", {"check-stores", unixPath}), 0);
    ASSERT_EQ(RunPython("cfgfile.py", {"add-records", unixPath}), 0);

    auto ctx = NewContext();
    lstrcpyW(ctx->privatePart->SecurePrintPassword, L"1111");
    ASSERT_EQ(ProfileStore().Load(L"PyProfile", ctx.get()), 1);
    EXPECT_EQ(ctx->publicPart->dmCopies, 42);
    EXPECT_EQ(ctx->privatePart->MultipleUp, 16);
    EXPECT_EQ(qo::U16(ctx->privatePart->SecurePrintPassword), u"1111");
    EXPECT_EQ(ctx->privatePart->SecurePrintOn, 0);

    CustomPaperRecord paper = {};
    ASSERT_EQ(FindCustomPaperById(300, &paper), 1);
    EXPECT_EQ(qo::U16(paper.name), u"PyPaper");
    EXPECT_EQ(paper.width, 3000);
    EXPECT_FLOAT_EQ(paper.lengthDots, 3999.75f);
    ASSERT_EQ(CustomPaperStore().Load(L"Unterminated", &paper), 1);
    EXPECT_EQ(qo::U16(paper.name), std::u16string(24, u'N')) << "a name with no terminator is cut to 24";

    std::vector<WatermarkRecord> marks = LoadAllWatermarks();
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(qo::U16(marks[1].text), u"from <endobj>\n python >");
    EXPECT_EQ(marks[1].colour, 0xFF00u);
    EXPECT_EQ(qo::U16(marks[2].name), std::u16string(32, u'W'));
    EXPECT_EQ(qo::U16(marks[2].text), std::u16string(64, u'T'));
    // And the file the code writes after that still reads in Python.
    ASSERT_EQ(WatermarkStore().Remove(L"Wild"), 1);
    ASSERT_EQ(RunPython("cfgfile.py", {"check-stores", unixPath}), 0);
}

TEST_F(SettingsFile, HostileNamesAreRefusedBeforeTheFileIsTouched)
{
    StoreKnownRecords();
    const std::string before = ReadBytes(qo::W(path));
    auto ctx = NewContext();
    CustomPaperRecord paper = {};
    WatermarkRecord mark = Watermark(9, L"x>y", L"");
    for (const WCHAR* name : {L"a>b", L"Draft,type:null", L"n,type"}) {
        EXPECT_EQ(ProfileStore().Save(name, ctx.get()), 0);
        EXPECT_EQ(ProfileStore().SaveCurrent(name, ctx.get()), 0);
        EXPECT_EQ(CustomPaperStore().Save(name, paper), 0);
    }
    EXPECT_EQ(AddWatermark(mark), 0);
    EXPECT_EQ(ReadBytes(qo::W(path)), before);
    ASSERT_EQ(CustomPaperStore().Save(L"a<endobj", paper), 1);
    EXPECT_EQ(Names(*std::make_unique<CustomPaperStore>()), (std::vector<std::u16string>{u"Photo", u"a<endobj"}));
    EXPECT_EQ(RunPython("cfgfile.py", {"check-stores", UnixPath(qo::W(path))}), 0);
}

TEST_F(SettingsFile, DamagedFilesAreKeptAsideNotLost)
{
    // A file cut inside its third watermark: the first two survive the next save, the cut file is kept.
    StoreKnownRecords();
    ASSERT_EQ(AddWatermark(Watermark(6, L"Second", L"2")), 1);
    ASSERT_EQ(AddWatermark(Watermark(7, L"Third", L"3")), 1);
    std::string bytes = ReadBytes(qo::W(path));
    const size_t third = bytes.find("<object:Third,");
    ASSERT_NE(third, std::string::npos);
    const std::string cut = bytes.substr(0, third + 100);
    ASSERT_TRUE(WriteBytes(qo::W(path), cut));
    ASSERT_EQ(AddWatermark(Watermark(8, L"After", L"4")), 1);
    WatermarkStore store;
    EXPECT_EQ(Names(store), (std::vector<std::u16string>{u"Secret", u"Second", u"After"}));
    std::vector<std::u16string> aside = SettingsFiles(u"sprucesettings.dat.damaged-*");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(qo::W(aside[0])), cut);
    ASSERT_TRUE(DeleteFileW(qo::W(aside[0])));

    // A file with no version is moved aside and started anew.
    const std::string garbage = "not a settings file\n<object:x,type:null,len:0,childobjs:0>\n<endobj>\n";
    ASSERT_TRUE(WriteBytes(qo::W(path), garbage));
    ASSERT_EQ(WatermarkStore().Init(), 1);
    EXPECT_EQ(WatermarkStore().Count(), 0);
    aside = SettingsFiles(u"sprucesettings.dat.damaged-*");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(qo::W(aside[0])), garbage);
    EXPECT_TRUE(SettingsFiles(u"sprucesettings.dat.tmp").empty());
    SettingsDamageNotice notice;
    ASSERT_TRUE(TakeSettingsDamageNotice(&notice));
    EXPECT_EQ(qo::U16(notice.copy), aside[0]);
    EXPECT_EQ(notice.profiles + notice.customPapers + notice.watermarks, 0);
}

// Every record of a settings tree as "shelf/name" with its data.
std::vector<std::pair<std::string, std::string>> Records(const CfgObject* root)
{
    std::vector<std::pair<std::string, std::string>> records;
    CfgObject* params = root ? CfgFindChildUtf8(const_cast<CfgObject*>(root), "UIParam") : nullptr;
    if (!params)
        return records;
    for (const auto& shelf : params->children)
        for (const auto& record : shelf->children)
            records.emplace_back(shelf->name + "/" + record->name,
                                 std::string(reinterpret_cast<const char*>(record->data.data()), record->dataLength));
    return records;
}

TEST_F(SettingsFile, DamagedFileIsReadAgainKeptAsideAndToldOnce)
{
    SettingsDamageNotice notice;
    TakeSettingsDamageNotice(&notice);
    StoreKnownRecords();
    auto ctx = NewContext();
    for (const WCHAR* name : {L"Office", L"Poster"})
        ASSERT_EQ(ProfileStore().Save(name, ctx.get()), 1);
    CustomPaperRecord card = {1200, 2000, {}, 291, 0, 1, 1200.f, 2000.f};
    ASSERT_EQ(CustomPaperStore().Save(L"Card", card), 1);
    ASSERT_EQ(AddWatermark(Watermark(6, L"Second", L"2")), 1);
    const std::string good = ReadBytes(qo::W(path));
    bool damaged = true;
    const auto all = Records(CfgParse(reinterpret_cast<const BYTE*>(good.data()), good.size(), &damaged).get());
    ASSERT_FALSE(damaged);
    ASSERT_EQ(all.size(), 8u);

    auto headerAt = [&](const char* name) { return good.find(std::string("<object:") + name + ",type:binary"); };
    auto replaced = [&](size_t at, const std::string& with) { return std::string(good).replace(at, with.size(), with); };
    const size_t markCount = good.find("childobjs:", good.find("<object:watermarksetting")) + 10;
    auto wholeRecord = [&](const char* name, size_t length) {
        const size_t at = headerAt(name);
        return good.substr(at, good.find('>', good.find(",childobjs:", at)) + 1 + length + 9 - at);
    };
    const std::string office = wholeRecord("Office", 5784), cardRecord = wholeRecord("Card", 72);
    std::string twice = good, moved = good;
    twice.insert(headerAt("Office"), office);
    moved.erase(headerAt("Card"), cardRecord.size());
    moved += cardRecord;
    // A paper of its own after the end of an intact file's root.
    std::string extraRecord = cardRecord;
    extraRecord.replace(strlen("<object:"), 4, "Xtra");
    extraRecord[extraRecord.find('>') + 1] ^= 0x55;
    const std::string extraBody = extraRecord.substr(extraRecord.find('>') + 1, 72);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lost;
        std::vector<std::pair<std::string, std::string>> added = {};
    } cases[] = {
        {"cut inside a profile", good.substr(0, headerAt("Office") + 3000),
         {"savesetting/Office", "savesetting/Poster", "cursetting/Draft ü", "cuspapersetting/Photo",
          "cuspapersetting/Card", "watermarksetting/Secret", "watermarksetting/Second"}},
        {"flipped byte in a profile's header", replaced(headerAt("Office") + 1, "0"), {"savesetting/Office"}},
        {"lying len of a custom paper", replaced(good.find("len:72", headerAt("Photo")) + 4, "80"), {"cuspapersetting/Photo"}},
        {"lying childobjs of the watermarks", replaced(markCount, "9"), {}},
        {"random bytes over a footer and the next header",
         replaced(headerAt("Second") - 30, std::string("\x93\x01<endob\xff<obj\x01\x7f") + std::string(50, '\xa5')),
         {"watermarksetting/Secret", "watermarksetting/Second"}},
        {"a shelf's name damaged", replaced(good.find("<object:savesetting,") + 18, "X"), {}},
        {"a quick setting kept twice", twice, {}},
        {"a record after the root's end", moved, {}},
        {"an intact file and one record after it", good + extraRecord, {}, {{"cuspapersetting/Xtra", extraBody}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::u16string& file : SettingsFiles(u"sprucesettings.dat.damaged-*"))
            DeleteFileW(qo::W(file));
        ASSERT_TRUE(WriteBytes(qo::W(path), c.bytes));
        EXPECT_FALSE(TakeSettingsDamageNotice(&notice)) << "nothing told before the damage is found";

        // What the Basic page does first when the sheet opens.
        ASSERT_EQ(ProfileStore().Init(), 1);

        std::vector<std::pair<std::string, std::string>> expected;
        for (const auto& record : all) {
            bool lost = false;
            for (const std::string& name : c.lost)
                lost = lost || record.first == name;
            if (!lost)
                expected.push_back(record);
        }
        for (const auto& record : c.added)
            expected.insert(std::find_if(expected.begin(), expected.end(),
                                         [](const auto& r) { return r.first.rfind("watermarksetting/", 0) == 0; }),
                            record);
        CfgTree* tree = CfgOpen(qo::W(path));
        ASSERT_NE(tree, nullptr);
        EXPECT_FALSE(tree->damaged) << "the file written afterwards is whole";
        EXPECT_EQ(Records(tree->root.get()), expected) << "every recovered record, with its data, in its place";
        CfgFree(tree);

        const std::vector<std::u16string> aside = SettingsFiles(u"sprucesettings.dat.damaged-*");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(qo::W(aside[0])), c.bytes) << "the damaged file is kept as it was";

        ASSERT_TRUE(TakeSettingsDamageNotice(&notice));
        EXPECT_EQ(qo::U16(notice.copy), aside[0]);
        int counts[3] = {};
        const char* shelves[3] = {"savesetting/", "cuspapersetting/", "watermarksetting/"};
        for (const auto& record : expected)
            for (int k = 0; k < 3; ++k)
                counts[k] += record.first.rfind(shelves[k], 0) == 0;
        EXPECT_EQ(notice.profiles, counts[0]);
        EXPECT_EQ(notice.customPapers, counts[1]);
        EXPECT_EQ(notice.watermarks, counts[2]);
        EXPECT_FALSE(TakeSettingsDamageNotice(&notice)) << "told once";

        ASSERT_EQ(ProfileStore().Init(), 1);
        EXPECT_EQ(SettingsFiles(u"sprucesettings.dat.damaged-*").size(), 1u) << "the good file is not set aside";
        EXPECT_FALSE(TakeSettingsDamageNotice(&notice));
    }
}

TEST_F(SettingsFile, AFileThatCannotBeReadIsToldAndKeptAsideUnlessAnotherProgramHoldsIt)
{
    SettingsDamageNotice notice;
    TakeSettingsDamageNotice(&notice);
    StoreKnownRecords();
    const std::string before = ReadBytes(qo::W(path));
    CustomPaperRecord paper = {1200, 2000, {}, 291, 0, 1, 1200.f, 2000.f};

    // Held by another program as backup and sync tools and editors hold a file: told at the first store call,
    // read wherever its holder shares reading (and told so: shown, not saved), never written, moved or copied.
    struct Holder {
        const char* what;
        DWORD access, share;
        bool rangeLock, readable;
    } holders[] = {
        {"opened with no sharing", GENERIC_READ | GENERIC_WRITE, 0, false, false},
        {"read and written, sharing delete", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, false, false},
        {"read, sharing no write", GENERIC_READ, FILE_SHARE_READ, false, true},
        {"read and written, sharing all but delete", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
         false, true},
        {"read and written, sharing all (a sync tool)", GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false, true},
        // Wine lets a reader through another handle's byte-range lock (Windows refuses the read, and the file is
        // then told as not read).
        {"a byte-range lock", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
         true, true},
    };
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.what);
        HANDLE held = CreateFileW(qo::W(path), h.access, h.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        std::unique_ptr<void, HandleCloser> closeAtEnd(held);
        OVERLAPPED range = {};
        ASSERT_TRUE(!h.rangeLock || LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK, 0, 16, 0, &range));
        EXPECT_TRUE(SettingsFileHeld());
        EXPECT_EQ(ProfileStore().Init(), h.readable ? 1 : 0) << "an intact file needs no writing";
        EXPECT_EQ(Names(*std::make_unique<CustomPaperStore>()),
                  h.readable ? std::vector<std::u16string>{u"Photo"} : std::vector<std::u16string>{});
        EXPECT_EQ(CustomPaperStore().Save(L"Card", paper), 0);
        EXPECT_EQ(WatermarkStore().Remove(L"Secret"), 0);
        ASSERT_TRUE(TakeSettingsDamageNotice(&notice)) << "told at the first store call";
        EXPECT_EQ(notice.kind, h.readable ? SettingsNoticeKind::NotSaved : SettingsNoticeKind::InUse);
        EXPECT_EQ(qo::U16(notice.copy), path);
        EXPECT_EQ(CustomPaperStore().Count(), h.readable ? 1 : 0);
        if (h.rangeLock)
            UnlockFileEx(held, 0, 16, 0, &range);
        CloseHandle(closeAtEnd.release());
        EXPECT_FALSE(SettingsFileHeld());
        EXPECT_EQ(ReadBytes(qo::W(path)), before);
        EXPECT_TRUE(SettingsFiles(u"sprucesettings.dat.damaged-*").empty()) << "no copy";
        EXPECT_TRUE(SettingsFiles(u"sprucesettings.dat.tmp").empty());
        EXPECT_FALSE(TakeSettingsDamageNotice(&notice)) << "nothing waits to be told once the file is free";
    }
    EXPECT_EQ(Names(*std::make_unique<CustomPaperStore>()), std::vector<std::u16string>{u"Photo"}) << "read once released";

    // A damaged file held so, or beside a temporary file held with no sharing: what it gives back is shown,
    // it is kept aside once, however many calls find it, never replaced, and the held file is told; once free
    // it is written and its damage told with the same copy.
    std::string damaged = before;
    damaged.insert(damaged.find("<object:Photo,"), "\x01");
    const std::u16string temp = path + u".tmp";
    struct HeldFile {
        const char* what;
        std::u16string held;
        DWORD share;
    } heldFiles[] = {{"the file, sharing reading", path, FILE_SHARE_READ}, {"its temporary file", temp, 0}};
    for (const HeldFile& h : heldFiles) {
        SCOPED_TRACE(h.what);
        ASSERT_TRUE(WriteBytes(qo::W(path), damaged));
        HANDLE held = CreateFileW(qo::W(h.held), GENERIC_READ | GENERIC_WRITE, h.share, nullptr, OPEN_ALWAYS, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        std::unique_ptr<void, HandleCloser> closeAtEnd(held);
        for (int call = 0; call < 3; ++call) {
            EXPECT_EQ(ProfileStore().Init(), 1) << "what the damaged file gives back serves";
            EXPECT_EQ(Names(*std::make_unique<CustomPaperStore>()), std::vector<std::u16string>{u"Photo"});
            EXPECT_EQ(CustomPaperStore().Save(L"Card", paper), 0);
        }
        ASSERT_TRUE(TakeSettingsDamageNotice(&notice)) << "the held file is told";
        EXPECT_EQ(notice.kind, SettingsNoticeKind::NotSaved);
        EXPECT_EQ(qo::U16(notice.copy), h.held);
        CloseHandle(closeAtEnd.release());
        if (h.held == temp) {
            ASSERT_TRUE(DeleteFileW(qo::W(temp)));
        }
        EXPECT_EQ(ReadBytes(qo::W(path)), damaged);
        std::vector<std::u16string> copies = SettingsFiles(u"sprucesettings.dat.damaged-*");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadBytes(qo::W(copies[0])), damaged);
        ASSERT_EQ(ProfileStore().Init(), 1);
        EXPECT_EQ(SettingsFiles(u"sprucesettings.dat.damaged-*"), copies);
        ASSERT_TRUE(TakeSettingsDamageNotice(&notice));
        EXPECT_EQ(notice.kind, SettingsNoticeKind::Damaged);
        EXPECT_EQ(qo::U16(notice.copy), copies[0]);
        EXPECT_EQ(ReadBytes(qo::W(path)), before);
        ASSERT_TRUE(DeleteFileW(qo::W(copies[0])));
    }

    // Too large to be a settings file, or a folder in its place: kept aside as it is, told, started anew.
    struct Case {
        const char* what;
        bool folder;
    } cases[] = {{"over 64 MiB", false}, {"a folder", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(DeleteFileW(qo::W(path)));
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryW(qo::W(path), nullptr));
        } else {
            HANDLE big = CreateFileW(qo::W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            LARGE_INTEGER size;
            size.QuadPart = 64 * 1024 * 1024 + 1;
            ASSERT_TRUE(SetFilePointerEx(big, size, nullptr, FILE_BEGIN) && SetEndOfFile(big));
            CloseHandle(big);
        }
        ASSERT_EQ(ProfileStore().Init(), 1);
        EXPECT_EQ(ProfileStore().Count(), 0);
        const std::vector<std::u16string> aside = SettingsFiles(u"sprucesettings.dat.damaged-*");
        ASSERT_EQ(aside.size(), 1u);
        WIN32_FILE_ATTRIBUTE_DATA kept = {};
        ASSERT_TRUE(GetFileAttributesExW(qo::W(aside[0]), GetFileExInfoStandard, &kept));
        if (c.folder)
            EXPECT_TRUE(kept.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        else
            EXPECT_EQ(kept.nFileSizeLow, 64u * 1024 * 1024 + 1);
        ASSERT_TRUE(TakeSettingsDamageNotice(&notice));
        EXPECT_EQ(notice.kind, SettingsNoticeKind::Unreadable);
        EXPECT_EQ(qo::U16(notice.copy), aside[0]);
        EXPECT_TRUE(c.folder ? RemoveDirectoryW(qo::W(aside[0])) : DeleteFileW(qo::W(aside[0])));
    }
}

// A record of a settings file and where it lies: header at headerAt, data from dataAt to dataEnd, then its
// footer "<endobj>".
struct LaidRecord {
    std::string shelf, name, data;
    size_t headerAt, dataAt, dataEnd;
};

std::vector<LaidRecord> LayOut(const std::string& bytes)
{
    bool damaged = true;
    auto root = CfgParse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &damaged);
    EXPECT_FALSE(damaged);
    std::vector<LaidRecord> laid;
    size_t from = 0;
    auto add = [&](const std::string& shelf, const CfgObject& record) {
        const size_t at = bytes.find("<object:" + record.name + ",type:", from);
        const size_t dataAt = bytes.find('>', bytes.find(",childobjs:", at)) + 1;
        laid.push_back({shelf, record.name, std::string(reinterpret_cast<const char*>(record.data.data()), record.dataLength),
                        at, dataAt, dataAt + record.dataLength});
        from = laid.back().dataEnd;
    };
    add("", *CfgFindChild(root.get(), L"version"));
    for (const auto& shelf : CfgFindChild(root.get(), L"UIParam")->children)
        for (const auto& record : shelf->children)
            add(shelf->name, *record);
    return laid;
}

// The record that starts at `at` when it reads whole as the writer writes one (its header, exactly its
// data, its footer): its name, else nothing.
std::optional<std::string> WholeRecordAt(const std::string& bytes, size_t at)
{
    // The tag ends at the first ">" after "childobjs" (or "endobj") and holds at most 255 bytes; a header tag
    // is "object:NAME,type:TYPE,len:N,childobjs:M", the name up to the first ",type:", N and M digits only.
    const size_t key = std::min<size_t>(bytes.find("childobjs", at), bytes.find("endobj", at));
    const size_t close = key == std::string::npos ? key : bytes.find('>', key);
    if (close == std::string::npos || close - at - 1 > 255 || bytes.compare(at, 8, "<object:") != 0)
        return std::nullopt;
    const std::string tag = bytes.substr(at + 1, close - at - 1);
    auto digits = [&](size_t from, size_t* end) {
        *end = from;
        while (*end < tag.size() && tag[*end] >= '0' && tag[*end] <= '9')
            ++*end;
        return *end > from && *end - from < 10;
    };
    const size_t nameEnd = tag.find(",type:");
    const size_t typeEnd = nameEnd == std::string::npos ? nameEnd : tag.find(',', nameEnd + 6);
    size_t lengthEnd = 0, countEnd = 0;
    if (typeEnd == std::string::npos || tag.compare(typeEnd, 5, ",len:") != 0 || !digits(typeEnd + 5, &lengthEnd) ||
        tag.compare(lengthEnd, 11, ",childobjs:") != 0 || !digits(lengthEnd + 11, &countEnd) || countEnd != tag.size())
        return std::nullopt;
    const size_t length = std::stoul(tag.substr(typeEnd + 5, lengthEnd - typeEnd - 5));
    const size_t end = close + 1 + length;
    if (end > bytes.size() || bytes.compare(end, 8, "<endobj>") != 0)
        return std::nullopt;
    // Data ending in a footer and its line end is the record's own footer taken in by a length too large.
    for (const char* footer : {"<endobj>\n", "<endobj>\r\n"})
        if (length >= strlen(footer) && bytes.compare(end - strlen(footer), strlen(footer), footer) == 0)
            return std::nullopt;
    return tag.substr(7, nameEnd - 7);
}

// The records each shelf of the tree shows once the sheet has repaired it, as "name" -> data.
std::map<std::string, std::map<std::string, std::string>> Shown(const CfgObject* root)
{
    std::map<std::string, std::map<std::string, std::string>> shown;
    CfgObject* params = root ? CfgFindChildUtf8(const_cast<CfgObject*>(root), "UIParam") : nullptr;
    for (const char* name : {"savesetting", "cursetting", "cuspapersetting", "watermarksetting"}) {
        auto& records = shown[name];
        if (CfgObject* shelf = CfgFindChildUtf8(params, name))
            for (const auto& record : shelf->children)
                if (!records.emplace(record->name, std::string(reinterpret_cast<const char*>(record->data.data()),
                                                                 record->dataLength)).second)
                    records["(twice) " + record->name] = "";
    }
    return shown;
}

// What is wrong with the records the damaged bytes show, against the records of the file before the damage
// (laid, with a record's place moved by `shift` bytes from `from` on); empty when nothing is.
std::string CheckShown(const std::string& damaged, const std::vector<LaidRecord>& laid, size_t changedFrom,
                       size_t changedTo, size_t from, long shift)
{
    bool wasDamaged = false;
    auto root = CfgParse(reinterpret_cast<const BYTE*>(damaged.data()), damaged.size(), &wasDamaged);
    if (!root || !RepairSettingsTree(root.get(), true))
        root = CfgSkeleton();  // started anew, as the sheet does
    const auto shown = Shown(root.get());
    // Each record shown is a record of its own shelf, with its data.
    for (const auto& [shelf, records] : shown)
        for (const auto& [name, data] : records) {
            bool known = false;
            for (const LaidRecord& record : laid)
                known = known || (record.shelf == shelf && record.data == data);
            if (!known)
                return "shown misplaced or not whole: " + shelf + "/" + name;
        }
    // Each record that reads whole is shown, under its own name unless the damage is in its header.
    for (const LaidRecord& record : laid) {
        if (record.shelf.empty())
            continue;
        const size_t at = record.headerAt >= from ? record.headerAt + shift : record.headerAt;
        const bool touched = !(changedTo <= record.headerAt || changedFrom >= record.dataEnd + 8);
        const std::optional<std::string> name = touched ? WholeRecordAt(damaged, at) : record.name;
        if (!name)
            continue;
        const auto& records = shown.at(record.shelf);
        auto found = records.begin();
        while (found != records.end() && found->second != record.data)
            ++found;
        // A record whose name an earlier record took (the damage made that one's name the same) is shown
        // under the shelf's next free name, "name~k".
        auto nextFree = [&](const std::string& shown) {
            return shown.rfind(record.name + "~", 0) == 0 && shown.size() > record.name.size() + 1 &&
                   shown.find_first_not_of("0123456789", record.name.size() + 1) == std::string::npos;
        };
        if (found == records.end())
            return "not shown: " + record.shelf + "/" + record.name;
        if (!touched && found->first != record.name && !nextFree(found->first))
            return "renamed: " + record.shelf + "/" + record.name + " as " + found->first;
    }
    // The file written back reads as it was written.
    const std::string written = CfgSerialize(*root);
    bool again = true;
    auto reread = CfgParse(reinterpret_cast<const BYTE*>(written.data()), written.size(), &again);
    if (again || !reread || CfgSerialize(*reread) != written)
        return "the file written back does not read whole";
    return "";
}

// Every single-byte change, deletion and insertion within the tags of a full settings file: the records
// the sheet then shows are the records that read whole, each in its own shelf, and so they are written back.
TEST_F(SettingsFile, EveryByteOfTheTagsDamagedShowsEveryWholeRecordInItsShelf)
{
    StoreFullSettings();
    const std::string good = ReadBytes(qo::W(path));
    const std::vector<LaidRecord> laid = LayOut(good);
    ASSERT_EQ(laid.size(), 1u + 5 + 1 + 5 + 8);
    std::vector<bool> inData(good.size() + 1, false);
    for (const LaidRecord& record : laid)
        for (size_t i = record.dataAt; i < record.dataEnd; ++i)
            inData[i] = true;
    const char changes[] = {'<', '>', ':', ',', '\n', '\0', '0', '7', 'x', '\xff'};
    const char inserts[] = {'<', '>', ',', '0', 'x'};
    int cases = 0, failed = 0;
    std::string failures;
    auto check = [&](const std::string& what, size_t at, const std::string& damaged, size_t changedTo, size_t from,
                     long shift) {
        ++cases;
        const std::string fault = CheckShown(damaged, laid, at, changedTo, from, shift);
        if (!fault.empty() && ++failed <= 12)
            failures += what + " at " + std::to_string(at) + ": " + fault + "\n";
    };
    for (size_t at = 0; at < good.size(); ++at) {
        if (inData[at])
            continue;
        for (char c : changes)
            if (good[at] != c) {
                std::string damaged = good;
                damaged[at] = c;
                check(std::string("'") + (c == '\n' ? "\\n" : std::string(1, c)) + "' for a byte", at, damaged, at + 1, at + 1, 0);
            }
        check("byte deleted", at, std::string(good).erase(at, 1), at + 1, at + 1, -1);
    }
    for (size_t at = 1; at <= good.size(); ++at)
        if (!inData[at] || !inData[at - 1])
            for (char c : inserts)
                check(std::string("'") + c + "' inserted", at, std::string(good).insert(at, 1, c), at, at, 1);
    EXPECT_EQ(failed, 0) << "of " << cases << " damaged files, first failures:\n" << failures;
}

// Families of damage beyond single bytes, each with the same check: the records shown are the records
// that read whole, each under its own shelf, with its data byte for byte.
TEST_F(SettingsFile, CollisionsLineEndsLoneMovedAndLyingRecordsShowEveryWholeRecord)
{
    StoreFullSettings();
    const std::string good = ReadBytes(qo::W(path));
    const std::vector<LaidRecord> laid = LayOut(good);
    bool wasDamaged = true;
    const auto all = Shown(CfgParse(reinterpret_cast<const BYTE*>(good.data()), good.size(), &wasDamaged).get());
    auto wholeBytes = [&](const LaidRecord& record) {
        return good.substr(record.headerAt, record.dataEnd + 9 - record.headerAt);
    };
    auto headerName = [&](const LaidRecord& record) { return record.headerAt + strlen("<object:"); };
    int failed = 0;
    std::string failures, family;
    std::map<std::string, int> failedIn;
    auto fail = [&](const std::string& what, const std::string& fault) {
        if (fault.empty())
            return;
        ++failedIn[family];
        if (++failed <= 12)
            failures += what + ": " + fault + "\n";
    };
    // Exactly these records shown, read as damaged, and written back whole.
    auto expectShown = [&](const std::string& what, const std::string& damaged,
                           const std::map<std::string, std::map<std::string, std::string>>& expected) {
        bool damagedRead = false;
        auto root = CfgParse(reinterpret_cast<const BYTE*>(damaged.data()), damaged.size(), &damagedRead);
        if (!damagedRead)
            return fail(what, "read as intact");
        if (!root || !RepairSettingsTree(root.get(), true))
            return fail(what, "no settings file made again");
        if (Shown(root.get()) != expected)
            return fail(what, "other records shown");
        const std::string written = CfgSerialize(*root);
        bool again = true;
        CfgParse(reinterpret_cast<const BYTE*>(written.data()), written.size(), &again);
        if (again)
            fail(what, "the file written back does not read whole");
    };

    family = "names made alike";
    // Names made another's: one record's name set to another's of its shelf, before it and after it; and two
    // names that differ only after 31 characters, or only in control characters.
    for (const LaidRecord& a : laid)
        for (const LaidRecord& b : laid)
            if (&a != &b && !a.shelf.empty() && a.shelf == b.shelf) {
                std::string damaged = good;
                damaged.replace(headerName(a), a.name.size(), b.name);
                fail("name of " + a.name + " made " + b.name,
                     CheckShown(damaged, laid, a.headerAt, a.headerAt + 1, a.headerAt + 1,
                                static_cast<long>(b.name.size()) - static_cast<long>(a.name.size())));
            }
    struct Pair {
        const char* first;
        const char* second;
        std::string firstName, secondName, firstKept, secondKept;
    } pairs[] = {
        {"Secret", "Sample", std::string(31, 'A') + "1", std::string(31, 'A') + "2", std::string(31, 'A'),
         std::string(29, 'A') + "~1"},
        {"Internal", "Void", "Vo\x01" "d", "Vo\x02" "d", "Vo\xEF\xBF\xBD" "d", "Vo\xEF\xBF\xBD" "d~1"},
    };
    for (const Pair& pair : pairs) {
        std::string damaged = good;
        auto expected = all;
        auto& marks = expected["watermarksetting"];
        for (const auto& [name, newName, kept] : {std::tuple{pair.second, pair.secondName, pair.secondKept},
                                                  std::tuple{pair.first, pair.firstName, pair.firstKept}}) {
            const size_t at = damaged.find(std::string("<object:") + name + ",type:binary") + strlen("<object:");
            damaged.replace(at, strlen(name), newName);
            marks[kept] = marks.at(name);
            marks.erase(name);
        }
        expectShown(std::string("names made alike: ") + pair.first + ", " + pair.second, damaged, expected);
    }

    family = "CRLF";
    // CRLF for every line end.
    std::string crlf;
    {
        std::vector<bool> inData(good.size(), false);
        for (const LaidRecord& record : laid)
            std::fill(inData.begin() + record.dataAt, inData.begin() + record.dataEnd, true);
        for (size_t i = 0; i < good.size(); ++i)
            crlf += !inData[i] && good[i] == '\n' ? std::string("\r\n") : std::string(1, good[i]);
    }
    expectShown("CRLF line ends", crlf, all);

    family = "only records";
    // A file that is one record, or only records: each kept under its shelf (a profile with the stored ones,
    // as a lone record cannot tell it was the current settings'; one of the same name and body, once).
    std::map<std::string, std::map<std::string, std::string>> none;
    for (const char* shelf : {"savesetting", "cursetting", "cuspapersetting", "watermarksetting"})
        none[shelf];
    std::string onlyRecords;
    for (const LaidRecord& record : laid) {
        if (record.shelf.empty())
            continue;
        auto expected = none;
        expected[record.shelf == "cursetting" ? "savesetting" : record.shelf][record.name] = record.data;
        expectShown("only " + record.shelf + "/" + record.name, wholeBytes(record), expected);
        onlyRecords += wholeBytes(record);
    }
    auto allStored = all;
    allStored["cursetting"].clear();
    expectShown("only records", onlyRecords, allStored);

    family = "moved records";
    // A record moved under a shelf of another length (the counts made right): it goes to its own shelf.
    auto recount = [](std::string& bytes, const std::string& shelf, int by) {
        const std::string key = "<object:" + shelf + ",type:null,len:0,childobjs:";
        const size_t at = bytes.find(key) + key.size();
        const size_t end = bytes.find('>', at);
        bytes.replace(at, end - at, std::to_string(std::stoi(bytes.substr(at, end - at)) + by));
    };
    for (const LaidRecord& record : laid)
        for (const char* to : {"savesetting", "cursetting", "cuspapersetting", "watermarksetting"}) {
            if (record.shelf.empty() || record.shelf == to ||
                (record.data.size() == 5784 && (std::string(to) == "savesetting" || std::string(to) == "cursetting")))
                continue;
            std::string moved = good;
            moved.erase(record.headerAt, wholeBytes(record).size());
            recount(moved, record.shelf, -1);
            recount(moved, to, +1);
            moved.insert(moved.find('\n', moved.find(std::string("<object:") + to + ",")) + 1, wholeBytes(record));
            expectShown(record.shelf + "/" + record.name + " moved under " + to, moved, all);
        }

    family = "moved out of the shelves";
    // A record moved out of "UIParam", just before the root's footer, and quick settings moved in with the
    // current settings' one record, before it or after it (the counts made right): each goes back to its shelf.
    for (const LaidRecord& record : laid) {
        if (record.shelf.empty())
            continue;
        std::string moved = good;
        moved.erase(record.headerAt, wholeBytes(record).size());
        recount(moved, record.shelf, -1);
        recount(moved, "cfgobj", +1);
        moved.insert(moved.size() - strlen("<endobj>\n"), wholeBytes(record));
        expectShown(record.shelf + "/" + record.name + " moved under the root", moved, all);
        if (record.shelf != "savesetting")
            continue;
        for (bool before : {true, false}) {
            std::string into = good;
            into.erase(record.headerAt, wholeBytes(record).size());
            recount(into, "savesetting", -1);
            recount(into, "cursetting", +1);
            const size_t shelfAt = into.find("<object:cursetting,");
            into.insert(before ? into.find('\n', shelfAt) + 1 : into.find("<endobj>\n<endobj>\n<object:cuspapersetting", shelfAt) + 9,
                        wholeBytes(record));
            expectShown(record.name + " moved in with the current settings, " + (before ? "before" : "after"), into, all);
        }
    }
    // Records moved inside another record, after its data (the child counts made right): the record and
    // those inside it each come out on their shelf.
    for (const auto& [inner, outer] : {std::pair{"Draft", "Poster"}, std::pair{"Secret", "Card"}, std::pair{"Label", "Office"}}) {
        const LaidRecord* moving = nullptr;
        const LaidRecord* holder = nullptr;
        for (const LaidRecord& record : laid) {
            if (record.name == inner && !moving)
                moving = &record;
            if (record.name == outer)
                holder = &record;   // the last: "Poster" of the current settings
        }
        ASSERT_TRUE(moving && holder);
        std::string inside = good;
        const std::string whole = wholeBytes(*moving);
        const bool holderFirst = holder->headerAt < moving->headerAt;
        if (!holderFirst)
            inside.erase(moving->headerAt, whole.size());
        const size_t holderAt = holder->headerAt - (holderFirst ? 0 : whole.size());
        const size_t countAt = inside.find(",childobjs:", holderAt) + strlen(",childobjs:");
        inside.replace(countAt, 1, "1");
        const size_t dataEnd = holder->dataEnd - (holderFirst ? 0 : whole.size());
        inside.insert(dataEnd, whole);
        if (holderFirst)
            inside.erase(moving->headerAt + whole.size(), whole.size());
        recount(inside, moving->shelf, -1);
        expectShown(std::string(inner) + " moved inside " + outer, inside, all);
    }

    family = "names lost";
    // Names lost ("<object:,type:..."): each record comes back under the name its body carries (a watermark's
    // and a custom paper's own), two of them as well as one.
    for (const char* names : {"Secret", "Secret,Void", "Card,Banner", "Draft copy,Confidential,Label"}) {
        std::string damaged = good;
        for (size_t from = 0, comma = 0; from <= strlen(names); from = comma + 1) {
            comma = std::string(names).find(',', from);
            if (comma == std::string::npos)
                comma = strlen(names);
            const std::string name(names + from, names + comma);
            const size_t at = damaged.find("<object:" + name + ",type:binary");
            damaged.erase(at + strlen("<object:"), name.size());
        }
        expectShown(std::string("names lost: ") + names, damaged, all);
    }

    family = "header key words";
    // A header that reads only because the reader does not check it (a key word misspelt, a byte of the type
    // made ",", a number with leading zeros) is damage: told, kept aside, and every record shown as it was.
    for (const LaidRecord& record : laid) {
        if (record.shelf.empty())
            continue;
        const size_t len = good.find(",len:", record.headerAt);
        const size_t count = good.find(",childobjs:", record.headerAt) + strlen(",childobjs:");
        std::string misspelt = good, typeComma = good, zeros = good, countZeros = good;
        misspelt.replace(len + 1, 3, "lem");
        typeComma[good.find(",type:", record.headerAt) + strlen(",type:") + 3] = ',';
        zeros.insert(len + strlen(",len:"), "0");
        countZeros.insert(count, "00");
        for (const auto& [what, damaged] : {std::pair{"len misspelt", misspelt}, std::pair{"a byte of the type made ','", typeComma},
                                            std::pair{"len with a leading zero", zeros},
                                            std::pair{"childobjs with leading zeros", countZeros}})
            expectShown(record.shelf + "/" + record.name + ": " + what, damaged, all);
    }

    family = "lengths off";
    // A length field off by up to 16 bytes, around the record's footer.
    for (const LaidRecord& record : laid) {
        if (record.shelf.empty())
            continue;
        const size_t at = good.find(",len:", record.headerAt) + 5;
        const size_t end = good.find(',', at);
        for (long by = -16; by <= 16; ++by) {
            const std::string length = std::to_string(static_cast<long>(record.data.size()) + by);
            if (by == 0 || length.size() != end - at)
                continue;
            std::string damaged = good;
            damaged.replace(at, end - at, length);
            fail(record.shelf + "/" + record.name + " length " + std::to_string(by),
                 CheckShown(damaged, laid, record.headerAt, record.headerAt + 1, record.headerAt + 1, 0));
        }
    }
    for (const auto& [name, count] : failedIn)
        failures += name + ": " + std::to_string(count) + " failed\n";
    EXPECT_EQ(failed, 0) << "first failures:\n" << failures;
}

TEST_F(SettingsFile, ConcurrentWritersLoseNoRecord)
{
    ASSERT_EQ(CustomPaperStore().Init(), 1);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, L"qo-pcl6-writers-go");
    HANDLE writers[] = {StartWriter(u"add A 80"), StartWriter(u"add B 80")};
    Sleep(1000);
    SetEvent(go);
    for (HANDLE writer : writers) {
        ASSERT_NE(writer, nullptr);
        ASSERT_EQ(WaitForSingleObject(writer, 60000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(writer, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(writer);
    }
    CloseHandle(go);
    EXPECT_EQ(CustomPaperStore().Count(), 160);
}

// Another program (a sync tool) moves its own copy of the file, with a watermark of its own, over the file
// while this one saves again and again: the saves give way to the file it moved in, and its watermark stays.
TEST_F(SettingsFile, AFileMovedInWhileSavingKeepsItsRecords)
{
    auto ctx = NewContext();
    for (int trial = 0; trial < 5; ++trial) {
        SCOPED_TRACE(trial);
        RemoveSettingsFiles(u"sprucesettings.dat*");
        LoadAllWatermarks();
        ASSERT_EQ(ProfileStore().Init(), 1);
        const std::string bytes = ReadBytes(qo::W(path));
        bool damaged = true;
        std::unique_ptr<CfgObject> root = CfgParse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &damaged);
        ASSERT_TRUE(root && !damaged);
        const WatermarkRecord outside = Watermark(9, L"Outside", L"Outside");
        ASSERT_NE(CfgAddChild(CfgFindChildUtf8(CfgFindChildUtf8(root.get(), "UIParam"), "watermarksetting"), L"Outside",
                              "binary", &outside, sizeof outside),
                  nullptr);
        const std::u16string copy = path + u".outside";
        ASSERT_TRUE(WriteBytes(qo::W(copy), CfgSerialize(*root)));

        HANDLE go = CreateEventW(nullptr, TRUE, FALSE, L"qo-pcl6-swap-go");
        HANDLE swapper = StartWriter(u"swap \"" + copy + u"\" " + qo::Widen(std::to_string(50 + 37 * trial)));
        ASSERT_NE(swapper, nullptr);
        Sleep(500);
        SetEvent(go);
        // The other program's move keeps the file open for a moment (its handle on the file it moves): a
        // save that finds it so is refused as for any file held, and told; so only most saves are stored.
        int saves = 0, refused = 0;
        while (WaitForSingleObject(swapper, 0) == WAIT_TIMEOUT && saves < 2000) {
            ctx->publicPart->dmCopies = static_cast<short>(1 + saves % 50);
            refused += ProfileStore().Save(saves % 2 ? L"Loop" : L"Loop two", ctx.get()) != 1;
            ++saves;
        }
        EXPECT_LT(refused, 3);
        ASSERT_EQ(ProfileStore().Save(L"After", ctx.get()), 1);
        SettingsDamageNotice notice;
        TakeSettingsDamageNotice(&notice);
        DWORD code = 1;
        ASSERT_EQ(WaitForSingleObject(swapper, 10000), WAIT_OBJECT_0);
        GetExitCodeProcess(swapper, &code);
        CloseHandle(swapper);
        CloseHandle(go);
        EXPECT_EQ(code, 0u) << "the copy was moved in";
        NameList names;
        WatermarkStore().List(&names, NameList::kSlots);
        EXPECT_TRUE(names.Contains(L"Outside")) << "after " << saves << " saves";
        EXPECT_TRUE(SettingsFiles(u"sprucesettings.dat.prev").empty());
    }
}

TEST_F(SettingsFile, AWriterKilledMidSaveLeavesAWholeFile)
{
    ASSERT_EQ(ProfileStore().Init(), 1);
    auto ctx = NewContext();
    for (int i = 0; i < 16; ++i) {
        WCHAR name[8];
        wsprintfW(name, L"P%02d", i);
        ASSERT_EQ(ProfileStore().Save(name, ctx.get()), 1);
    }
    // Many kills at different moments of the writer's open-change-save cycle; every one must leave a whole
    // file with every profile in it.
    for (int kill = 0; kill < 30; ++kill) {
        SCOPED_TRACE(kill);
        HANDLE writer = StartWriter(u"loop");
        ASSERT_NE(writer, nullptr);
        Sleep(120 + 37 * (kill % 11));
        TerminateProcess(writer, 9);
        WaitForSingleObject(writer, 10000);
        CloseHandle(writer);
        CfgTree* tree = CfgOpen(qo::W(path));
        ASSERT_NE(tree, nullptr);
        EXPECT_FALSE(tree->damaged);
        CfgFree(tree);
        auto loaded = NewContext();
        ASSERT_EQ(ProfileStore().Load(L"P00", loaded.get()), 1);
        ASSERT_EQ(ProfileStore().Load(L"P15", loaded.get()), 1);
    }
    ASSERT_EQ(RunPython("cfgfile.py", {"check-profiles", UnixPath(qo::W(path)), "16"}), 0);
}

TEST(FontSubstitution, RoundTripLayoutAndHiddenFile)
{
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(GetFontSubstitutionFilePath(path));
    FontSubstitutionEntry entries[3] = {};
    const WCHAR* faces[] = {L"Arial", L"Times New Roman", L"宋体"};
    for (int i = 0; i < 3; ++i) {
        lstrcpyW(entries[i].faceName, faces[i]);
        entries[i].substitute = static_cast<uint16_t>(10 * i + 1);
    }
    FontSubstitutionList list = {entries, 3};
    ASSERT_EQ(WriteFontSubstitutionFile(&list), 1);
    const std::string bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 4u + 3u * 1026u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\3\0\0\0", 4));
    EXPECT_EQ(bytes[4 + 1026 + 512], 11) << "substitute of the second entry";
    EXPECT_TRUE(GetFileAttributesW(path) & FILE_ATTRIBUTE_HIDDEN);

    FontSubstitutionList read;
    ASSERT_EQ(ReadFontSubstitutionFile(&read), 1);
    ASSERT_EQ(read.count, 3u);
    EXPECT_EQ(memcmp(read.entries, entries, sizeof entries), 0);

    // Rewriting the hidden file works, and a null list writes the count 0.
    ASSERT_EQ(WriteFontSubstitutionFile(nullptr), 1);
    EXPECT_EQ(ReadBytes(path), std::string(4, '\0'));
    FontSubstitutionEntry* before = read.entries;
    ASSERT_EQ(ReadFontSubstitutionFile(&read), 1);
    EXPECT_EQ(read.count, 0u);
    EXPECT_EQ(read.entries, before) << "a count of 0 leaves the array alone";
    FreeFontSubstitutionList(&read);
}

TEST(FontSubstitution, CountLargerThanTheFileIsClamped)
{
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(GetFontSubstitutionFilePath(path));
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    // Count 1000, then one whole entry with an unterminated face name and half of another.
    std::string bytes("\xE8\x03\0\0", 4);
    std::u16string face(256, u'F');
    bytes += std::string(reinterpret_cast<const char*>(face.data()), 512) + std::string("\x05\0", 2) + std::string(512, '\0');
    bytes += std::string(600, 'x');
    ASSERT_TRUE(WriteBytes(path, bytes));
    FontSubstitutionList list;
    ASSERT_EQ(ReadFontSubstitutionFile(&list), 1);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(qo::U16(list.entries[0].faceName), std::u16string(255, u'F'));
    EXPECT_EQ(list.entries[0].substitute, 5);
    FreeFontSubstitutionList(&list);
    ASSERT_TRUE(WriteBytes(path, std::string("\1\0", 2)));
    EXPECT_EQ(ReadFontSubstitutionFile(&list), 0) << "no whole count";
    DeleteFileW(path);
    EXPECT_EQ(ReadFontSubstitutionFile(&list), 0);
}

}  // namespace
