/*
 * Tests the phone book model through its public entries and groups fields and a RecordingView that
 * captures what the model reports to the window. Each test builds entries with AddPhoneEntry or
 * FillEntries, then checks speed-dial numbering, text cutting, group limits, membership, deletion
 * and overwriting. SetUp attaches the view before every test, so each message and group notice
 * lands in it.
 */
#include "qotest.h"
#include "FaxAddressRes.h"
#include "PhoneBook.h"
#include "PhoneBookTestSupport.h"
#include "QoWide.h"

namespace {

class PhoneBookTest : public ::testing::Test {
protected:
    CPhoneBook book;
    RecordingView view;
    void SetUp() override { book.SetView(&view); }
    // Copies every one of the kMaxGroupMembers slots, zero gaps included, so tests can check
    // positions; a missing group fails the expectation and falls back to index 0.
    std::vector<int> MembersOf(const std::u16string& group)
    {
        size_t i = 0;
        EXPECT_TRUE(book.FindGroup(group, &i));
        return std::vector<int>(book.groups[i].Members, book.groups[i].Members + kMaxGroupMembers);
    }
};

TEST_F(PhoneBookTest, FreeNumbersFillTheGaps)
{
    FillEntries(book, {1, 2, 4});
    // With 1, 2 and 4 taken, the lowest unused number is 3; once 3 is added it becomes 5.
    EXPECT_EQ(book.FirstFreeSpeedDialNumber(), 3);
    book.AddPhoneEntry(3, u"C", u"3", u"未分组");
    EXPECT_EQ(book.FirstFreeSpeedDialNumber(), 5);
    // Once 1 to 200 are all used, the test expects -1 and an empty free list.
    for (int n = 5; n <= 200; ++n)
        book.AddPhoneEntry(n, u"x", u"1", u"未分组");
    EXPECT_EQ(book.FirstFreeSpeedDialNumber(), -1);
    EXPECT_TRUE(book.FreeSpeedDialNumbers().empty());
}

TEST_F(PhoneBookTest, TextsAreCutTo32BytesOnACharacterBoundary)
{
    // Forty single-byte characters in each field are cut to 32.
    book.AddPhoneEntry(1, std::u16string(40, u'a'), std::u16string(40, u'1'), u"未分组");
    EXPECT_EQ(std::string(book.entries[0].szName), std::string(32, 'a'));
    EXPECT_EQ(std::string(book.entries[0].szFaxNumber), std::string(32, '1'));

    LCID old = GetThreadLocale();
    SetThreadLocale(MAKELCID(0x0804, SORT_DEFAULT));  // code page 936: two bytes per Chinese character
    // Before cutting this is 1 + 20 × 2 = 41 bytes.
    book.AddPhoneEntry(2, u"a" + std::u16string(20, u'中'), u"1", u"未分组");
    // Restored so later tests keep the original locale.
    SetThreadLocale(old);
    EXPECT_EQ(strlen(book.entries[1].szName), 31u);  // "a" and 15 characters; the 16th would not fit
}

TEST_F(PhoneBookTest, GroupNumbersAndLimits)
{
    for (const char16_t* name : {u"G1", u"G2", u"G3"})
        ASSERT_TRUE(book.CreateGroup(name));
    // Creation is reported to the view in order.
    EXPECT_EQ(view.appended, (std::vector<std::u16string>{u"G1", u"G2", u"G3"}));
    ASSERT_TRUE(book.DeleteGroupByName(u"G2"));
    // G2 sat at index 1, and its number 2 becomes the lowest free group number.
    EXPECT_EQ(view.removed, std::vector<int>{1});
    EXPECT_EQ(book.FindFreeGroupNumber(), 2);
    EXPECT_FALSE(book.DeleteGroupByName(u"G2"));
    // With G1, G3 and eight more there are ten groups, and no message is shown yet.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(book.CreateGroup(u"More" + std::u16string(1, char16_t(u'a' + i))));
    EXPECT_TRUE(view.messages.empty());
    // The eleventh is refused with a single message pairing the too-many-groups text with the add
    // title.
    EXPECT_FALSE(book.CreateGroup(u"Eleventh"));
    EXPECT_EQ(book.groups.size(), 10u);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], std::make_pair(UINT(IDS_TOO_MANY_GROUPS), UINT(IDS_ADD)));
}

TEST_F(PhoneBookTest, GroupTextJoinsGroupNamesInGroupOrder)
{
    FillEntries(book, {1, 2});
    book.CreateGroup(u"Family");
    book.CreateGroup(u"Work");
    bool full = true;
    // Work is joined before Family, yet the text follows group order, separated by a backslash.
    book.SetGroupMembership(u"Work", 1, true, &full);
    book.SetGroupMembership(u"Family", 1, true, &full);
    EXPECT_EQ(book.GroupTextOf(1), u"Family\\Work");
    EXPECT_EQ(book.GroupTextOf(2), u"未分组");
    // The "no group" name changes nothing, add or remove.
    EXPECT_TRUE(book.SetGroupMembership(u"未分组", 2, true, &full));
    EXPECT_TRUE(book.SetGroupMembership(u"未分组", 1, false, &full));
    EXPECT_EQ(book.GroupTextOf(1), u"Family\\Work");
    // A group that does not exist: false.
    EXPECT_FALSE(book.SetGroupMembership(u"Nobody", 1, true, &full));
    // On failure the out value is left alone, so -5 survives.
    int number = -5;
    EXPECT_FALSE(book.GroupNumberByName(u"Nobody", &number));
    EXPECT_EQ(number, -5);
}

TEST_F(PhoneBookTest, DeletingAnEntryClearsItsSlotsWithoutPacking)
{
    FillEntries(book, {3, 7, 9});
    book.CreateGroup(u"A");
    book.CreateGroup(u"B");
    bool full = true;
    for (int n : {3, 7, 9})
        book.SetGroupMembership(u"A", n, true, &full);
    book.SetGroupMembership(u"B", 7, true, &full);
    // Adding a present member again returns true and keeps the count at 3.
    EXPECT_TRUE(book.SetGroupMembership(u"A", 7, true, &full));  // already there: no change
    EXPECT_EQ(book.groups[0].nMemberCount, 3);

    // Deletion needs the fax number to match, not only the speed dial.
    EXPECT_FALSE(book.DeletePhoneEntry(7, u"Name7", u"wrong"));
    EXPECT_TRUE(book.DeletePhoneEntry(7, u"Name7", u"5557"));
    EXPECT_EQ(book.entries.size(), 2u);
    std::vector<int> a = MembersOf(u"A");
    // Entry 7's slot becomes 0 in place, and 9 is not moved up.
    EXPECT_EQ((std::vector<int>(a.begin(), a.begin() + 3)), (std::vector<int>{3, 0, 9}));
    EXPECT_EQ(book.groups[0].nMemberCount, 2);
    EXPECT_EQ(book.groups[1].nMemberCount, 0);
    EXPECT_FALSE(book.DeletePhoneEntry(7, u"Name7", u"5557"));  // a second row of the same entry
}

TEST_F(PhoneBookTest, DuplicatesDeleteByNumber)
{
    book.AddPhoneEntry(1, u"Ann", u"100", u"未分组");
    book.AddPhoneEntry(2, u"Ann", u"100", u"未分组");
    // Both records have the same name and fax, so the speed dial picks which one goes.
    EXPECT_TRUE(book.DeletePhoneEntry(2, u"Ann", u"100"));
    ASSERT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(book.entries[0].nSpeedDial, 1);
}

TEST_F(PhoneBookTest, AFullGroupRefusesAndTellsOncePerBatch)
{
    for (int n = 1; n <= 101; ++n)
        book.AddPhoneEntry(n, u"x", u"1", u"未分组");
    book.CreateGroup(u"Big");
    bool full = true;
    // The group holds 99 members.
    for (int n = 1; n <= 99; ++n)
        ASSERT_TRUE(book.SetGroupMembership(u"Big", n, true, &full));
    EXPECT_FALSE(book.SetGroupMembership(u"Big", 100, true, &full));
    // Both refusals share the flag, and the view records only one group-full message.
    EXPECT_FALSE(book.SetGroupMembership(u"Big", 101, true, &full));
    EXPECT_EQ(view.messages, (std::vector<std::pair<UINT, UINT>>{{IDS_GROUP_FULL, IDS_CHANGE_GROUP}}));
    EXPECT_EQ(book.groups[0].nMemberCount, 99);
    // An entry added straight into a full group is kept, ungrouped.
    book.AddPhoneEntry(150, u"late", u"2", u"Big");
    EXPECT_EQ(book.GroupTextOf(150), u"未分组");
}

TEST_F(PhoneBookTest, PutPhoneEntryOverwritesWithinTheFirstN)
{
    FillEntries(book, {1, 2});
    Tag_PhoneInfo r = {};
    r.nSpeedDial = 2;
    strcpy(r.szName, "New");
    // A count of 2 lets the record replace the matching entry among the first two, so the size
    // stays 2.
    book.PutPhoneEntry(r, 2);
    ASSERT_EQ(book.entries.size(), 2u);
    EXPECT_STREQ(book.entries[1].szName, "New");
    book.PutPhoneEntry(r, 0);  // as the device read does: append
    EXPECT_EQ(book.entries.size(), 3u);
}

TEST_F(PhoneBookTest, RenameAndReservedNames)
{
    book.CreateGroup(u"Old");
    EXPECT_TRUE(book.RenameGroup(u"Old", u"New"));
    // After the rename the old name no longer exists.
    EXPECT_FALSE(book.RenameGroup(u"Old", u"Other"));
    EXPECT_TRUE(book.GroupExists(u"New"));
    for (const char16_t* name : {u"所有分组", u"未分组", u"新建组"})
        EXPECT_TRUE(CPhoneBook::IsReservedGroupName(name));
    // A trailing space makes the name unreserved, so the match is exact.
    EXPECT_FALSE(CPhoneBook::IsReservedGroupName(u"所有分组 "));
}

}  // namespace
