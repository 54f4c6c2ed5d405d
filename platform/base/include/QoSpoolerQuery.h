// The spooler's queries that are asked twice, once for the size and once to fill (EnumPrintersW,
// EnumPortsW, EnumJobsW, GetPrinterW, GetPrinterDriverW, ...). What they describe may grow between the two
// calls: a printer or port added by another program, a printer whose record another program stored. The fill
// then fails with ERROR_INSUFFICIENT_BUFFER and names the new size, and is asked again with it.
#pragma once
#include <windows.h>
#include <vector>

namespace qo {

// query(data, size, needed) is one call of the spooler's function (nullptr and 0 for the size). True with the
// answer in *buffer (empty when there is none, as an empty list); false when the query failed, with the
// spooler's last error kept.
template <class Query>
bool AskSpooler(std::vector<BYTE>* buffer, Query query)
{
    buffer->clear();
    for (int attempt = 0; attempt < 5; ++attempt) {
        DWORD needed = 0;
        if (query(buffer->empty() ? nullptr : buffer->data(), static_cast<DWORD>(buffer->size()), &needed))
            return true;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer->size())
            break;
        buffer->assign(needed, 0);
    }
    const DWORD error = GetLastError();
    buffer->clear();
    SetLastError(error);
    return false;
}

}  // namespace qo
