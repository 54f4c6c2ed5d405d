// A job's record as GetJobW level 2 gives it, one "field=value" line per field (all but Time, the
// milliseconds since submission), so that the printing process's view and another process's can be compared
// whole. Used by the job tests and by qojobholder, which plain Win32 builds.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <string>

namespace spooltest {

inline std::u16string JobViewNumber(unsigned long long n)
{
    std::u16string digits;
    do {
        digits.insert(digits.begin(), char16_t(u'0' + n % 10));
        n /= 10;
    } while (n);
    return digits;
}

inline std::u16string JobView(const JOB_INFO_2W& job)
{
    std::u16string view;
    auto text = [&](const char16_t* name, const WCHAR* value) {
        view += name;
        view += value ? u"=\"" + std::u16string(reinterpret_cast<const char16_t*>(value)) + u"\"\n" : u"=null\n";
    };
    auto number = [&](const char16_t* name, unsigned long long value) {
        view += name;
        view += u"=" + JobViewNumber(value) + u"\n";
    };
    number(u"JobId", job.JobId);
    text(u"Printer", job.pPrinterName);
    text(u"Machine", job.pMachineName);
    text(u"User", job.pUserName);
    text(u"Document", job.pDocument);
    text(u"NotifyName", job.pNotifyName);
    text(u"Datatype", job.pDatatype);
    text(u"PrintProcessor", job.pPrintProcessor);
    text(u"Parameters", job.pParameters);
    text(u"Driver", job.pDriverName);
    if (job.pDevMode) {  // its size and a checksum of all its bytes
        const BYTE* bytes = reinterpret_cast<const BYTE*>(job.pDevMode);
        size_t size = size_t(job.pDevMode->dmSize) + job.pDevMode->dmDriverExtra;
        unsigned long long sum = 1469598103934665603ull;
        for (size_t i = 0; i < size; i++)
            sum = (sum ^ bytes[i]) * 1099511628211ull;
        number(u"DevModeSize", size);
        number(u"DevModeSum", sum);
    } else {
        view += u"DevMode=null\n";
    }
    text(u"StatusText", job.pStatus);
    number(u"Status", job.Status);
    number(u"Priority", job.Priority);
    number(u"Position", job.Position);
    number(u"StartTime", job.StartTime);
    number(u"UntilTime", job.UntilTime);
    number(u"TotalPages", job.TotalPages);
    number(u"Size", job.Size);
    const SYSTEMTIME& t = job.Submitted;
    number(u"Submitted", ((((t.wYear * 100ull + t.wMonth) * 100 + t.wDay) * 100 + t.wHour) * 100 + t.wMinute) * 100000 +
                             t.wSecond * 1000 + t.wMilliseconds);
    number(u"PagesPrinted", job.PagesPrinted);
    return view;
}

}  // namespace spooltest
