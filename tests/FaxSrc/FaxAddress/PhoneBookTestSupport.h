// A phone book view that records what the model asks of the window.
#pragma once
#include "PhoneBook.h"
#include <vector>

// Keeps each call's arguments in call order, so tests can compare whole sequences.
struct RecordingView : IPhoneBookView {
    std::vector<std::pair<UINT, UINT>> messages;
    std::vector<std::u16string> appended;
    std::vector<int> removed;
    void ShowMessage(UINT text, UINT title) override { messages.emplace_back(text, title); }
    void OnGroupAppended(const std::u16string& name) override { appended.push_back(name); }
    void OnGroupRemoved(int index) override { removed.push_back(index); }
};

// For each n this adds "Name<n>" with fax "555<n>", ungrouped. For example, 7 gives Name7 and
// 5557, which the deletion test relies on.
inline void FillEntries(CPhoneBook& book, std::initializer_list<int> numbers)
{
    for (int n : numbers) {
        std::u16string digits;
        // Widens each ASCII digit one character at a time.
        for (char c : std::to_string(n))
            digits += static_cast<char16_t>(c);
        book.AddPhoneEntry(n, u"Name" + digits, u"555" + digits, u"未分组");
    }
}
