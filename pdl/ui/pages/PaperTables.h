// Read-only tables the property pages share: the standard papers in list order with their names, which of
// them allow two-sided printing and which sources may feed them, the paper types, and the lookup from a
// paper code to its row.
#pragma once
#include "PaperSize.h"

// The papers of the paper-size lists are the printer's paper table, in its order: row i has the code
// PaperSizeTable[i].code and the name string PaperNameIds[i].
constexpr int kPaperNameRows = kPaperCount;
inline uint16_t PaperCodeAt(int row) { return PaperSizeTable[row].code; }
inline UINT PaperNameIdAt(int row) { return PaperNameIds[row]; }

// {one-sided, long-edge two-sided, short-edge two-sided} allowed, one row per paper row.
struct PaperDuplexRow {
    uint16_t oneSided, longEdge, shortEdge;
};
extern const PaperDuplexRow PaperDuplexTable[kPaperNameRows];

// {automatic, manual, tray 1} may feed the paper, one row per paper row.
struct PaperSourceRow {
    uint16_t automatic, manual, tray1;
};
extern const PaperSourceRow PaperSourceTable[kPaperNameRows];

struct MediaTypeRow {
    UINT nameId;
    uint16_t code;   // dmMediaType
};
constexpr int kMediaTypeRows = 7;
extern const MediaTypeRow MediaTypeTable[kMediaTypeRows];

// Paper code to paper row; codes with no row, and every code outside 0..511, give -1.
class PaperIndexMap {
public:
    PaperIndexMap();
    int RowOf(int code) const;

    static constexpr int kCodes = 512;

private:
    int32_t rows_[kCodes];
};

constexpr int kNoConflict = -1;
// Whether the paper can be printed with a two-sided mode: the mode (2 long edge, 3 short edge; 5 is read as
// 3) when the paper's row forbids it, 1 for a custom paper (288 to 308) printed two-sided, else kNoConflict.
// Every other mode is one-sided and never conflicts.
int GetDuplexConflict(const PaperIndexMap& map, int paperCode, int mode);
int GetDuplexConflict(int paperCode, int mode);

// Whether any source may feed the paper (custom papers and codes without a row may).
bool PaperFeedsFromAnySource(int paperCode);

constexpr int kFirstCustomPaperId = 288;
constexpr int kLastCustomPaperId = 308;
inline bool IsCustomPaperId(int code) { return code >= kFirstCustomPaperId && code <= kLastCustomPaperId; }

// The paper of the country: A4 (9) in a metric country, else Letter (1).
int CountryDefaultPaper();

// Writes a custom paper: its id, and its size in tenths of a millimetre from its unrounded dots.
void SetCustomPaper(DEVMODEW* dm, const CustomPaperRecord& paper);
