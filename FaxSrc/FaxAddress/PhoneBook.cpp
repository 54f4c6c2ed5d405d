/*
 * Keeps the in-memory phone book: entries identified by speed-dial number, and groups whose fixed
 * slot arrays hold members' speed-dial numbers. Texts cross between UTF-16 and the fixed ANSI
 * fields through StoreAnsiText and AnsiFieldText, so every name comparison is made on the
 * converted and possibly cut text. Messages and group-list changes go to the view set by SetView;
 * with no view they are dropped. Deleting an entry also clears its number from every group.
 */
#include "PhoneBook.h"
#include "FaxAddressGlobals.h"
#include "FaxAddressRes.h"
#include "QoWide.h"
#include <cstring>

CPhoneBook g_phoneBook;

void StoreAnsiText(char (&field)[kPhoneTextBytes + 1], const std::u16string& text)
{
    std::memset(field, 0, sizeof(field));
    // substr keeps at most 32 UTF-16 units before conversion; the loop below then cuts the
    // converted bytes to 32.
    std::string ansi = qo::Narrow(text.substr(0, kPhoneTextBytes), CP_THREAD_ACP);
    // Cut at 32 bytes without leaving half of a double-byte character behind.
    size_t len = 0;
    CPINFO info = {};
    bool dbcs = GetCPInfo(CP_THREAD_ACP, &info) && info.MaxCharSize > 1;
    // Walks whole characters, counting a lead byte as two. Example: with 31 bytes taken and a lead
    // byte next, 31+2 > 32 stops the walk at 31. A lead byte that is the text's last byte is
    // dropped as well.
    while (len < ansi.size()) {
        size_t step = 1;
        if (dbcs && IsDBCSLeadByteEx(CP_THREAD_ACP, static_cast<BYTE>(ansi[len])))
            step = 2;
        if (len + step > static_cast<size_t>(kPhoneTextBytes) || len + step > ansi.size())
            break;
        len += step;
    }
    // The memset leaves every byte from len to 32 zero, so the field stays terminated.
    std::memcpy(field, ansi.data(), len);
}

std::u16string AnsiFieldText(const char* field)
{
    // strnlen stops at 32, so a field with no terminator within its first 32 bytes is read only
    // that far.
    return qo::Widen(std::string_view(field, strnlen(field, kPhoneTextBytes)), CP_THREAD_ACP);
}

void CPhoneBook::Message(UINT text, UINT title) const
{
    if (view_)
        view_->ShowMessage(text, title);
}

int CPhoneBook::FirstFreeSpeedDialNumber() const
{
    for (int n = 1; n <= kMaxPhoneEntries; ++n)
        if (!FindEntry(n))
            return n;
    return -1;
}

std::vector<int> CPhoneBook::FreeSpeedDialNumbers() const
{
    std::vector<int> free;
    for (int n = 1; n <= kMaxPhoneEntries; ++n)
        if (!FindEntry(n))
            free.push_back(n);
    return free;
}

const Tag_PhoneInfo* CPhoneBook::FindEntry(int speedDial) const
{
    for (const Tag_PhoneInfo& e : entries)
        if (e.nSpeedDial == speedDial)
            return &e;
    return nullptr;
}

void CPhoneBook::AddPhoneEntry(int number, const std::u16string& name, const std::u16string& fax,
                               const std::u16string& groupName)
{
    Tag_PhoneInfo record;
    std::memset(&record, 0, sizeof(record));
    record.nSpeedDial = number;
    StoreAnsiText(record.szName, name);
    StoreAnsiText(record.szFaxNumber, fax);
    entries.push_back(record);
    // Any group-full message shows here. An unknown group name leaves the entry added but in no
    // group, and the "no group" text joins nothing.
    bool showFull = true;
    SetGroupMembership(groupName, number, true, &showFull);
}

void CPhoneBook::PutPhoneEntry(const Tag_PhoneInfo& record, size_t n)
{
    // Only the first n entries are searched. A number that appears only past them, or nowhere, is
    // appended as a new entry.
    for (size_t i = 0; i < n && i < entries.size(); ++i) {
        if (entries[i].nSpeedDial == record.nSpeedDial) {
            entries[i] = record;
            return;
        }
    }
    entries.push_back(record);
}

bool CPhoneBook::DeletePhoneEntry(int number, const std::u16string& name, const std::u16string& fax)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        const Tag_PhoneInfo& e = entries[i];
        // All three must match the stored, converted texts, so a name longer than 32 bytes never
        // equals its cut field.
        if (e.nSpeedDial == number && AnsiFieldText(e.szName) == name && AnsiFieldText(e.szFaxNumber) == fax) {
            entries.erase(entries.begin() + i);
            RemoveFromAllGroups(number);
            return true;
        }
    }
    return false;
}

void CPhoneBook::RemoveFromAllGroups(int number)
{
    // Members are BYTEs, so numbers outside 1..255 cannot be in any slot.
    if (number <= 0 || number > 255)
        return;
    for (Tag_GroupInfo& g : groups) {
        // Checks every slot, so duplicate slots are cleared too.
        for (BYTE& slot : g.Members) {
            if (slot == number) {
                slot = 0;
                if (g.nMemberCount > 0)
                    --g.nMemberCount;
            }
        }
    }
}

bool CPhoneBook::IsMember(size_t groupIndex, int number) const
{
    if (groupIndex >= groups.size() || number <= 0 || number > 255)
        return false;
    for (BYTE slot : groups[groupIndex].Members)
        if (slot == number)
            return true;
    return false;
}

bool CPhoneBook::SetGroupMembership(const std::u16string& groupName, int number, bool add, bool* showFull)
{
    if (groupName == LoadResString(IDS_NO_GROUP))
        return true;
    size_t index = 0;
    if (!FindGroup(groupName, &index))
        return false;
    return SetGroupMembershipAt(index, number, add, showFull);
}

bool CPhoneBook::SetGroupMembershipAt(size_t groupIndex, int number, bool add, bool* showFull)
{
    if (groupIndex >= groups.size() || number <= 0 || number > 255)
        return false;
    Tag_GroupInfo& g = groups[groupIndex];
    if (add) {
        // Checked before fullness, so joining a full group the number already belongs to still
        // succeeds.
        if (IsMember(groupIndex, number))
            return true;
        if (g.nMemberCount >= kMaxGroupMembers) {
            // The first refusal clears the caller's flag, so a batch sharing one flag shows the
            // message once; a null flag never shows it.
            if (showFull && *showFull) {
                Message(IDS_GROUP_FULL, IDS_CHANGE_GROUP);
                *showFull = false;
            }
            return false;
        }
        // Takes the first free slot; because slots are not packed, a freed middle slot is reused
        // before later ones.
        for (BYTE& slot : g.Members) {
            if (slot == 0) {
                slot = static_cast<BYTE>(number);
                ++g.nMemberCount;
                break;
            }
        }
        return true;
    }
    // Leaving clears only the first matching slot and returns true even when the number was not a
    // member.
    for (BYTE& slot : g.Members) {
        if (slot == number) {
            slot = 0;
            if (g.nMemberCount > 0)
                --g.nMemberCount;
            break;
        }
    }
    return true;
}

int CPhoneBook::FindFreeGroupNumber() const
{
    // Lowest number from 1 to 10 that no group uses, so a deleted group's number is reused.
    for (int n = 1; n <= kMaxGroups; ++n) {
        bool used = false;
        for (const Tag_GroupInfo& g : groups)
            used = used || g.nGroupNo == n;
        if (!used)
            return n;
    }
    Message(IDS_TOO_MANY_GROUPS, IDS_ADD);
    return -1;
}

bool CPhoneBook::CreateGroup(const std::u16string& name)
{
    Tag_GroupInfo g;
    std::memset(&g, 0, sizeof(g));
    StoreAnsiText(g.szName, name);
    int number = FindFreeGroupNumber();
    // Nothing is appended when all ten numbers are taken; the message has already been shown.
    if (number < 0)
        return false;
    g.nGroupNo = static_cast<BYTE>(number);
    groups.push_back(g);
    // Passes the stored name, which differs from name when conversion cut it to 32 bytes.
    if (view_)
        view_->OnGroupAppended(GroupName(groups.size() - 1));
    return true;
}

bool CPhoneBook::DeleteGroupByName(const std::u16string& name)
{
    size_t index = 0;
    return FindGroup(name, &index) && DeleteGroupAt(index);
}

bool CPhoneBook::DeleteGroupAt(size_t index)
{
    if (index >= groups.size())
        return false;
    groups.erase(groups.begin() + index);
    // The index is the group's position before the erase. Members of other groups and the entries
    // are untouched.
    if (view_)
        view_->OnGroupRemoved(static_cast<int>(index));
    return true;
}

bool CPhoneBook::RenameGroup(const std::u16string& oldName, const std::u16string& newName)
{
    size_t index = 0;
    if (!FindGroup(oldName, &index))
        return false;
    StoreAnsiText(groups[index].szName, newName);
    return true;
}

bool CPhoneBook::FindGroup(const std::u16string& name, size_t* index) const
{
    for (size_t i = 0; i < groups.size(); ++i) {
        // The first group with an exactly equal name wins; case matters.
        if (AnsiFieldText(groups[i].szName) == name) {
            if (index)
                *index = i;
            return true;
        }
    }
    return false;
}

bool CPhoneBook::GroupNumberByName(const std::u16string& name, int* number) const
{
    size_t index = 0;
    if (!FindGroup(name, &index))
        return false;
    if (number)
        *number = groups[index].nGroupNo;
    return true;
}

bool CPhoneBook::GroupExists(const std::u16string& name) const
{
    return FindGroup(name, nullptr);
}

std::u16string CPhoneBook::GroupName(size_t index) const
{
    return index < groups.size() ? AnsiFieldText(groups[index].szName) : std::u16string();
}

bool CPhoneBook::IsReservedGroupName(const std::u16string& name)
{
    // Loaded on each call, so the names follow the currently loaded string resources.
    return name == LoadResString(IDS_ALL_GROUPS) || name == LoadResString(IDS_NO_GROUP) ||
           name == LoadResString(IDS_NEW_GROUP);
}

std::u16string CPhoneBook::GroupTextOf(int number) const
{
    std::u16string text;
    for (size_t i = 0; i < groups.size(); ++i)
        if (IsMember(i, number))
            text += GroupName(i) + u"\\";
    // Drops the separator after the last name. Example: a member of groups A and B gives "A\B"; a
    // member of none gives the no-group text.
    while (!text.empty() && text.back() == u'\\')
        text.pop_back();
    return text.empty() ? LoadResString(IDS_NO_GROUP) : text;
}

bool CPhoneBook::IsUngrouped(int number) const
{
    // Also true for numbers outside 1..255, which IsMember never finds.
    for (size_t i = 0; i < groups.size(); ++i)
        if (IsMember(i, number))
            return false;
    return true;
}
