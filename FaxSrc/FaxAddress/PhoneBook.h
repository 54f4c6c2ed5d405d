// The phone book of one run: up to 200 speed-dial entries and up to 10 groups of up to 99 members, the
// same records the device keeps. Texts are stored as ANSI in the thread's code page, at most 32 bytes.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

constexpr int kMaxPhoneEntries = 200;
constexpr int kMaxGroups = 10;
constexpr int kMaxGroupMembers = 99;
constexpr int kMaxRecipients = 99;
constexpr int kPhoneTextBytes = 32;

struct Tag_PhoneInfo {
    int nSpeedDial;                        // 1 to 200, the entry's identity
    char szName[kPhoneTextBytes + 1];      // ANSI, zero-terminated
    char szFaxNumber[kPhoneTextBytes + 1]; // ANSI, zero-terminated
};

struct Tag_GroupInfo {
    BYTE nGroupNo;                         // 1 to 10
    char szName[kPhoneTextBytes + 1];      // ANSI, zero-terminated, unique among the groups
    BYTE nMemberCount;                     // number of non-zero member slots
    BYTE Members[kMaxGroupMembers];        // speed-dial numbers, 0 = free slot; not kept packed
};

// What the phone book asks of the window that shows it: messages, and the group filter list, whose items
// are "all groups", "no group" and then one item per group in group order.
class IPhoneBookView {
public:
    virtual ~IPhoneBookView() = default;
    virtual void ShowMessage(UINT textId, UINT titleId) = 0;
    virtual void OnGroupAppended(const std::u16string& name) = 0;
    virtual void OnGroupRemoved(int groupIndex) = 0;
};

// Stores text converted to the thread's ANSI code page, cut to 32 bytes on a character boundary.
void StoreAnsiText(char (&field)[kPhoneTextBytes + 1], const std::u16string& text);
std::u16string AnsiFieldText(const char* field);

class CPhoneBook {
public:
    std::vector<Tag_PhoneInfo> entries;  // insertion order (the device's order after a read)
    std::vector<Tag_GroupInfo> groups;   // creation order

    void SetView(IPhoneBookView* view) { view_ = view; }
    IPhoneBookView* View() const { return view_; }

    int FirstFreeSpeedDialNumber() const;  // -1 when all 200 are used
    std::vector<int> FreeSpeedDialNumbers() const;
    const Tag_PhoneInfo* FindEntry(int speedDial) const;
    void AddPhoneEntry(int number, const std::u16string& name, const std::u16string& fax,
                       const std::u16string& groupName);
    void PutPhoneEntry(const Tag_PhoneInfo& record, size_t n);
    bool DeletePhoneEntry(int number, const std::u16string& name, const std::u16string& fax);
    void RemoveFromAllGroups(int number);
    // add = true joins, false leaves. showFull: in and out; the group-full message clears it.
    bool SetGroupMembership(const std::u16string& groupName, int number, bool add, bool* showFull);
    bool SetGroupMembershipAt(size_t groupIndex, int number, bool add, bool* showFull);
    bool IsMember(size_t groupIndex, int number) const;

    int FindFreeGroupNumber() const;  // shows the ten-groups message and gives -1 when all are used
    bool CreateGroup(const std::u16string& name);
    bool DeleteGroupByName(const std::u16string& name);
    bool DeleteGroupAt(size_t index);
    bool RenameGroup(const std::u16string& oldName, const std::u16string& newName);
    bool FindGroup(const std::u16string& name, size_t* index) const;  // false when no group has the name
    bool GroupNumberByName(const std::u16string& name, int* number) const;
    bool GroupExists(const std::u16string& name) const;
    std::u16string GroupName(size_t index) const;
    // The names that mark the group filter's own items and the add dialog's "new group" item.
    static bool IsReservedGroupName(const std::u16string& name);
    // Group names holding the number joined by "\", or the "no group" text.
    std::u16string GroupTextOf(int number) const;
    bool IsUngrouped(int number) const;

    void Clear() { entries.clear(); groups.clear(); }

private:
    IPhoneBookView* view_ = nullptr;
    void Message(UINT text, UINT title) const;
};

// The process-wide phone book.
extern CPhoneBook g_phoneBook;
