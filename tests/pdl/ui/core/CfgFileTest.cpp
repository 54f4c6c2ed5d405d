// The settings-file format on bytes: writer, reader, damaged input and names that cannot be stored.
#include "qotest.h"

#include "CfgFile.h"
#include "QoWide.h"

#include <cstring>
#include <vector>

namespace {

// Exercises the settings-file format end to end: trees built with CfgSkeleton and CfgAddChild are
// written by CfgSerialize and read back by CfgParse through Parse, which also reports whether the
// bytes were damaged. Each object is a header tag giving name, type, len and childobjs, then len
// data bytes, then an <endobj> footer. The tests check exact bytes, that data is taken by length
// even when it looks like tags, which records survive cuts, flipped bytes and lying fields, how
// unnamed records are renamed, and which names are refused. kSkeleton is the exact form of a fresh
// skeleton: root cfgobj with a version child holding 1.001 and a zero byte.
const std::string kSkeleton = std::string("<object:cfgobj,type:null,len:0,childobjs:1>\n") +
                              "<object:version,type:string,len:6,childobjs:0>1.001" + std::string(1, '\0') +
                              "<endobj>\n<endobj>\n";

// Hands the string's bytes to CfgParse unchanged; damaged receives the parser's verdict, so
// callers preset it to the opposite of what they expect in order to see it overwritten.
std::unique_ptr<CfgObject> Parse(const std::string& bytes, bool* damaged)
{
    return CfgParse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), damaged);
}

// Uses dataLength rather than data.size(), because the data buffer is longer than the stored data;
// the first test expects 32 extra zero bytes.
std::string DataOf(const CfgObject* object)
{
    return std::string(reinterpret_cast<const char*>(object->data.data()), object->dataLength);
}

// Watermark records (816 bytes) whose data begins with bytes that look like tags.
const std::string kPayloads[] = {"<endobj>\n<endobj>\n", std::string("x>y\0<object:z", 13), "plain"};
// Pads payload i with zero bytes up to kCfgWatermarkRecordBytes, so every record has the full
// record length; i must be 0 to 2, and payload 1 keeps its inner zero byte because it was built
// with an explicit length of 13.
std::string Payload(int i)
{
    return kPayloads[i] + std::string(kCfgWatermarkRecordBytes - kPayloads[i].size(), '\0');
}

// root -> UIParam -> watermarksetting {A, B, C} with data that looks like tags.
std::unique_ptr<CfgObject> SampleTree()
{
    auto root = CfgSkeleton();
    CfgObject* params = CfgAddChild(root.get(), L"UIParam", "null", nullptr, 0);
    // An empty savesetting shelf sits ahead of watermarksetting, so reaching the records by name
    // has to pass over a sibling.
    CfgAddChild(params, L"savesetting", "null", nullptr, 0);
    CfgObject* marks = CfgAddChild(params, L"watermarksetting", "null", nullptr, 0);
    const WCHAR* names[] = {L"A", L"B", L"C"};
    // Each record's data starts with tag-like bytes, so reading it back whole shows the parser
    // takes data by len and does not scan it for tags.
    for (int i = 0; i < 3; ++i)
        CfgAddChild(marks, names[i], "binary", Payload(i).data(), kCfgWatermarkRecordBytes);
    return root;
}

TEST(CfgFormat, SkeletonAndEmptyContainerBytes)
{
    // A fresh skeleton must serialize to exactly kSkeleton; clearing its children shows that a
    // container with childobjs:0 still writes its header line and footer.
    EXPECT_EQ(CfgSerialize(*CfgSkeleton()), kSkeleton);
    auto empty = CfgSkeleton();
    empty->children.clear();
    EXPECT_EQ(CfgSerialize(*empty), "<object:cfgobj,type:null,len:0,childobjs:0>\n<endobj>\n");
    // Preset to true so the EXPECT_FALSE below proves the parser cleared it.
    bool damaged = true;
    auto root = Parse(kSkeleton, &damaged);
    ASSERT_TRUE(root);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(root->name, "cfgobj");
    ASSERT_EQ(root->ChildCount(), 1);
    // The version data is its 6 bytes, the terminating zero included, since that zero lies inside
    // len.
    EXPECT_EQ(DataOf(root->children[0].get()), std::string("1.001\0", 6));
    EXPECT_EQ(root->children[0]->data.size(), 6u + 32u) << "data buffers carry 32 zero bytes";
}

TEST(CfgFormat, DataIsTakenByLengthAndWritingWhatWasReadGivesTheSameBytes)
{
    // Round trip: the bytes of SampleTree are parsed, the tag-like payloads must come back byte
    // for byte, and writing the parsed tree must reproduce exactly the same bytes.
    const std::string bytes = CfgSerialize(*SampleTree());
    bool damaged = true;
    auto root = Parse(bytes, &damaged);
    ASSERT_TRUE(root);
    EXPECT_FALSE(damaged);
    CfgObject* marks = CfgFindChild(CfgFindChild(root.get(), L"UIParam"), L"watermarksetting");
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->ChildCount(), 3);
    EXPECT_EQ(DataOf(marks->children[0].get()), Payload(0));
    EXPECT_EQ(DataOf(marks->children[1].get()), Payload(1));
    EXPECT_EQ(CfgSerialize(*root), bytes);
}

TEST(CfgFormat, EveryCutKeepsTheRecordsReadBeforeIt)
{
    const std::string bytes = CfgSerialize(*SampleTree());
    // For each record, dataEnd is the offset just past its data, where its <endobj> footer starts.
    struct Record {
        const WCHAR* name;
        size_t dataEnd;
    } records[] = {{L"A", 0}, {L"B", 0}, {L"C", 0}};
    for (Record& r : records) {
        // Builds the header prefix for the one-letter names A, B and C; only name[0] is used,
        // narrowed to char.
        std::string header = "<object:" + std::string(1, static_cast<char>(r.name[0])) + ",type:binary,len:";
        size_t at = bytes.find(header);
        ASSERT_NE(at, std::string::npos);
        // close is the '>' ending the header, searched for after the childobjs key; data starts
        // one byte later and runs len bytes, so a header closing at 500 with len 816 gives dataEnd
        // 1317.
        size_t close = bytes.find('>', bytes.find("childobjs", at));
        int length = atoi(bytes.c_str() + at + header.size());
        r.dataEnd = close + 1 + length;
    }
    // Parses every prefix of the file, from empty up to one byte short of the whole.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        bool damaged = false;
        auto root = Parse(bytes.substr(0, cut), &damaged);
        // Damage is expected for every cut except bytes.size() - 1, which drops only the final LF
        // after the root's <endobj>.
        EXPECT_EQ(damaged, cut < bytes.size() - 1) << "only the last LF may be missing";
        CfgObject* params = root ? CfgFindChild(root.get(), L"UIParam") : nullptr;
        CfgObject* marks = params ? CfgFindChild(params, L"watermarksetting") : nullptr;
        for (const Record& r : records) {
            CfgObject* record = marks ? CfgFindChild(marks, r.name) : nullptr;
            // A record counts as read once its 8-byte <endobj> footer is complete: with dataEnd
            // 1317 it must be present for cuts of 1325 or more and absent for 1324 or less.
            if (r.dataEnd + 8 <= cut) {
                ASSERT_NE(record, nullptr);
            }
            else {
                ASSERT_EQ(record, nullptr) << "a record without its whole footer is dropped, not kept as it is";
            }
        }
    }
}

// A settings file as the stores write it: records of the stores' lengths with binary data, and where each
// record lies in the bytes.
struct PlacedRecord {
    // shelf and name are the UTF-8 names of the record's container and of the record; data is its
    // exact data bytes.
    std::string shelf, name, data;
    // Byte offsets in the serialized file: headerAt is the record's '<object:' tag, dataAt its
    // first data byte, dataEnd one past its last, where the footer begins.
    size_t headerAt = 0, dataAt = 0, dataEnd = 0;
};

// Builds a settings tree, serializes it, and records where each record landed in the output;
// placed is cleared and refilled in the order of rows.
std::string SettingsFileBytes(std::vector<PlacedRecord>* placed)
{
    struct Row {
        const char* shelf;
        const char* name;
        int length;
    };
    // Each row gives shelf, record name and data length; Draft appears under two shelves, and the
    // header search below relies on rows being in the order the records are written.
    static const Row rows[] = {
        {"savesetting", "Default Settings", 5784}, {"savesetting", "Draft", 5784}, {"savesetting", "Photo", 5784},
        {"savesetting", "Booklet", 5784}, {"cursetting", "Draft", 5784}, {"cuspapersetting", "Card", 72},
        {"cuspapersetting", "Label", 72}, {"watermarksetting", "[No Watermark]", 816},
        {"watermarksetting", "Confidential", 816}, {"watermarksetting", "Watermark", 816},
        {"watermarksetting", "Secret", 816},
    };
    auto root = CfgSkeleton();
    CfgObject* params = CfgAddChild(root.get(), L"UIParam", "null", nullptr, 0);
    // All four shelves are created empty first, so each record can then be added by looking up its
    // shelf by name.
    for (const WCHAR* shelf : {L"savesetting", L"cursetting", L"cuspapersetting", L"watermarksetting"})
        CfgAddChild(params, shelf, "null", nullptr, 0);
    uint32_t seed = 12345;
    placed->clear();
    for (const Row& row : rows) {
        PlacedRecord record{row.shelf, row.name, std::string(row.length, '\0')};
        for (char& c : record.data) {
            // A fixed linear congruential sequence fills the data, so every run produces the same
            // bytes and the same offsets.
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 16);
        }
        CfgObject* shelf = CfgFindChild(params, qo::W(qo::Widen(row.shelf)));
        CfgAddChild(shelf, qo::W(qo::Widen(row.name)), "binary", record.data.data(), row.length);
        placed->push_back(record);
    }
    const std::string bytes = CfgSerialize(*root);
    size_t from = 0;
    for (PlacedRecord& record : *placed) {
        // Searching from the previous record's dataEnd finds each header after the one before, so
        // the cursetting Draft is not matched to the savesetting Draft and no search starts inside
        // earlier data.
        record.headerAt = bytes.find("<object:" + record.name + ",type:binary", from);
        record.dataAt = bytes.find('>', bytes.find("childobjs", record.headerAt)) + 1;
        record.dataEnd = record.dataAt + record.data.size();
        from = record.dataEnd;
    }
    return bytes;
}

// Deterministic filler from a second linear congruential generator, keeping the top byte of each
// state; each seed gives its case its own bytes.
std::string RandomBytes(size_t count, uint32_t seed)
{
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Damaged files: every record that reads whole survives with its data, also after the damage; a record that
// does not read whole never does.
TEST(CfgFormat, DamagedFilesKeepEveryRecordThatReadsWhole)
{
    std::vector<PlacedRecord> at;
    const std::string good = SettingsFileBytes(&at);
    // Indices into at, in the order of rows in SettingsFileBytes.
    enum { kDefault, kDraft, kPhoto, kBooklet, kCurrent, kCard, kLabel, kNone, kConfidential, kWatermark, kSecret };
    // Overwrites bytes in place without changing the file length, returning a damaged copy of
    // good.
    auto replace = [&](size_t where, const std::string& with) {
        std::string bytes = good;
        return bytes.replace(where, with.size(), with);
    };
    // Gives the offset just past key in the given record's header, for "len:" the first digit of
    // the length.
    auto field = [&](int record, const char* key) { return good.find(key, at[record].headerAt) + strlen(key); };
    auto cut = [&](size_t where) { return good.substr(0, where); };
    // Offset of the digit after "childobjs:" (10 characters) in the savesetting shelf header; that
    // shelf holds 4 records, so its '4' is what gets replaced by '7'.
    const size_t savesettingCount = good.find("childobjs:", good.find("<object:savesetting")) + 10;
    // Each case lists the records it must lose: a cut loses every record not read whole, a spoiled
    // header or footer loses that record, and a changed len loses the record whose data no longer
    // ends at its footer.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> lost;
        // Whether the parser must report damage; a changed byte inside data read by length is
        // expected to go unnoticed.
        bool noticed = true;
    } cases[] = {
        {"cut inside the second profile", cut(at[kDraft].dataAt + 1000), {kDraft, kPhoto, kBooklet, kCurrent, kCard,
                                                                          kLabel, kNone, kConfidential, kWatermark, kSecret}},
        {"cut at 9000 bytes", cut(9000), {kDraft, kPhoto, kBooklet, kCurrent, kCard, kLabel, kNone, kConfidential,
                                          kWatermark, kSecret}},
        {"cut inside a footer", cut(at[kLabel].dataEnd + 4), {kLabel, kNone, kConfidential, kWatermark, kSecret}},
        {"cut inside a watermark's header", cut(at[kSecret].headerAt + 12), {kSecret}},
        {"cut before the last footers", cut(at[kSecret].dataEnd + 9), {}},
        {"flipped byte in a profile's header", replace(at[kPhoto].headerAt + 2, "O"), {kPhoto}},
        {"flipped byte in a paper's header", replace(at[kCard].headerAt + 12, ";"), {kCard}},
        {"flipped byte in a watermark's footer", replace(at[kConfidential].dataEnd + 3, "m"), {kConfidential}},
        {"flipped byte in a profile's data (taken by length, read as it is)", replace(at[kDraft].dataAt + 2000, "\x7f"),
         {}, false},
        {"lying len, larger", replace(field(kPhoto, "len:"), "5790"), {kPhoto}},
        {"lying len, smaller", replace(field(kPhoto, "len:"), "5000"), {kPhoto}},
        {"lying len, past the end", replace(field(kBooklet, "len:"), "9999999"), {kBooklet}},
        {"lying len of the last watermark", replace(field(kSecret, "len:"), "815"), {kSecret}},
        {"lying childobjs of a shelf", replace(savesettingCount, "7"), {}},
        {"lying childobjs of a record", replace(field(kSecret, "childobjs:"), "3"), {}},
        {"random bytes over a footer and the next header", replace(at[kDraft].dataEnd - 20, RandomBytes(60, 1)),
         {kDraft, kPhoto}},
        {"random bytes across the end of a shelf", replace(at[kLabel].dataEnd - 5, RandomBytes(at[kNone].headerAt - at[kLabel].dataEnd + 5, 2)),
         {kLabel}},
        {"random bytes over the file's start", replace(0, RandomBytes(at[kDefault].headerAt + 10, 3)), {kDefault}},
        {"random bytes for a file", RandomBytes(good.size(), 4), {kDefault, kDraft, kPhoto, kBooklet, kCurrent, kCard,
                                                                 kLabel, kNone, kConfidential, kWatermark, kSecret}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards against a case whose edit leaves the bytes unchanged, which would test nothing.
        ASSERT_NE(c.bytes, good);
        // Preset to the opposite of the expected verdict so the check below proves the parser set
        // it.
        bool damaged = !c.noticed;
        auto root = Parse(c.bytes, &damaged);
        EXPECT_EQ(damaged, c.noticed);
        CfgObject* params = root ? CfgFindChild(root.get(), L"UIParam") : nullptr;
        for (size_t r = 0; r < at.size(); ++r) {
            SCOPED_TRACE(at[r].shelf + "/" + at[r].name);
            CfgObject* shelf = params ? CfgFindChildUtf8(params, at[r].shelf.c_str()) : nullptr;
            CfgObject* record = shelf ? CfgFindChildUtf8(shelf, at[r].name.c_str()) : nullptr;
            bool lost = false;
            for (int l : c.lost)
                lost = lost || l == static_cast<int>(r);
            if (lost) {
                EXPECT_EQ(record, nullptr);
                continue;
            }
            ASSERT_NE(record, nullptr);
            // A surviving record must carry the bytes now at its original data position in the
            // damaged input, so the flipped byte is expected inside Draft's data.
            EXPECT_EQ(DataOf(record), c.bytes.substr(at[r].dataAt, at[r].data.size()));
        }
        if (!root)
            continue;
        EXPECT_EQ(root->name, "cfgobj");
        // Once UIParam holds any shelf, the version record must also be present.
        if (params && params->ChildCount() > 0) {
            EXPECT_NE(CfgFindChild(root.get(), L"version"), nullptr) << "a settings file again";
        }
        // What was read writes out as a file that reads back whole.
        bool again = true;
        // Rewriting what was salvaged must parse without damage and serialize to identical bytes.
        auto reread = Parse(CfgSerialize(*root), &again);
        EXPECT_FALSE(again);
        ASSERT_TRUE(reread);
        EXPECT_EQ(CfgSerialize(*reread), CfgSerialize(*root));
    }
}

// Records whose header lost its name ("<object:,type:..."): kept under the name their body carries, else under
// a made name "~k", as a record whose name another took; never dropped as if kept already.
TEST(CfgFormat, RecordsWithoutANameAreKeptUnderTheNameTheirBodyCarries)
{
    // Builds record data of length bytes with name stored as UTF-16 code units from offset 4; the
    // terminator is not copied because the buffer is already zero.
    auto body = [](int length, const char16_t* name) {
        std::string data(length, '\0');
        for (size_t i = 0; name[i]; ++i)
            memcpy(&data[4 + 2 * i], &name[i], 2);   // a watermark's and a custom paper's name lie at 4
        return data;
    };
    const std::string secret = body(kCfgWatermarkRecordBytes, u"Secret"), blank = body(kCfgWatermarkRecordBytes, u"");
    // Differs from blank only in byte 100, so it is a second unnamed body.
    std::string other = blank;
    other[100] = 1;
    const std::string card = body(kCfgCustomPaperRecordBytes, u"Card");
    std::string card2 = card;
    // Differs from card in byte 0 yet carries the same name Card.
    card2[0] = 7;
    auto record = [](const std::string& name, const std::string& data) {
        return "<object:" + name + ",type:binary,len:" + std::to_string(data.size()) + ",childobjs:0>" + data + "<endobj>\n";
    };
    // Hand-written file: cuspapersetting holds a named Card and an unnamed body naming Card;
    // watermarksetting holds four unnamed records, blank twice.
    const std::string bytes = "<object:cfgobj,type:null,len:0,childobjs:2>\n" "<object:version,type:string,len:6,childobjs:0>1.001" +
                              std::string(1, '\0') + "<endobj>\n<object:UIParam,type:null,len:0,childobjs:2>\n" +
                              "<object:cuspapersetting,type:null,len:0,childobjs:2>\n" + record("Card", card) + record("", card2) +
                              "<endobj>\n<object:watermarksetting,type:null,len:0,childobjs:4>\n" + record("", blank) +
                              record("", other) + record("", secret) + record("", blank) + "<endobj>\n<endobj>\n<endobj>\n";
    bool damaged = false;
    auto root = Parse(bytes, &damaged);
    ASSERT_TRUE(root);
    EXPECT_TRUE(damaged) << "a record without a name is damage, also in a file that reads as written";
    CfgObject* params = CfgFindChild(root.get(), L"UIParam");
    ASSERT_TRUE(params);
    auto shown = [&](const WCHAR* shelf) {
        std::vector<std::pair<std::string, std::string>> records;
        for (const auto& child : CfgFindChild(params, shelf)->children)
            records.emplace_back(child->name, DataOf(child.get()));
        return records;
    };
    // The unnamed paper body names Card, which is already taken, so it is kept as Card~1.
    EXPECT_EQ(shown(L"cuspapersetting"), (std::vector<std::pair<std::string, std::string>>{{"Card", card}, {"Card~1", card2}}));
    // Bodies without a name get ~1 and ~2 in order, Secret is kept under its body's name, and the
    // second blank adds nothing.
    EXPECT_EQ(shown(L"watermarksetting"),
              (std::vector<std::pair<std::string, std::string>>{{"~1", blank}, {"~2", other}, {"Secret", secret}}))
        << "the same body without a name is kept once";
}

TEST(CfgFormat, MalformedTagsAreLeftOutSafely)
{
    const std::string paper(72, 'p');
    const std::string good = "<object:cfgobj,type:null,len:0,childobjs:2>\n"
                             "<object:version,type:string,len:6,childobjs:0>1.001" + std::string(1, '\0') + "<endobj>\n"
                             "<object:UIParam,type:null,len:0,childobjs:1>\n"
                             "<object:cuspapersetting,type:null,len:0,childobjs:2>\n"
                             "<object:a,type:binary,len:72,childobjs:0>" + paper + "<endobj>\n";
    // Each case appends one bad record after the well-formed 72-byte record a; the shelf must
    // still hold exactly a with its data.
    const std::string cases[] = {
        good + "<" + std::string(300, 'q') + "childobjs:0>",                                // tag longer than 255 bytes
        good + "<objekt:b,type:binary,len:72,childobjs:0>" + paper + "<endobj>\n<endobj>\n",  // not a header
        good + "<object:b,type:binary,len:x72,childobjs:0>" + paper + "<endobj>\n<endobj>\n", // len not a number
        good + "<object:b,type:binary,len:99999999999,childobjs:0>" + paper + "<endobj>\n",   // len past the end
        good + "<object:b;type:binary,len:72,childobjs:0>" + paper + "<endobj>\n",           // name never ends
    };
    for (const std::string& bytes : cases) {
        // Traces the first 40 bytes after good, where each case's bad part begins.
        SCOPED_TRACE(bytes.substr(good.size(), 40));
        bool damaged = false;
        auto root = Parse(bytes, &damaged);
        EXPECT_TRUE(damaged);
        ASSERT_TRUE(root);
        CfgObject* papers = CfgFindChild(CfgFindChild(root.get(), L"UIParam"), L"cuspapersetting");
        ASSERT_NE(papers, nullptr);
        ASSERT_EQ(papers->ChildCount(), 1);
        EXPECT_EQ(DataOf(papers->children[0].get()), paper);
    }
}

TEST(CfgFormat, DeepNestingIsCutOffNotFollowed)
{
    std::string bytes;
    // 200000 nested headers and no footer at all; the parser must stop at some depth and report
    // damage instead of following every level.
    for (int i = 0; i < 200000; ++i)
        bytes += "<object:n,type:null,len:0,childobjs:1>\n";
    bool damaged = false;
    auto root = Parse(bytes, &damaged);
    EXPECT_TRUE(damaged);
    EXPECT_FALSE(root) << "nothing in it is a record";
}

TEST(CfgFormat, NamesThatWouldBreakTheirHeaderAreRefused)
{
    auto root = CfgSkeleton();
    // Each of these names contains '>' or a ",type" sequence and must be refused with a null
    // result.
    for (const WCHAR* refused : {L"a>b", L"Draft,type:null", L"x,typey", L"endobj>"})
        EXPECT_EQ(CfgAddChild(root.get(), refused, "binary", "1", 1), nullptr);
    // 128 UTF-16 'n's are 128 bytes of UTF-8, one past what a name may take.
    const std::u16string tooLong(128, u'n');
    EXPECT_EQ(CfgAddChild(root.get(), qo::W(tooLong), "binary", "1", 1), nullptr) << "longer than 127 bytes of UTF-8";
    // Names holding other tag fragments, a non-ASCII name and the empty name must all be accepted
    // and read back with their data.
    const WCHAR* kept[] = {L"name<endobj", L"childobjs", L"über größe", L"a,b:c", L""};
    for (const WCHAR* name : kept)
        ASSERT_NE(CfgAddChild(root.get(), name, "binary", "data", 4), nullptr);
    bool damaged = true;
    auto back = Parse(CfgSerialize(*root), &damaged);
    ASSERT_TRUE(back);
    EXPECT_FALSE(damaged);
    // The skeleton's version child plus the five added names.
    ASSERT_EQ(back->ChildCount(), 1 + 5);
    for (const WCHAR* name : kept) {
        CfgObject* found = CfgFindChild(back.get(), name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(DataOf(found), "data");
    }
    // Room for 8 names of 64 WCHARs each; names come in child order after version, so index 3 is
    // the third added name.
    WCHAR names[8][64];
    EXPECT_EQ(CfgListChildNames(back.get(), &names[0][0], 64, 8), 6);
    EXPECT_EQ(qo::U16(names[3]), u"über größe");
    // Removing succeeds once and fails when the name is gone, leaving 5 of the 6 children.
    EXPECT_TRUE(CfgRemoveChild(back.get(), L"childobjs"));
    EXPECT_FALSE(CfgRemoveChild(back.get(), L"childobjs"));
    EXPECT_EQ(back->ChildCount(), 5);
}

}  // namespace
