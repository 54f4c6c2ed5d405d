// The language suffix of the resource library for the user's language: rows by primary language, entries by
// sublanguage, each a four-letter code of language and region.
#include "Pcl6Support.h"

namespace {

// One row of the lookup table, keyed by the primary language only; the sublanguage picks an entry
// inside the row.
struct LocaleRow {
    // Matched against the low 10 bits of the LANGID, so a row's value stays below 0x400.
    WORD primary;
    // Slots after a row's last listed entry are null by aggregate initialisation. A sublanguage of
    // 24 or more has no slot, and the lookup checks for that before indexing.
    const WCHAR* entries[24];  // index = sublanguage; null where the row has no entry
};

// Searched linearly, and the first row whose primary matches is the only one consulted. Primaries
// with no row, such as 0x31, fall through to kUnknownLanguage. Several rows repeat a code for two
// sublanguages, for example esES at 1 and 3.
const LocaleRow kLocaleSuffixTable[] = {
    {0x00, {L"NEUT"}},
    {0x01, {nullptr, L"arSA", L"arIQ", L"arEG", L"arLY", L"arDZ", L"arMA", L"arTN", L"arOM", L"arYE", L"arSY",
            L"arJO", L"arLB", L"arKW", L"arAE", L"arBH", L"arQA"}},
    {0x02, {nullptr, L"bgBG"}},
    {0x03, {nullptr, L"caES"}},
    {0x04, {nullptr, L"zhTW", L"zhCN", L"zhHK", L"zhSG", L"zhMO"}},
    {0x05, {nullptr, L"csCZ"}},
    {0x06, {nullptr, L"daDK"}},
    {0x07, {nullptr, L"deDE", L"deCH", L"deAT", L"deLU", L"deLI"}},
    {0x08, {nullptr, L"elGR"}},
    {0x09, {nullptr, L"enUS", L"enGB", L"enAU", L"enCA", L"enNZ", L"enIE", L"enZA", L"enJM", L"enCR", L"enBZ",
            L"enTT", L"enZW", L"enPH", nullptr, nullptr, nullptr, L"enIN", L"enMY", L"enSG"}},
    {0x0A, {nullptr, L"esES", L"esMX", L"esES", L"esGT", L"esCR", L"esPA", L"esDO", L"esVE", L"esCO", L"esPE",
            L"esAR", L"esEC", L"esCL", L"esUY", L"esPY", L"esBO", L"esSV", L"esHN", L"esNI", L"esPR", L"esUS"}},
    {0x0B, {nullptr, L"fiFI"}},
    {0x0C, {nullptr, L"frFR", L"frBE", L"frCA", L"frCH", L"frLU", L"frMC"}},
    {0x0D, {nullptr, L"heIL"}},
    {0x0E, {nullptr, L"huHU"}},
    {0x0F, {nullptr, L"isIS"}},
    {0x10, {nullptr, L"itIT", L"itCH"}},
    {0x11, {nullptr, L"jaJP"}},
    {0x12, {nullptr, L"koKR", L"koJO"}},  // 2: Korean (Johab)
    {0x13, {nullptr, L"nlNL", L"nlBE"}},
    {0x14, {nullptr, L"noNO", L"noNY"}},
    {0x15, {nullptr, L"plPL"}},
    {0x16, {nullptr, L"ptBR", L"ptPT"}},
    {0x17, {nullptr, L"rhCH"}},
    {0x18, {nullptr, L"roRO"}},
    {0x19, {nullptr, L"ruRU"}},
    {0x1A, {nullptr, L"hrHR", L"srLA", L"srCY", L"hrBA", nullptr, L"srBL", L"srBC"}},
    {0x1B, {nullptr, L"skSK"}},
    {0x1C, {nullptr, L"sqAL"}},
    {0x1D, {nullptr, L"svSE", L"svFI"}},
    {0x1E, {nullptr, L"thTH"}},
    {0x1F, {nullptr, L"trTR"}},
    {0x20, {nullptr, L"urPK", L"urIN"}},
    {0x21, {nullptr, L"idID"}},
    {0x22, {nullptr, L"ukUA"}},
    {0x23, {nullptr, L"beBY"}},
    {0x24, {nullptr, L"slSI"}},
    {0x25, {nullptr, L"etEE"}},
    {0x26, {nullptr, L"lvLV"}},
    {0x27, {nullptr, L"ltLT"}},
    {0x28, {nullptr, L"tgTJ"}},
    {0x29, {nullptr, L"faFA"}},
    {0x2A, {nullptr, L"viVN"}},
    {0x2B, {nullptr, L"hyAM"}},
    {0x2C, {nullptr, L"azLA", L"azCY"}},
    {0x2D, {nullptr, L"euEU"}},
    {0x2E, {nullptr, L"lsDE", L"lsDE"}},  // Upper and Lower Sorbian share one code
    {0x2F, {nullptr, L"mkMK"}},
    {0x30, {nullptr, L"stZA"}},
    {0x32, {nullptr, L"tnZA"}},
    {0x36, {nullptr, L"afZA"}},
    {0x37, {nullptr, L"kaGE"}},
    {0x38, {nullptr, L"foFO"}},
    {0x39, {nullptr, L"hiIN"}},
    {0x3A, {nullptr, L"mtMT"}},
    // Sami: Northern in Norway, Sweden, Finland; Lule in Norway, Sweden; Southern in Norway, Sweden; Skolt and
    // Inari in Finland.
    {0x3B, {nullptr, L"siNN", L"siNS", L"siNF", L"siLN", L"siLS", L"siSN", L"siSS", L"siSF", L"siIF"}},
    {0x3C, {nullptr, L"gaIE"}},
    {0x3E, {nullptr, L"msMY", L"msBN"}},
    {0x3F, {nullptr, L"kkKZ"}},
    {0x40, {nullptr, L"kyKG"}},
    {0x41, {nullptr, L"swKE"}},
    {0x42, {nullptr, L"tkTM"}},
    {0x43, {nullptr, L"uzLA", L"uzCY"}},
    {0x44, {nullptr, L"ttRU"}},
    {0x45, {nullptr, L"bnIN", L"bnBD"}},
    {0x46, {nullptr, L"paIN"}},
    {0x47, {nullptr, L"guIN"}},
    {0x48, {nullptr, L"orIN"}},
    {0x49, {nullptr, L"taIN"}},
    {0x4A, {nullptr, L"teIN"}},
    {0x4B, {nullptr, L"knIN"}},
    {0x4C, {nullptr, L"mlIN"}},
    {0x4D, {nullptr, L"asIN"}},
    {0x4E, {nullptr, L"mrIN"}},
    {0x4F, {nullptr, L"saIN"}},
    {0x50, {nullptr, L"mnMN", L"mnCN"}},
    {0x51, {nullptr, L"boCN"}},
    {0x52, {nullptr, L"cyGB"}},
    {0x53, {nullptr, L"khKH"}},
    {0x54, {nullptr, L"loLA"}},
    {0x56, {nullptr, L"glES"}},
    {0x57, {nullptr, L"koIN"}},
    {0x58, {nullptr, L"maIN"}},
    // Windows gives Pakistan and Afghanistan the one sublanguage 2, which keeps the code of Pakistan.
    {0x59, {nullptr, L"sdIN", L"sdPK", L"sdAF"}},
    {0x5A, {nullptr, L"sySY"}},
    {0x5B, {nullptr, L"siLK"}},
    {0x5D, {nullptr, L"iuCA", L"iuLA"}},
    {0x5E, {nullptr, L"amET"}},
    {0x5F, {nullptr, L"tzDZ", L"tzDZ"}},
    {0x60, {nullptr, L"ksIN"}},
    {0x61, {nullptr, L"neNP", L"neIN"}},
    {0x62, {nullptr, L"fyNL"}},
    {0x63, {nullptr, L"psAF"}},
    {0x64, {nullptr, L"flPH"}},
    {0x65, {nullptr, L"diMV"}},
    {0x68, {nullptr, L"haNG"}},
    {0x6A, {nullptr, L"yoNG"}},
    {0x6B, {nullptr, L"quBO", L"quEC", L"quPE"}},
    {0x6D, {nullptr, L"baRU"}},
    {0x6E, {nullptr, L"lbLU"}},
    {0x6F, {nullptr, L"klGL"}},
    {0x70, {nullptr, L"igNG"}},
    {0x73, {nullptr, nullptr, L"tiER"}},
    {0x7A, {nullptr, L"mpCL"}},
    {0x7C, {nullptr, L"mwMW"}},
    {0x7E, {nullptr, L"brFR"}},
    {0x80, {nullptr, L"ugCN"}},
    {0x81, {nullptr, L"miNZ"}},
    {0x82, {nullptr, L"ocFR"}},
    {0x83, {nullptr, L"coFR"}},
    {0x84, {nullptr, L"alFR"}},
    {0x85, {nullptr, L"ykRU"}},
    {0x86, {nullptr, L"kiGT"}},
    {0x87, {nullptr, L"rwRW"}},
    {0x88, {nullptr, L"woSN"}},
    {0x8C, {nullptr, nullptr, L"drAF"}},
};

// The code used for a language the table does not know: the English library is the last fallback anyway.
const WCHAR kUnknownLanguage[] = L"enUS";

}  // namespace

// Splits the LANGID, finds the row of its primary language and returns that row's entry for the
// sublanguage. For 0x0C0A the primary is 0x0A and the sublanguage 3, giving esES; for 0x0804 it is
// row 0x04, slot 2, giving zhCN. Any miss returns the fallback, so the result is never null.
const WCHAR* LocaleSuffixFor(LANGID langId)
{
    // The primary language occupies the low 10 bits of a LANGID.
    const WORD primary = langId & 0x3FF;
    // The upper 6 bits, so the sublanguage ranges from 0 to 63 while a row holds only 24 slots.
    const WORD sub = langId >> 10;
    for (const LocaleRow& row : kLocaleSuffixTable) {
        if (row.primary != primary)
            continue;
        // The neutral row answers for every sublanguage with its slot 0. Both 0x0400 and 0x0800
        // give NEUT.
        if (primary == 0)
            return row.entries[0];
        // Both the bound and the null test send gaps to the fallback. 0x3809 has sublanguage 14,
        // which is null in the English row, so it yields enUS through the final return.
        if (sub < 24 && row.entries[sub])
            return row.entries[sub];
        // Stops at the first matching row instead of scanning on, since only that row is looked at
        // for a primary.
        break;
    }
    // Reached for an unknown primary, a null slot or a sublanguage of 24 or more.
    return kUnknownLanguage;
}
