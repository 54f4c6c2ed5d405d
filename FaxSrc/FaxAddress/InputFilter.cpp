/*
 * Decides which characters the number, name and search fields accept, and cleans imported numbers.
 * FilterAllowsTyped judges one typed character, and FilterText applies the same rules to a whole
 * text. ImportedFaxNumber trims the text and applies WithoutTrunkZero before reducing it to one
 * dialable number. Any other filter kind passes everything.
 */
#include "InputFilter.h"

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool NumberChar(char16_t c)
{
    return IsDigit(c) || c == u'#' || c == u'*' || c == u'+' || c == u'-';
}

bool NameChar(char16_t c)
{
    if (IsLetter(c) || IsDigit(c))
        return true;
    switch (c) {
    case u'#': case u'&': case u'\'': case u'*': case u'+': case u',': case u'-': case u'.': case u'/':
    case u'@':
        return true;
    default:
        return false;
    }
}

const WCHAR kBackspace = 0x08;
const WCHAR kCopy = 0x03;

}  // namespace

bool FilterAllowsTyped(int kind, WCHAR ch, bool fieldEmpty)
{
    if (kind != FILTER_NUMBER && kind != FILTER_NAME && kind != FILTER_SEARCH)
        return true;
    if (ch == kBackspace || ch == kCopy)
        return true;
    if (kind == FILTER_NUMBER)
        return NumberChar(ch);
    // A space is never part of a number. In a name it may not be the first character, while search
    // text takes it anywhere. Backspace and the Ctrl+C character pass for every filtered kind.
    if (ch == u' ')
        return kind == FILTER_SEARCH || !fieldEmpty;
    return NameChar(ch);
}

std::u16string FilterText(int kind, const std::u16string& text)
{
    if (kind != FILTER_NUMBER && kind != FILTER_NAME && kind != FILTER_SEARCH)
        return text;
    std::u16string out;
    for (char16_t c : text) {
        bool keep;
        if (kind == FILTER_NUMBER)
            keep = NumberChar(c);
        else
            keep = NameChar(c) || c == u' ';
        if (keep)
            out += c;
    }
    return out;
}

namespace {

// "+44 (0)20 7946 0000" is dialled +44 20 7946 0000: the "(0)" written after a country code ("+cc" or
// "00cc") is the trunk prefix of calls from inside that country and is left out.
std::u16string WithoutTrunkZero(std::u16string text)
{
    size_t at = text.compare(0, 1, u"+") == 0 ? 1 : text.compare(0, 2, u"00") == 0 ? 2 : 0;
    if (at == 0)
        return text;
    size_t code = at;
    while (code < text.size() && IsDigit(text[code]))
        ++code;
    // The country code must be one to three digits: "0049-(0)30" becomes "0049-30", while "+1234
    // (0)5" is left as it is.
    if (code == at || code - at > 3)
        return text;
    size_t mark = code;
    while (mark < text.size() && (text[mark] == u' ' || text[mark] == u'\t' || text[mark] == u'-'))
        ++mark;
    if (text.compare(mark, 3, u"(0)") == 0)
        text.erase(mark, 3);
    return text;
}

}  // namespace

bool ImportedFaxNumber(const std::u16string& text, size_t maxLength, std::u16string* number)
{
    // Cleared first, so every false return leaves the number empty.
    number->clear();
    std::u16string out;
    int wholeNumbers = 0;  // blank-separated groups long enough to be a number of their own
    int groupDigits = 0;
    bool groupStart = true;
    auto endGroup = [&] {
        wholeNumbers += groupDigits >= kWholeNumberDigits;
        groupDigits = 0;
        groupStart = true;
    };
    for (char16_t c : WithoutTrunkZero(TrimBlanks(text))) {
        if (NumberChar(c)) {
            // A "+" that starts a group after the first one starts another number; inside a group it is
            // part of the number as the phone book holds it (the entry dialog takes "+" anywhere).
            if (c == u'+' && !out.empty() && groupStart)
                return false;
            out += c;
            groupDigits += IsDigit(c);
            groupStart = false;
        } else if (c == u' ' || c == u'\t') {
            endGroup();
        } else if (c != u'.' && c != u'(' && c != u')') {
            return false;
        }
    }
    endGroup();
    // More than one group of at least kWholeNumberDigits digits means several numbers. maxLength
    // is checked after the blanks are gone.
    if (out.empty() || wholeNumbers > 1 || out.size() > maxLength)
        return false;
    *number = std::move(out);
    return true;
}

std::u16string AsciiLower(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

bool IsBlank(char16_t c)
{
    // 0x3000 is the ideographic space, so full-width blanks count too.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0x3000;
}

std::u16string TrimBlanks(const std::u16string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    // All-blank text gives the empty string.
    return text.substr(b, e - b);
}

std::u16string TrimLeadingBlanks(const std::u16string& text)
{
    size_t b = 0;
    while (b < text.size() && IsBlank(text[b]))
        ++b;
    return text.substr(b);
}
