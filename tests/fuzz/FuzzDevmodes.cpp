// DEVMODE records that applications hand to the two drivers: converted and merged into the drivers' own
// records. The input is shaped as a caller shapes a DEVMODE: its dmSize and dmDriverExtra say how long it
// is (at least the fields up to dmDriverExtra), and it ends at a guard page.
#include "FuzzEngine.h"
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#ifdef QOFUZZ_FAXDEVMODE
#include "Devmode.h"
#else
#include "Pcl6Devmode.h"
#endif

namespace {

constexpr size_t kHeaderFields = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

// The bytes from the end of a record placed at an aligned address up to its guard page: still the fill.
bool SlackUntouched(const BYTE* record, size_t size, size_t aligned)
{
    for (size_t i = size; i < aligned; ++i)
        if (record[i] != 0xCD)
            return false;
    return true;
}

// The caller's record, read-only as far as the drivers go: they never write into it.
const DEVMODEW* ShapeDevmode(const BYTE* data, size_t size)
{
    static qofuzz::GuardedBuffer buffer(1 << 17);
    static BYTE* written = nullptr;
    static size_t writtenSize = 0;
    DWORD old;
    if (written)
        VirtualProtect(written, writtenSize, PAGE_READWRITE, &old);
    BYTE head[kHeaderFields] = {};
    memcpy(head, data, size < kHeaderFields ? size : kHeaderFields);
    const DEVMODEW* h = reinterpret_cast<const DEVMODEW*>(head);
    size_t total = static_cast<size_t>(h->dmSize) + h->dmDriverExtra;
    if (total < kHeaderFields) total = kHeaderFields;
    // A caller's DEVMODE is aligned as the structure is: the record ends at most three bytes before the guard.
    const size_t aligned = (total + alignof(DEVMODEW) - 1) & ~(alignof(DEVMODEW) - 1);
    BYTE* at = buffer.Place(aligned);
    memset(at, 0, total);
    memcpy(at, data, size < total ? size : total);
    written = at;
    writtenSize = aligned;
    VirtualProtect(written, writtenSize, PAGE_READONLY, &old);
    return reinterpret_cast<const DEVMODEW*>(at);
}

// An output buffer of exactly the caller's record (dmSize + dmDriverExtra), aligned, before its guard page.
DEVMODEW* CallersOutput(qofuzz::GuardedBuffer& buffer, size_t bytes, size_t* aligned)
{
    *aligned = (bytes + alignof(DEVMODEW) - 1) & ~(alignof(DEVMODEW) - 1);
    return reinterpret_cast<DEVMODEW*>(buffer.Place(*aligned));
}

#ifdef QOFUZZ_FAXDEVMODE
void Run(const BYTE* data, size_t size)
{
    static CDevmode devmode(u"Quorel CedarFX Fax");
    static FaxDevmode defaults;
    static bool ready = devmode.GetDefDevmode(&defaults);
    FUZZ_CHECK(ready);
    const DEVMODEW* in = ShapeDevmode(data, size);
    static qofuzz::GuardedBuffer out(sizeof(FaxDevmode));
    FaxDevmode* merged = reinterpret_cast<FaxDevmode*>(out.Copy(&defaults, sizeof(defaults)));
    if (devmode.MergeDevmode(in, merged)) FUZZ_CHECK(devmode.ValidDevmode(merged));
    devmode.Current() = defaults;
    devmode.ModifyDevmode(in);
    BYTE* whole = out.Place(sizeof(FaxDevmode));
    devmode.ConvertDevmodeOut(reinterpret_cast<DEVMODEW*>(whole), sizeof(FaxDevmode));
    // DocumentPropertiesW and DrvConvertDevMode: the caller's record in, the printer's whole record (the size
    // the size query answers) out, before its guard page; a record the printer refuses writes nothing, and the
    // form name written names a paper of the configuration.
    devmode.Current() = defaults;
    static qofuzz::GuardedBuffer answer(sizeof(FaxDevmode));
    DEVMODEW* pdmOut = reinterpret_cast<DEVMODEW*>(answer.Place(sizeof(FaxDevmode)));
    DOCUMENTPROPERTYHEADER dph = {sizeof(dph), 0, nullptr, nullptr, const_cast<DEVMODEW*>(in), pdmOut,
                                  sizeof(FaxDevmode), DM_IN_BUFFER | DM_OUT_BUFFER};
    if (devmode.DevmodeOperation(&dph) == IDOK) {
        FUZZ_CHECK(pdmOut->dmSize == kFaxDmSize && pdmOut->dmDriverExtra == kFaxDmDriverExtra);
        const bool named = pdmOut->dmFormName[0] != 0;
        FUZZ_CHECK(named == ((pdmOut->dmFields & DM_FORMNAME) != 0));
        FUZZ_CHECK(std::find(pdmOut->dmFormName, pdmOut->dmFormName + CCHFORMNAME, 0) !=
                   pdmOut->dmFormName + CCHFORMNAME);
    } else {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(pdmOut);
        FUZZ_CHECK(std::all_of(bytes, bytes + sizeof(FaxDevmode), [](BYTE b) { return b == 0xCD; }));
    }
}
#else
void Run(const BYTE* data, size_t size)
{
    const DEVMODEW* in = ShapeDevmode(data, size);
    static qofuzz::GuardedBuffer out(kPcl6DevmodeSize);
    // To the library's own form, to the older form without private part, and to the 3.51 form: each output
    // exactly as large as the caller says. A caller that names a driver version gets its own shape; one that
    // does not gets the input's shape (when that fits). *pcbNeeded then says how large the written record is.
    const struct {
        WORD size, extra, driverVersion;
        DWORD mode;
    } targets[] = {{kPublicDevmodeSize, kPrivateDevmodeSize, kPcl6DriverVersion, kCdmConvert},
                   {kPublicDevmodeSize, kPrivateDevmodeSize, 0, kCdmConvert},
                   {156, 0, 0x400, kCdmConvert},
                   {kPublicDevmodeSize, 0, 0, kCdmConvert},
                   {192, 112, 0, kCdmConvert351}};
    for (const auto& t : targets) {
        const LONG given = t.size + t.extra;
        LONG cb = given;
        size_t aligned;
        DEVMODEW* target = CallersOutput(out, static_cast<size_t>(cb), &aligned);
        memset(target, 0, cb);
        target->dmSize = t.size;
        target->dmDriverExtra = t.extra;
        target->dmSpecVersion = 0x401;
        target->dmDriverVersion = t.driverVersion;
        const bool converted = Pcl6ConvertDevMode(L"Quorel CedarFX Series PCL6", in, target, &cb, t.mode);
        FUZZ_CHECK(SlackUntouched(reinterpret_cast<const BYTE*>(target), static_cast<size_t>(given), aligned));
        if (converted) {
            FUZZ_CHECK(cb <= given);
            FUZZ_CHECK(cb == target->dmSize + target->dmDriverExtra);
            if (t.driverVersion != 0 || t.mode == kCdmConvert351) FUZZ_CHECK(cb == given);
            // The form name ends within its field, or within the record where the record ends inside it.
            const size_t formName = offsetof(DEVMODEW, dmFormName);
            if (target->dmSize >= formName + sizeof(WCHAR)) {
                const size_t chars = std::min<size_t>((target->dmSize - formName) / sizeof(WCHAR), CCHFORMNAME);
                FUZZ_CHECK(std::find(target->dmFormName, target->dmFormName + chars, 0) != target->dmFormName + chars);
            }
        }
    }
    static Pcl6Devmode base;
    static bool ready = SUCCEEDED(InitPublicDevmode(&base.pub, L"Quorel CedarFX Series PCL6")) &&
                        SUCCEEDED(InitPrivateDevmode(&base.priv, L"Quorel CedarFX Series PCL6"));
    FUZZ_CHECK(ready);
    Pcl6Devmode* merged = reinterpret_cast<Pcl6Devmode*>(out.Copy(&base, sizeof(base)));
    const int mergedOk = MergeDevmode(merged, in);
    // DocumentPropertiesW's copy to the caller (its output buffer as large as the size query answers): the
    // caller's record is all the room the output is known to have, and nothing goes beyond it.
    static Pcl6Devmode edited;
    edited = *merged;
    static qofuzz::GuardedBuffer answer(kPcl6DevmodeSize);
    const size_t callerBytes = std::min<size_t>(static_cast<size_t>(in->dmSize) + in->dmDriverExtra, kPcl6DevmodeSize);
    size_t aligned;
    DEVMODEW* pdmOut = CallersOutput(answer, callerBytes, &aligned);
    if (CopyDevmodeOut(&edited, in, pdmOut, kPcl6DevmodeSize) == 1) {
        FUZZ_CHECK(static_cast<size_t>(pdmOut->dmSize) + pdmOut->dmDriverExtra <= callerBytes);
        FUZZ_CHECK(pdmOut->dmSize <= in->dmSize && pdmOut->dmDriverExtra <= in->dmDriverExtra);
    }
    FUZZ_CHECK(SlackUntouched(reinterpret_cast<const BYTE*>(pdmOut), callerBytes, aligned));
    if (mergedOk == 1) {
        // Whatever the caller's record held, the settings merged are ones the printer prints with.
        const DEVMODEW& d = merged->pub;
        FUZZ_CHECK(KnownOrientation(d.dmOrientation) && KnownCopies(d.dmCopies) && KnownPaper(d.dmPaperSize) &&
                   KnownPrintQuality(d.dmPrintQuality) && KnownDuplex(d.dmDuplex) && KnownScale(d.dmScale) &&
                   KnownCollate(d.dmCollate) && KnownSource(d.dmDefaultSource) && KnownMediaType(d.dmMediaType));
        FUZZ_CHECK(IsPagesPerSheet(merged->priv.MultipleUp));
        FUZZ_CHECK(d.dmSize == kPublicDevmodeSize && d.dmDriverExtra == kPrivateDevmodeSize);
    }
}
#endif

}  // namespace

#ifdef QOFUZZ_FAXDEVMODE
QOFUZZ_MAIN("faxdevmode", Run, {"\x01\x04", "\xdc\x00", "\xec\x12", "\x00\x05"}, 8192)
#else
QOFUZZ_MAIN("pcl6devmode", Run, {"PRIV", "\x01\x04", "\xdc\x00", "\xbc\x13"}, 16384)
#endif
