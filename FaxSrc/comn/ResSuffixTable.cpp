// Suffix of the language resource library by language id: one row per primary language, indexed by
// sublanguage. Absent rows and empty entries have no suffix.
#include "ResSuffixTable.h"

namespace {
// Unlike every other row, sublanguage 0 has a suffix here too, so all six sublanguages, 0 to 5,
// give the same text.
const WCHAR* const kRow00[] = {L"NEUT", L"NEUT", L"NEUT", L"NEUT", L"NEUT", L"NEUT"};
// Sublanguage 0 has no suffix, and every sublanguage from 1 to 16 maps to the same suffix.
const WCHAR* const kRow01[] = {L"", L"ar", L"ar", L"ar", L"ar", L"ar", L"ar", L"ar", L"ar", L"ar", L"ar", L"ar", L"ar", L"ar", L"ar", L"ar", L"ar"};
const WCHAR* const kRow02[] = {L"", L"bgBG"};
const WCHAR* const kRow03[] = {L"", L"caES"};
// Five distinct suffixes. For example, LANGID 0x0804 has primary 0x04 in its low 10 bits and
// sublanguage 0x0804 >> 10 = 2, so it reads entry 2, "zhcn".
const WCHAR* const kRow04[] = {L"", L"zhtw", L"zhcn", L"zhhk", L"zhsg", L"zhmo"};
const WCHAR* const kRow05[] = {L"", L"csCZ"};
const WCHAR* const kRow06[] = {L"", L"daDK"};
const WCHAR* const kRow07[] = {L"", L"de", L"de", L"de", L"de", L"de"};
const WCHAR* const kRow08[] = {L"", L"elGR"};
// LANGID 0x0409 splits into primary 0x09 and sublanguage 1 and reads "enus"; sublanguages 1 to 16
// all give the same text.
const WCHAR* const kRow09[] = {L"", L"enus", L"enus", L"enus", L"enus", L"enus", L"enus", L"enus", L"enus", L"enus", L"enus", L"enus", L"enus", L"enus", L"enus", L"enus", L"enus"};
// The longest row: sublanguages 1 to 21 share one suffix.
const WCHAR* const kRow0A[] = {L"", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx", L"esmx"};
const WCHAR* const kRow0B[] = {L"", L"fiFI"};
const WCHAR* const kRow0C[] = {L"", L"fr", L"fr", L"fr", L"fr", L"fr", L"fr"};
const WCHAR* const kRow0D[] = {L"", L"he"};
const WCHAR* const kRow0E[] = {L"", L"huHU"};
const WCHAR* const kRow0F[] = {L"", L"isIS"};
// Sublanguages 1 and 2 share one suffix.
const WCHAR* const kRow10[] = {L"", L"it", L"it"};
const WCHAR* const kRow11[] = {L"", L"ja"};
// Sublanguages 1 and 2 give different suffixes.
const WCHAR* const kRow12[] = {L"", L"koKR", L"koJO"};
const WCHAR* const kRow13[] = {L"", L"nlNL", L"nlBE"};
const WCHAR* const kRow14[] = {L"", L"no", L"no"};
const WCHAR* const kRow15[] = {L"", L"pl"};
const WCHAR* const kRow16[] = {L"", L"ptBR", L"ptPT"};
const WCHAR* const kRow17[] = {L"", L"rhCH"};
const WCHAR* const kRow18[] = {L"", L"roRO"};
const WCHAR* const kRow19[] = {L"", L"ru"};
// Entry 5 is empty, so sublanguage 5 has no suffix while 6 and 7 do. For example, LANGID 0x1C1A
// gives primary 0x1A and sublanguage 0x1C1A >> 10 = 7, which reads "srBC"; 0x141A reads entry 5
// and gets no suffix.
const WCHAR* const kRow1A[] = {L"", L"hrHR", L"srLA", L"srCY", L"hrBA", L"", L"srBL", L"srBC"};
const WCHAR* const kRow1B[] = {L"", L"skSK"};
const WCHAR* const kRow1C[] = {L"", L"sqAL"};
const WCHAR* const kRow1D[] = {L"", L"sv", L"sv"};
const WCHAR* const kRow1E[] = {L"", L"thTH"};
const WCHAR* const kRow1F[] = {L"", L"tr"};
const WCHAR* const kRow20[] = {L"", L"urPK", L"urIN"};
const WCHAR* const kRow21[] = {L"", L"idID"};
const WCHAR* const kRow22[] = {L"", L"ukUA"};
const WCHAR* const kRow23[] = {L"", L"beBY"};
const WCHAR* const kRow24[] = {L"", L"slSI"};
const WCHAR* const kRow25[] = {L"", L"etEE"};
const WCHAR* const kRow26[] = {L"", L"lvLV"};
const WCHAR* const kRow27[] = {L"", L"ltLT"};
const WCHAR* const kRow28[] = {L"", L"tgTJ"};
const WCHAR* const kRow29[] = {L"", L"faFA"};
const WCHAR* const kRow2A[] = {L"", L"viVN"};
const WCHAR* const kRow2B[] = {L"", L"hyAM"};
const WCHAR* const kRow2C[] = {L"", L"azLA", L"azCY"};
const WCHAR* const kRow2D[] = {L"", L"euEU"};
// Only sublanguage 2 has a suffix in this row; entry 1 is empty.
const WCHAR* const kRow2E[] = {L"", L"", L"lsDE"};
const WCHAR* const kRow2F[] = {L"", L"mkMK"};
// There are no rows for primaries 0x30, 0x31 or 0x33 to 0x35, so those ids have no suffix.
const WCHAR* const kRow32[] = {L"", L"tnZA"};
const WCHAR* const kRow36[] = {L"", L"afZA"};
const WCHAR* const kRow37[] = {L"", L"kaGE"};
const WCHAR* const kRow38[] = {L"", L"foFO"};
const WCHAR* const kRow39[] = {L"", L"hiIN"};
const WCHAR* const kRow3A[] = {L"", L"mtMT"};
// Nine sublanguages, each with its own suffix.
const WCHAR* const kRow3B[] = {L"", L"siNN", L"siNS", L"siNF", L"siLN", L"siLS", L"siSN", L"siSS", L"siSF", L"siIF"};
const WCHAR* const kRow3C[] = {L"", L"gaIE"};
// There is no row for 0x3D.
const WCHAR* const kRow3E[] = {L"", L"msMY", L"msBN"};
const WCHAR* const kRow3F[] = {L"", L"kkKZ"};
const WCHAR* const kRow40[] = {L"", L"kyKG"};
const WCHAR* const kRow41[] = {L"", L"swKE"};
const WCHAR* const kRow42[] = {L"", L"tkTM"};
const WCHAR* const kRow43[] = {L"", L"uzLA", L"uzCY"};
const WCHAR* const kRow44[] = {L"", L"ttRU"};
const WCHAR* const kRow45[] = {L"", L"bnIN", L"bnBD"};
const WCHAR* const kRow46[] = {L"", L"paIN"};
const WCHAR* const kRow47[] = {L"", L"guIN"};
const WCHAR* const kRow48[] = {L"", L"orIN"};
const WCHAR* const kRow49[] = {L"", L"taIN"};
const WCHAR* const kRow4A[] = {L"", L"teIN"};
const WCHAR* const kRow4B[] = {L"", L"knIN"};
const WCHAR* const kRow4C[] = {L"", L"mlIN"};
const WCHAR* const kRow4D[] = {L"", L"asIN"};
const WCHAR* const kRow4E[] = {L"", L"mrIN"};
const WCHAR* const kRow4F[] = {L"", L"saIN"};
const WCHAR* const kRow50[] = {L"", L"mnMN", L"mnCN"};
const WCHAR* const kRow51[] = {L"", L"boCN"};
const WCHAR* const kRow52[] = {L"", L"cyGB"};
const WCHAR* const kRow53[] = {L"", L"khKH"};
const WCHAR* const kRow54[] = {L"", L"loLA"};
// There is no row for 0x55.
const WCHAR* const kRow56[] = {L"", L"glES"};
const WCHAR* const kRow57[] = {L"", L"koIN"};
const WCHAR* const kRow58[] = {L"", L"maIN"};
const WCHAR* const kRow59[] = {L"", L"sdIN", L"sdPK", L"sdAF"};
const WCHAR* const kRow5A[] = {L"", L"sySY"};
const WCHAR* const kRow5B[] = {L"", L"siLK"};
// There is no row for 0x5C.
const WCHAR* const kRow5D[] = {L"", L"iuCA", L"iuLA"};
const WCHAR* const kRow5E[] = {L"", L"amET"};
const WCHAR* const kRow5F[] = {L"", L"tzDZ"};
// Both sublanguages give the same suffix.
const WCHAR* const kRow60[] = {L"", L"ksIN", L"ksIN"};
const WCHAR* const kRow61[] = {L"", L"neNP", L"neIN"};
const WCHAR* const kRow62[] = {L"", L"fyNL"};
const WCHAR* const kRow63[] = {L"", L"psAF"};
const WCHAR* const kRow64[] = {L"", L"flPH"};
const WCHAR* const kRow65[] = {L"", L"diMV"};
// There are no rows for 0x66, 0x67 or 0x69.
const WCHAR* const kRow68[] = {L"", L"haNG"};
const WCHAR* const kRow6A[] = {L"", L"yoNG"};
const WCHAR* const kRow6B[] = {L"", L"quBO", L"quEC", L"quPE"};
const WCHAR* const kRow6C[] = {L"", L"stZA"};
const WCHAR* const kRow6D[] = {L"", L"baRU"};
const WCHAR* const kRow6E[] = {L"", L"lbLU"};
const WCHAR* const kRow6F[] = {L"", L"klGL"};
const WCHAR* const kRow70[] = {L"", L"igNG"};
// Primaries 0x71 and 0x72 have no row, nor do 0x74 to 0x79, 0x7B and 0x7D, which fall between this
// row and the next few.
const WCHAR* const kRow73[] = {L"", L"tiER"};
const WCHAR* const kRow7A[] = {L"", L"mpCL"};
const WCHAR* const kRow7C[] = {L"", L"mwMW"};
const WCHAR* const kRow7E[] = {L"", L"brFR"};
// Sublanguage 1 gives the same text that row 0x00 gives for every sublanguage.
const WCHAR* const kRow7F[] = {L"", L"NEUT"};
const WCHAR* const kRow80[] = {L"", L"ugCN"};
const WCHAR* const kRow81[] = {L"", L"miNZ"};
const WCHAR* const kRow82[] = {L"", L"ocFR"};
const WCHAR* const kRow83[] = {L"", L"coFR"};
const WCHAR* const kRow84[] = {L"", L"alFR"};
const WCHAR* const kRow85[] = {L"", L"ykRU"};
const WCHAR* const kRow86[] = {L"", L"kiGT"};
const WCHAR* const kRow87[] = {L"", L"rwRW"};
const WCHAR* const kRow88[] = {L"", L"woSN"};
// The highest primary in the table; 0x89 to 0x8B have no row.
const WCHAR* const kRow8C[] = {L"", L"drAF"};
}  // namespace

// Rows run in ascending primary order from 0x00 to 0x8C, with gaps where a primary has no row.
// Each row's count is taken from its own array with ARRAYSIZE, so a sublanguage at or past count
// lies outside the row.
const ResSuffixRow ResSuffixTable[] = {
    {0x00, kRow00, ARRAYSIZE(kRow00)},
    {0x01, kRow01, ARRAYSIZE(kRow01)},
    {0x02, kRow02, ARRAYSIZE(kRow02)},
    {0x03, kRow03, ARRAYSIZE(kRow03)},
    {0x04, kRow04, ARRAYSIZE(kRow04)},
    {0x05, kRow05, ARRAYSIZE(kRow05)},
    {0x06, kRow06, ARRAYSIZE(kRow06)},
    {0x07, kRow07, ARRAYSIZE(kRow07)},
    {0x08, kRow08, ARRAYSIZE(kRow08)},
    {0x09, kRow09, ARRAYSIZE(kRow09)},
    {0x0A, kRow0A, ARRAYSIZE(kRow0A)},
    {0x0B, kRow0B, ARRAYSIZE(kRow0B)},
    {0x0C, kRow0C, ARRAYSIZE(kRow0C)},
    {0x0D, kRow0D, ARRAYSIZE(kRow0D)},
    {0x0E, kRow0E, ARRAYSIZE(kRow0E)},
    {0x0F, kRow0F, ARRAYSIZE(kRow0F)},
    {0x10, kRow10, ARRAYSIZE(kRow10)},
    {0x11, kRow11, ARRAYSIZE(kRow11)},
    {0x12, kRow12, ARRAYSIZE(kRow12)},
    {0x13, kRow13, ARRAYSIZE(kRow13)},
    {0x14, kRow14, ARRAYSIZE(kRow14)},
    {0x15, kRow15, ARRAYSIZE(kRow15)},
    {0x16, kRow16, ARRAYSIZE(kRow16)},
    {0x17, kRow17, ARRAYSIZE(kRow17)},
    {0x18, kRow18, ARRAYSIZE(kRow18)},
    {0x19, kRow19, ARRAYSIZE(kRow19)},
    {0x1A, kRow1A, ARRAYSIZE(kRow1A)},
    {0x1B, kRow1B, ARRAYSIZE(kRow1B)},
    {0x1C, kRow1C, ARRAYSIZE(kRow1C)},
    {0x1D, kRow1D, ARRAYSIZE(kRow1D)},
    {0x1E, kRow1E, ARRAYSIZE(kRow1E)},
    {0x1F, kRow1F, ARRAYSIZE(kRow1F)},
    {0x20, kRow20, ARRAYSIZE(kRow20)},
    {0x21, kRow21, ARRAYSIZE(kRow21)},
    {0x22, kRow22, ARRAYSIZE(kRow22)},
    {0x23, kRow23, ARRAYSIZE(kRow23)},
    {0x24, kRow24, ARRAYSIZE(kRow24)},
    {0x25, kRow25, ARRAYSIZE(kRow25)},
    {0x26, kRow26, ARRAYSIZE(kRow26)},
    {0x27, kRow27, ARRAYSIZE(kRow27)},
    {0x28, kRow28, ARRAYSIZE(kRow28)},
    {0x29, kRow29, ARRAYSIZE(kRow29)},
    {0x2A, kRow2A, ARRAYSIZE(kRow2A)},
    {0x2B, kRow2B, ARRAYSIZE(kRow2B)},
    {0x2C, kRow2C, ARRAYSIZE(kRow2C)},
    {0x2D, kRow2D, ARRAYSIZE(kRow2D)},
    {0x2E, kRow2E, ARRAYSIZE(kRow2E)},
    {0x2F, kRow2F, ARRAYSIZE(kRow2F)},
    {0x32, kRow32, ARRAYSIZE(kRow32)},
    {0x36, kRow36, ARRAYSIZE(kRow36)},
    {0x37, kRow37, ARRAYSIZE(kRow37)},
    {0x38, kRow38, ARRAYSIZE(kRow38)},
    {0x39, kRow39, ARRAYSIZE(kRow39)},
    {0x3A, kRow3A, ARRAYSIZE(kRow3A)},
    {0x3B, kRow3B, ARRAYSIZE(kRow3B)},
    {0x3C, kRow3C, ARRAYSIZE(kRow3C)},
    {0x3E, kRow3E, ARRAYSIZE(kRow3E)},
    {0x3F, kRow3F, ARRAYSIZE(kRow3F)},
    {0x40, kRow40, ARRAYSIZE(kRow40)},
    {0x41, kRow41, ARRAYSIZE(kRow41)},
    {0x42, kRow42, ARRAYSIZE(kRow42)},
    {0x43, kRow43, ARRAYSIZE(kRow43)},
    {0x44, kRow44, ARRAYSIZE(kRow44)},
    {0x45, kRow45, ARRAYSIZE(kRow45)},
    {0x46, kRow46, ARRAYSIZE(kRow46)},
    {0x47, kRow47, ARRAYSIZE(kRow47)},
    {0x48, kRow48, ARRAYSIZE(kRow48)},
    {0x49, kRow49, ARRAYSIZE(kRow49)},
    {0x4A, kRow4A, ARRAYSIZE(kRow4A)},
    {0x4B, kRow4B, ARRAYSIZE(kRow4B)},
    {0x4C, kRow4C, ARRAYSIZE(kRow4C)},
    {0x4D, kRow4D, ARRAYSIZE(kRow4D)},
    {0x4E, kRow4E, ARRAYSIZE(kRow4E)},
    {0x4F, kRow4F, ARRAYSIZE(kRow4F)},
    {0x50, kRow50, ARRAYSIZE(kRow50)},
    {0x51, kRow51, ARRAYSIZE(kRow51)},
    {0x52, kRow52, ARRAYSIZE(kRow52)},
    {0x53, kRow53, ARRAYSIZE(kRow53)},
    {0x54, kRow54, ARRAYSIZE(kRow54)},
    {0x56, kRow56, ARRAYSIZE(kRow56)},
    {0x57, kRow57, ARRAYSIZE(kRow57)},
    {0x58, kRow58, ARRAYSIZE(kRow58)},
    {0x59, kRow59, ARRAYSIZE(kRow59)},
    {0x5A, kRow5A, ARRAYSIZE(kRow5A)},
    {0x5B, kRow5B, ARRAYSIZE(kRow5B)},
    {0x5D, kRow5D, ARRAYSIZE(kRow5D)},
    {0x5E, kRow5E, ARRAYSIZE(kRow5E)},
    {0x5F, kRow5F, ARRAYSIZE(kRow5F)},
    {0x60, kRow60, ARRAYSIZE(kRow60)},
    {0x61, kRow61, ARRAYSIZE(kRow61)},
    {0x62, kRow62, ARRAYSIZE(kRow62)},
    {0x63, kRow63, ARRAYSIZE(kRow63)},
    {0x64, kRow64, ARRAYSIZE(kRow64)},
    {0x65, kRow65, ARRAYSIZE(kRow65)},
    {0x68, kRow68, ARRAYSIZE(kRow68)},
    {0x6A, kRow6A, ARRAYSIZE(kRow6A)},
    {0x6B, kRow6B, ARRAYSIZE(kRow6B)},
    {0x6C, kRow6C, ARRAYSIZE(kRow6C)},
    {0x6D, kRow6D, ARRAYSIZE(kRow6D)},
    {0x6E, kRow6E, ARRAYSIZE(kRow6E)},
    {0x6F, kRow6F, ARRAYSIZE(kRow6F)},
    {0x70, kRow70, ARRAYSIZE(kRow70)},
    {0x73, kRow73, ARRAYSIZE(kRow73)},
    {0x7A, kRow7A, ARRAYSIZE(kRow7A)},
    {0x7C, kRow7C, ARRAYSIZE(kRow7C)},
    {0x7E, kRow7E, ARRAYSIZE(kRow7E)},
    {0x7F, kRow7F, ARRAYSIZE(kRow7F)},
    {0x80, kRow80, ARRAYSIZE(kRow80)},
    {0x81, kRow81, ARRAYSIZE(kRow81)},
    {0x82, kRow82, ARRAYSIZE(kRow82)},
    {0x83, kRow83, ARRAYSIZE(kRow83)},
    {0x84, kRow84, ARRAYSIZE(kRow84)},
    {0x85, kRow85, ARRAYSIZE(kRow85)},
    {0x86, kRow86, ARRAYSIZE(kRow86)},
    {0x87, kRow87, ARRAYSIZE(kRow87)},
    {0x88, kRow88, ARRAYSIZE(kRow88)},
    {0x8C, kRow8C, ARRAYSIZE(kRow8C)},
};
// The row count follows the initializer, so adding or removing a row needs no other change here.
const size_t ResSuffixTableRows = ARRAYSIZE(ResSuffixTable);
