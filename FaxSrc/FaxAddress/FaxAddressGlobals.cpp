#include "FaxAddressGlobals.h"
#include "QoWide.h"

FaxAddressGlobals g_faxAddr;

HINSTANCE FaxAddrResources()
{
    return g_faxAddr.AddressBookResourceDll ? g_faxAddr.AddressBookResourceDll : GetModuleHandleW(nullptr);
}

std::u16string LoadResString(UINT id)
{
    const WCHAR* text = nullptr;
    int n = LoadStringW(FaxAddrResources(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (n <= 0 || !text)
        return {};
    return qo::U16(text, n);
}

int JobIdNumber()
{
    // wcstol semantics: optional blanks and sign, then decimal digits; anything else ends the number.
    const std::u16string& t = g_faxAddr.JobIdText;
    size_t i = 0;
    while (i < t.size() && (t[i] == u' ' || (t[i] >= u'\t' && t[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    long long value = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        value = value * 10 + (t[i] - u'0');
        if (value > 0x80000000LL)
            value = 0x80000000LL;
    }
    if (negative)
        value = -value;
    if (value > 0x7FFFFFFFLL)
        value = 0x7FFFFFFFLL;
    return static_cast<int>(value);
}
