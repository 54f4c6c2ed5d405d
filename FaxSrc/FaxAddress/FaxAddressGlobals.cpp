/*
 * Holds the one process-wide globals instance and small helpers that load strings from the current
 * resource module and convert numbers to and from list text.
 */
#include "FaxAddressGlobals.h"
#include "FaxJobFiles.h"
#include "QoWide.h"

#include <cstdlib>

FaxAddressGlobals g_faxAddr;

HINSTANCE FaxAddrResources()
{
    return g_faxAddr.AddressBookResourceDll ? g_faxAddr.AddressBookResourceDll : GetModuleHandleW(nullptr);
}

std::u16string LoadResString(UINT id)
{
    const WCHAR* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a read-only pointer into the resource and
    // returns its length; the text is not null-terminated, so n bounds the copy.
    int n = LoadStringW(FaxAddrResources(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (n <= 0 || !text)
        return {};
    return qo::U16(text, n);
}

int JobIdNumber()
{
    return JobIdFromText(g_faxAddr.JobIdText);
}

std::u16string NumberText(int n)
{
    return qo::Format(L"%d", n);
}

int ReadNumber(const std::u16string& text)
{
    return static_cast<int>(std::strtol(qo::Narrow(text, CP_THREAD_ACP).c_str(), nullptr, 10));
}
