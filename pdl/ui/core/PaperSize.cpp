/*
 * Holds the printer's paper table in 600-dpi dots, each paper's name resource and the three paper
 * bins, and the lookups over them. FindPaper scans the table by code; SetStandardPaper writes a
 * found paper into a DEVMODE in tenths of a millimetre, and GetPaperSize fills a size block,
 * sending custom codes to the custom paper store. PaperSizeTable and PaperNameIds are parallel
 * arrays, so entry i of each must be the same paper.
 */
#include "PaperSize.h"

#include "Pcl6UiRes.h"
#include "SettingsStore.h"

namespace {
constexpr int16_t kMargin = 95;
constexpr PaperSizeEntry Paper(uint16_t code, int16_t width, int16_t length)
{
    // The landscape block swaps width and length; both keep 95-dot margins on all sides, so
    // Letter's 5100 x 6600 dots is 8.5 x 11 inches portrait.
    return {code, {width, length, kMargin, kMargin, kMargin, kMargin}, {length, width, kMargin, kMargin, kMargin, kMargin}};
}
}  // namespace

const PaperSizeEntry PaperSizeTable[kPaperCount] = {
    Paper(1, 5100, 6600),   Paper(9, 4960, 7015),   Paper(5, 5100, 8400),   Paper(13, 4299, 6071),
    Paper(37, 2325, 4500),  Paper(27, 2598, 5197),  Paper(28, 3827, 5409),  Paper(20, 2475, 5700),
    Paper(11, 3496, 4960),  Paper(43, 2362, 3496),  Paper(250, 4606, 6378), Paper(245, 4370, 6141),
    Paper(252, 3189, 4606), Paper(246, 3071, 4370), Paper(70, 2480, 3496),  Paper(34, 4157, 5906),
    Paper(7, 4350, 6300),   Paper(14, 5100, 7800),  Paper(243, 5102, 8102), Paper(6, 3300, 5100),
    Paper(31, 2693, 3827),  Paper(242, 2834, 5433), Paper(241, 2953, 4157), Paper(276, 2480, 5551),
    Paper(277, 3496, 4724), Paper(278, 2834, 5551), Paper(279, 2834, 5551), Paper(280, 2692, 3826),
};

const UINT PaperNameIds[kPaperCount] = {
    IDS_LETTER, IDS_A4, IDS_LEGAL, IDS_B5_JIS, IDS_ENVELOPE_MONARCH, IDS_ENVELOPE_DL, IDS_ENVELOPE_C5,
    IDS_ENVELOPE_10, IDS_A5, IDS_JAPANESE_POSTCARD, IDS_16K_195_X_270, IDS_16K_185_X_260, IDS_32K_135_X_195,
    IDS_32K_130_X_185, IDS_A6, IDS_ENVELOPE_B5, IDS_EXECUTIVE, IDS_FOLIO, IDS_OFICIO_216_X_343, IDS_STATEMENT,
    IDS_ENVELOPE_C6, IDS_ENVELOPE_120_X_230, IDS_ENVELOPE_B6, IDS_ENVELOPE_YOU_4, IDS_DOUBLE_JAPANESE_POSTCARD,
    IDS_ENVELOPE_CHOU_3, IDS_ENVELOPE_CHOU_3_ROTATED, IDS_ENVELOPE_114_X_162,
};

// KnownSource accepts only the bin values listed here.
const PaperBin PaperBins[3] = {{7, IDS_BIN_AUTO}, {1, IDS_BIN_TRAY1}, {4, IDS_BIN_MANUAL}};

const PaperSizeEntry* FindPaper(int code)
{
    for (const PaperSizeEntry& entry : PaperSizeTable)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

bool SetStandardPaper(DEVMODEW* devmode, int code)
{
    // A null devmode returns false without a lookup.
    const PaperSizeEntry* paper = devmode ? FindPaper(code) : nullptr;
    if (!paper)
        return false;
    devmode->dmPaperSize = static_cast<short>(code);
    devmode->dmPaperWidth = static_cast<short>(DotsToTenthMm(paper->portrait.width));
    devmode->dmPaperLength = static_cast<short>(DotsToTenthMm(paper->portrait.length));
    devmode->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    return true;
}

int GetPaperSize(const PrivateDevmode* privatePart, int code, PaperSizeBlock* out)
{
    if (!out)
        return 0;
    // An unknown standard code leaves out untouched and still returns 0.
    if (code < kFirstCustomPaper) {
        if (const PaperSizeEntry* entry = FindPaper(code))
            *out = entry->portrait;
        return 0;
    }
    *out = {4960, 7015, kMargin, kMargin, kMargin, kMargin};
    // Only width and length come from the store; the margins stay at 95 dots.
    CustomPaperRecord record;
    // Codes above kLastCustomPaper also take this path.
    if (privatePart && FindCustomPaperById(code, &record)) {
        out->width = record.width;
        out->length = record.length;
    }
    return 0;
}
