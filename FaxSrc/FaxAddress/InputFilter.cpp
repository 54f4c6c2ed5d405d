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

bool ImportedFaxNumber(const std::u16string& text, size_t maxLength, std::u16string* number)
{
    number->clear();
    std::u16string out;
    bool digit = false;
    for (char16_t c : TrimBlanks(text)) {
        if (NumberChar(c)) {
            out += c;
            digit = digit || IsDigit(c);
        } else if (c != u' ' && c != u'\t' && c != u'.' && c != u'(' && c != u')') {
            return false;
        }
    }
    if (!digit || out.size() > maxLength)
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
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0x3000;
}

std::u16string TrimBlanks(const std::u16string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::u16string TrimLeadingBlanks(const std::u16string& text)
{
    size_t b = 0;
    while (b < text.size() && IsBlank(text[b]))
        ++b;
    return text.substr(b);
}
