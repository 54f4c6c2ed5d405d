// The settings-file format on bytes: writer, reader, damaged input and names that cannot be stored.
#include "qotest.h"

#include "CfgFile.h"
#include "QoWide.h"

#include <cstring>

namespace {

// The exact bytes CfgSerialize gives for CfgSkeleton: a cfgobj root with one "version" child whose
// len of 6 counts the five characters and the NUL after them; data follows its header directly,
// and each header and end tag ends in LF.
const std::string kSkeleton = std::string("<object:cfgobj,type:null,len:0,childobjs:1>\n") +
                              "<object:version,type:string,len:6,childobjs:0>1.001" + std::string(1, '\0') +
                              "<endobj>\n<endobj>\n";

std::unique_ptr<CfgObject> Parse(const std::string& bytes, bool* damaged)
{
    // CfgParse may hand back the records it read before a fault, with *damaged set, so callers
    // check both the tree and the flag.
    return CfgParse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), damaged);
}

std::string DataOf(const CfgObject* object)
{
    // Takes dataLength bytes rather than data.size(), since the buffer holds 32 zero bytes beyond
    // the data (see the skeleton test).
    return std::string(reinterpret_cast<const char*>(object->data.data()), object->dataLength);
}

// root -> UIParam -> watermarksetting {A, B, C} with data that looks like tags.
std::unique_ptr<CfgObject> SampleTree()
{
    auto root = CfgSkeleton();
    CfgObject* params = CfgAddChild(root.get(), L"UIParam", "null", nullptr, 0);
    CfgAddChild(params, L"savesetting", "null", nullptr, 0);
    CfgObject* marks = CfgAddChild(params, L"watermarksetting", "null", nullptr, 0);
    // The first payload looks like two end tags and the second holds a NUL and the start of a
    // header (3 + 1 + 9 = 13 bytes), so only a reader that takes exactly len bytes gets them back
    // whole.
    const std::string payloads[] = {"<endobj>\n<endobj>\n", std::string("x>y\0<object:z", 13), "plain"};
    const WCHAR* names[] = {L"A", L"B", L"C"};
    for (int i = 0; i < 3; ++i)
        CfgAddChild(marks, names[i], "binary", payloads[i].data(), static_cast<int>(payloads[i].size()));
    return root;
}

TEST(CfgFormat, SkeletonAndEmptyContainerBytes)
{
    EXPECT_EQ(CfgSerialize(*CfgSkeleton()), kSkeleton);
    auto empty = CfgSkeleton();
    empty->children.clear();
    // With no children the root's childobjs becomes 0 and its end tag follows its header at once.
    EXPECT_EQ(CfgSerialize(*empty), "<object:cfgobj,type:null,len:0,childobjs:0>\n<endobj>\n");
    bool damaged = true;
    auto root = Parse(kSkeleton, &damaged);
    ASSERT_TRUE(root);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(root->name, "cfgobj");
    ASSERT_EQ(root->ChildCount(), 1);
    EXPECT_EQ(DataOf(root->children[0].get()), std::string("1.001\0", 6));
    EXPECT_EQ(root->children[0]->data.size(), 6u + 32u) << "data buffers carry 32 zero bytes";
}

TEST(CfgFormat, DataIsTakenByLengthAndWritingWhatWasReadGivesTheSameBytes)
{
    const std::string bytes = CfgSerialize(*SampleTree());
    bool damaged = true;
    auto root = Parse(bytes, &damaged);
    ASSERT_TRUE(root);
    EXPECT_FALSE(damaged);
    CfgObject* marks = CfgFindChild(CfgFindChild(root.get(), L"UIParam"), L"watermarksetting");
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->ChildCount(), 3);
    EXPECT_EQ(DataOf(marks->children[0].get()), "<endobj>\n<endobj>\n");
    EXPECT_EQ(DataOf(marks->children[1].get()), std::string("x>y\0<object:z", 13));
    // Writing the tree just read must reproduce the input byte for byte, tag-like payloads
    // included.
    EXPECT_EQ(CfgSerialize(*root), bytes);
}

TEST(CfgFormat, EveryCutKeepsTheRecordsReadBeforeIt)
{
    const std::string bytes = CfgSerialize(*SampleTree());
    struct Record {
        const WCHAR* name;
        size_t dataEnd;
    } records[] = {{L"A", 0}, {L"B", 0}, {L"C", 0}};
    for (Record& r : records) {
        std::string header = "<object:" + std::string(1, static_cast<char>(r.name[0])) + ",type:binary,len:";
        size_t at = bytes.find(header);
        ASSERT_NE(at, std::string::npos);
        // The header ends at the first '>' after "childobjs"; the data starts right after it, so
        // dataEnd is the index one past the record's last data byte.
        size_t close = bytes.find('>', bytes.find("childobjs", at));
        // atoi stops at the comma after the digits of len.
        int length = atoi(bytes.c_str() + at + header.size());
        r.dataEnd = close + 1 + length;
    }
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        bool damaged = false;
        auto root = Parse(bytes.substr(0, cut), &damaged);
        // Cut ranges from 0 to size-1, so only the prefix lacking just the final LF reads as
        // whole; the empty prefix counts as damaged.
        EXPECT_EQ(damaged, cut < bytes.size() - 1) << "only the last LF may be missing";
        CfgObject* params = root ? CfgFindChild(root.get(), L"UIParam") : nullptr;
        CfgObject* marks = params ? CfgFindChild(params, L"watermarksetting") : nullptr;
        for (const Record& r : records) {
            CfgObject* record = marks ? CfgFindChild(marks, r.name) : nullptr;
            // A record whose data ends at byte 200 is expected from cut 200 on, even without its
            // end tag, and absent at cut 199.
            if (r.dataEnd <= cut)
                ASSERT_NE(record, nullptr);
            else
                ASSERT_EQ(record, nullptr) << "a record cut short is dropped, not kept with part of its data";
        }
    }
}

TEST(CfgFormat, MalformedTagsStopTheReaderSafely)
{
    const std::string good = "<object:cfgobj,type:null,len:0,childobjs:2>\n"
                             "<object:a,type:binary,len:1,childobjs:0>1<endobj>\n";
    // Each case follows the complete record a; the reader must keep a, drop b and report damage.
    const std::string cases[] = {
        good + "<" + std::string(300, 'q') + "childobjs:0>",                     // tag longer than 255 bytes
        good + "<objekt:b,type:binary,len:1,childobjs:0>2<endobj>\n<endobj>\n",   // not a header
        good + "<object:b,type:binary,len:x1,childobjs:0>2<endobj>\n<endobj>\n",  // len not a number
        good + "<object:b,type:binary,len:99999999999,childobjs:0>2<endobj>\n",   // len past the end
        good + "<object:b;type:binary,len:1,childobjs:0>2<endobj>\n",             // name never ends
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(good.size(), 40));
        bool damaged = false;
        auto root = Parse(bytes, &damaged);
        EXPECT_TRUE(damaged);
        ASSERT_TRUE(root);
        ASSERT_NE(CfgFindChild(root.get(), L"a"), nullptr);
        EXPECT_EQ(CfgFindChild(root.get(), L"b"), nullptr);
    }
}

TEST(CfgFormat, DeepNestingIsCutOffNotFollowed)
{
    std::string bytes;
    // 200000 nested headers with no end tags; the reader must stop descending rather than follow
    // them all.
    for (int i = 0; i < 200000; ++i)
        bytes += "<object:n,type:null,len:0,childobjs:1>\n";
    bool damaged = false;
    auto root = Parse(bytes, &damaged);
    EXPECT_TRUE(damaged);
    ASSERT_TRUE(root);
    // Depth counts the root, then each level reached through a single child; at most 32 levels may
    // survive, and the cut tree must still serialize.
    int depth = 1;
    for (CfgObject* o = root.get(); o->ChildCount() == 1; o = o->children[0].get())
        ++depth;
    EXPECT_LE(depth, 32);
    EXPECT_FALSE(CfgSerialize(*root).empty());
}

TEST(CfgFormat, NamesThatWouldBreakTheirHeaderAreRefused)
{
    auto root = CfgSkeleton();
    // Each refused name contains '>' or ",type", the shapes this test treats as breaking a header;
    // the kept names below contain neither.
    for (const WCHAR* refused : {L"a>b", L"Draft,type:null", L"x,typey", L"endobj>"})
        EXPECT_EQ(CfgAddChild(root.get(), refused, "binary", "1", 1), nullptr);
    const std::u16string tooLong(128, u'n');
    // 128 ASCII characters make 128 UTF-8 bytes, one past the limit.
    EXPECT_EQ(CfgAddChild(root.get(), qo::W(tooLong), "binary", "1", 1), nullptr) << "longer than 127 bytes of UTF-8";
    // The length limit counts UTF-8 bytes, so ü, ö and ß take two each; an empty name is accepted.
    const WCHAR* kept[] = {L"name<endobj", L"childobjs", L"über größe", L"a,b:c", L""};
    for (const WCHAR* name : kept)
        ASSERT_NE(CfgAddChild(root.get(), name, "binary", "data", 4), nullptr);
    bool damaged = true;
    auto back = Parse(CfgSerialize(*root), &damaged);
    ASSERT_TRUE(back);
    EXPECT_FALSE(damaged);
    // The skeleton's version child plus the five kept names.
    ASSERT_EQ(back->ChildCount(), 1 + 5);
    for (const WCHAR* name : kept) {
        CfgObject* found = CfgFindChild(back.get(), name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(DataOf(found), "data");
    }
    WCHAR names[8][64];
    // Eight rows of 64 characters; six names come back in insertion order, so row 3 holds the
    // third kept name after "version".
    EXPECT_EQ(CfgListChildNames(back.get(), &names[0][0], 64, 8), 6);
    EXPECT_EQ(qo::U16(names[3]), u"über größe");
    EXPECT_TRUE(CfgRemoveChild(back.get(), L"childobjs"));
    // Only one child bore the name, so a second removal finds nothing and the count drops from 6
    // to 5 just once.
    EXPECT_FALSE(CfgRemoveChild(back.get(), L"childobjs"));
    EXPECT_EQ(back->ChildCount(), 5);
}

}  // namespace
