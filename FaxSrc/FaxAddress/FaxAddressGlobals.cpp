#include "FaxAddressGlobals.h"
#include "FaxJobFiles.h"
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
    return JobIdFromText(g_faxAddr.JobIdText);
}
