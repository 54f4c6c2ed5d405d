/*
 * Defines the paper tables and the lookups over them. PaperIndexMap turns the paper table's codes
 * back into rows, and the duplex and source checks find a paper's row through it before reading
 * that row's flags. Custom papers get their DEVMODE size from their stored dots, clamped into what
 * a short holds.
 */
#include "PaperTables.h"

#include "MeasuredValue.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"

namespace {
// kOneSided leaves only one-sided printing, so modes 2 and 3 both conflict for its rows.
constexpr PaperDuplexRow kBoth = {1, 1, 1};
constexpr PaperDuplexRow kOneSided = {1, 0, 0};
// kManualOnly lets only the manual feed take the paper, so PaperFeedsFromAnySource is false for
// it.
constexpr PaperSourceRow kAnySource = {1, 1, 1};
constexpr PaperSourceRow kManualOnly = {0, 1, 0};
}  // namespace

// Rows in the order of PaperSizeTable: 1, 9, 5, 13, 37, 27, 28, 20, 11, 43, 250, 245, 252, 246, 70, 34, 7, 14,
// 243, 6, 31, 242, 241, 276, 277, 278, 279, 280.
const PaperDuplexRow PaperDuplexTable[kPaperNameRows] = {
    kBoth,     kBoth,     kBoth,     kOneSided, kOneSided, kOneSided, kOneSided,
    kOneSided, kOneSided, kOneSided, kOneSided, kBoth,     kOneSided, kOneSided,
    kOneSided, kOneSided, kOneSided, kBoth,     kBoth,     kOneSided, kOneSided,
    kOneSided, kOneSided, kOneSided, kOneSided, kOneSided, kOneSided, kOneSided,
};

const PaperSourceRow PaperSourceTable[kPaperNameRows] = {
    kAnySource,  kAnySource,  kAnySource,  kAnySource,  kManualOnly, kManualOnly, kManualOnly,
    kManualOnly, kAnySource,  kManualOnly, kAnySource,  kAnySource,  kAnySource,  kAnySource,
    kAnySource,  kAnySource,  kAnySource,  kAnySource,  kAnySource,  kAnySource,  kManualOnly,
    kManualOnly, kAnySource,  kManualOnly, kManualOnly, kManualOnly, kManualOnly, kManualOnly,
};

const MediaTypeRow MediaTypeTable[kMediaTypeRows] = {
    {IDS_TYPE_PLAIN, 1},     {IDS_TYPE_THICK, 257},        {IDS_TYPE_THIN, 258},     {IDS_TYPE_ENVELOPE, 259},
    {IDS_TYPE_LABELS, 263}, {IDS_TYPE_TRANSPARENCY, 2},   {IDS_TYPE_RECYCLED, 264},
};

PaperIndexMap::PaperIndexMap()
{
    // Every code starts at -1 so codes without a row report none; if two rows share a code, the
    // later row wins.
    for (int32_t& row : rows_)
        row = -1;
    for (int row = 0; row < kPaperNameRows; ++row)
        rows_[PaperCodeAt(row)] = row;
}

int PaperIndexMap::RowOf(int code) const
{
    return code >= 0 && code < kCodes ? rows_[code] : -1;
}

int GetDuplexConflict(const PaperIndexMap& map, int paperCode, int mode)
{
    if (mode == 5)
        mode = 3;
    if (mode != 2 && mode != 3)
        return kNoConflict;
    const int row = map.RowOf(paperCode);
    if (row >= 0) {
        const PaperDuplexRow& allowed = PaperDuplexTable[row];
        // With the row order listed above, code 13 is row 3, kOneSided, so mode 2 returns 2 and
        // mode 5 returns 3; code 9 is row 1, kBoth, and gives kNoConflict.
        if ((mode == 2 ? allowed.longEdge : allowed.shortEdge) == 0)
            return mode;
        return kNoConflict;
    }
    // A code with no row conflicts only when it is a custom paper, which returns 1 for either
    // two-sided mode.
    return IsCustomPaperId(paperCode) ? 1 : kNoConflict;
}

int GetDuplexConflict(int paperCode, int mode)
{
    // This overload fills a fresh 512-entry map on each call; a caller checking many papers can
    // build one map and pass it to the first overload.
    const PaperIndexMap map;
    return GetDuplexConflict(map, paperCode, mode);
}

bool PaperFeedsFromAnySource(int paperCode)
{
    const PaperIndexMap map;
    const int row = map.RowOf(paperCode);
    if (row < 0)
        return true;
    const PaperSourceRow& source = PaperSourceTable[row];
    return source.automatic == 1 && source.manual == 1 && source.tray1 == 1;
}

int CountryDefaultPaper()
{
    return IsMetricCountry() ? 9 : 1;
}

namespace {
// Tenths of a millimetre within what the DEVMODE holds: a record of the settings file may carry any float.
short TenthsOfMillimetre(const MeasuredValue& size)
{
    // Adding 0.5 rounds to the nearest tenth: 210.0 mm gives 2100.5 and so 2100. Values above the
    // range clamp to 32767 and values below it to 1; a NaN fails both comparisons and becomes 1.
    const double tenths = size.ToMillimetres() * 10 + 0.5;
    if (tenths >= 1 && tenths <= 32767)
        return static_cast<short>(tenths);
    return tenths > 32767 ? 32767 : 1;
}
}  // namespace

void SetCustomPaper(DEVMODEW* dm, const CustomPaperRecord& paper)
{
    // The width is cut after its second decimal in millimetres, the length after its first.
    dm->dmPaperSize = static_cast<short>(paper.paperId);
    dm->dmPaperWidth = TenthsOfMillimetre({600, MeasuredValue::kDots, paper.widthDots, 2});
    dm->dmPaperLength = TenthsOfMillimetre({600, MeasuredValue::kDots, paper.lengthDots, 1});
    // Adds the three field flags and keeps any flags already set in dmFields.
    dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
}
