// Character filters of the address book's edits and of imported texts.
#pragma once
#include <windows.h>
#include <string>

enum InputFilterKind { FILTER_NUMBER = 22, FILTER_NAME = 23, FILTER_SEARCH = 24 };

// A typed character (WM_CHAR): true when it goes into the field. fieldEmpty matters for the blank in names.
bool FilterAllowsTyped(int kind, WCHAR ch, bool fieldEmpty);
// Pasted or imported text: only the printable characters the kind allows (control characters never pass
// kinds 22 to 24); other kinds keep the text as it is.
std::u16string FilterText(int kind, const std::u16string& text);
// A fax number read from a file, as the phone book stores it: blanks, tabs, dots and brackets written between
// its characters go, digits and # * + - stay, and a "(0)" after the country code goes ("+44 (0)20 ..." is
// dialled +4420...). A number the entry dialog takes (its characters in any order, "*" or "-" alone) is taken
// as it stands. False, and nothing usable, when anything else is in it (letters, '/', "ext."), when nothing is
// left, when it is longer than maxLength, or when it holds two numbers (a "+" starting a blank-separated group
// after the first, or two groups of kWholeNumberDigits digits or more): such a number is refused whole, never
// cut or joined into another number.
constexpr int kWholeNumberDigits = 7;
bool ImportedFaxNumber(const std::u16string& text, size_t maxLength, std::u16string* number);
// Letters A to Z become a to z; nothing else changes.
std::u16string AsciiLower(std::u16string text);
bool IsBlank(char16_t ch);
std::u16string TrimBlanks(const std::u16string& text);
std::u16string TrimLeadingBlanks(const std::u16string& text);
