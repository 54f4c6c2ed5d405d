// The printer's paper list in 600-dpi dots and the lookup of a paper's size and margins.
#pragma once
#include "Pcl6Devmode.h"

#pragma pack(push, 1)
struct PaperSizeBlock {
    int16_t width, length, left, top, right, bottom;
};
struct PaperSizeEntry {
    uint16_t code;                // DMPAPER code
    PaperSizeBlock portrait;      // width, length, margins
    PaperSizeBlock landscape;     // length, width, margins
};
#pragma pack(pop)
static_assert(sizeof(PaperSizeEntry) == 26);

constexpr int kPaperCount = 28;
extern const PaperSizeEntry PaperSizeTable[kPaperCount];
extern const UINT PaperNameIds[kPaperCount];   // resource string of each paper's name
constexpr uint16_t kFirstCustomPaper = 288;
constexpr uint16_t kLastCustomPaper = 319;

struct PaperBin {
    WORD bin;
    UINT nameId;
};
extern const PaperBin PaperBins[3];

inline bool IsCustomPaperCode(int code) { return code >= kFirstCustomPaper && code <= kLastCustomPaper; }
const PaperSizeEntry* FindPaper(int code);
// Chooses a paper of the table: dmPaperSize with its width and length (tenths of a millimetre, flagged in
// dmFields), so that no earlier custom size outlives the choice. False, nothing changed, for a code the table
// lacks.
bool SetStandardPaper(DEVMODEW* devmode, int code);

// Fills out with the paper's portrait size and margins; a custom code (288 and up) takes its size from the
// custom paper store when privatePart is given and the store has it, else A4. Returns 0.
int GetPaperSize(const PrivateDevmode* privatePart, int code, PaperSizeBlock* out);
