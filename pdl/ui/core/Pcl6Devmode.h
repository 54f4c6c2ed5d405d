// The PCL6 job-settings record: a public DEVMODEW followed by the driver's private part ("PRIV"), and the
// records kept inside it (watermark, custom papers). Every offset is fixed: other programs read these bytes.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)

// One custom paper size, 72 bytes; also a record of the settings file's "cuspapersetting" container.
struct CustomPaperRecord {
    uint16_t width;          // 600-dpi dots, rounded
    uint16_t length;
    WCHAR name[26];          // at most 24 characters, zero-terminated
    uint16_t paperId;        // custom DMPAPER code, 288 and up
    uint16_t reserved;
    uint32_t unit;           // unit of entry: 1 millimetres, 2 inches
    float widthDots;         // before rounding
    float lengthDots;
};

// One watermark, 816 bytes; also a record of the "watermarksetting" container.
struct WatermarkRecord {
    int16_t id;              // 0 is the no-watermark record
    int16_t type;            // 0 none, 1 text, 2 bitmap
    WCHAR name[33];          // the record's key in the store
    WCHAR text[65];
    WCHAR faceName[32];
    WCHAR bitmapPath[260];
    int16_t fontSize;        // points
    int16_t bold;            // 0 or 1
    int16_t italic;
    int16_t lighten;         // bitmap: lightened and transparent; text: drawn in grey
    int16_t frameStyle;      // 0 none, 1 circle, 2 rectangle around the text
    int16_t angle;           // degrees, -90..90
    int16_t imageScale;      // bitmap size in percent of its size at 96 dpi, 0..1000
    int16_t position;        // 1..9 grid position, 10 free position
    int16_t tile;            // nonzero repeats the mark over the page
    int16_t faceChosen;      // 1 once the user picked a face
    uint32_t colour;         // RGB
    int16_t value07;         // 0..7
    int16_t posX;            // free position (10) in percent, 50 = centre
    int16_t posY;
    int16_t density;         // 0..3 grey levels, 4 black
};

// The duplex value beyond the public ones (1..3): our own duplex mode, carried in dmDuplex and in the
// private part's Duplex alike.
constexpr int16_t kPrivateDuplex = 5;

struct PrivateDevmode {
    char signature[4];       // "PRIV"
    int16_t ColorMode;
    int16_t Duplex;
    int16_t DuplexIndex;
    int16_t Opposite;
    BYTE reserved12[256];
    uint16_t QualityCheck;   // 0 or 1
    BYTE reserved270[2];
    int32_t OutputSize;
    int32_t ScaleFlag;
    int32_t ScaleRadio;
    int16_t MultipleUp;
    int16_t PageOrder;
    int16_t PageBorder;
    int16_t MixedOrient;
    int16_t WatermarkBlocked;   // nonzero: the document's watermark may not be changed (a merged DEVMODE's)
    int16_t PosterPrint;
    int16_t PosterType;
    int16_t CropMarks;
    int16_t SourceTray;
    int16_t Rotate;
    int16_t FeedOrient;
    int16_t ManualDuplex;
    int16_t Mismatch;
    int16_t BookletPrint;
    int16_t BookletBinding;
    int16_t BookletSubsets;
    int16_t BookletSheets;
    int16_t BookletGutter;
    int16_t BookletAutoFit;
    int16_t BoookletMargins;
    int16_t ImageShift;
    int16_t MarginsAutoFit;
    int16_t Side;
    int16_t Side2;
    int16_t PrintPosition;
    int16_t AdjustPrintPosition;
    int16_t LeftRight;
    int16_t UpDown;
    WCHAR FavoriteName[256];
    int16_t FavoriteIndex;
    int16_t ImageAdjustMode;
    int16_t ImageType[2];
    int16_t ApplyElements;
    int16_t DocumentElement;
    int16_t Brightness[4];
    int16_t Constrast[4];
    int16_t Saturation[4];
    int16_t AdjustBalance;
    int16_t TargetColor;
    int16_t Highlights[4];
    int16_t Midtones[4];
    int16_t Shadows[4];
    int16_t Profile;
    int16_t ColorTemperature;
    int16_t GammaCorrection;
    int16_t ImageInputIndex;
    WCHAR Monitor[256];
    WCHAR InputImage[256];
    int16_t ScreenType;
    int16_t TonerSavingMode;
    int16_t Rotate180;
    int16_t Mirror;
    int16_t Thickness;
    int16_t Negative;
    int16_t Scale;
    int16_t SimpleBookle;
    int16_t FirstPageOnly;
    int16_t reserved1966;
    WatermarkRecord WatermarkData;
    int32_t reserved2784;    // the text watermark dialog's initial colour
    int16_t OverlayFlag;
    WCHAR OverlayFileName[260];
    WCHAR HeaderFontName[32];
    int16_t HeaderFontSize;
    int16_t HeaderBold;
    int16_t HeaderItalic;
    uint32_t HeaderColor;
    int16_t HeaderColorIndex;
    int16_t PrintItems[12];  // six pairs {on 0..1, item 0..5}
    int16_t reserved3410;
    CustomPaperRecord CustomPaperSize[20];
    int32_t UseSoftFont;
    int32_t SoftFontBMP;
    uint8_t ExtraChoiceIndex;   // display-only values a merged DEVMODE may carry
    BYTE reserved4861;
    int16_t ExtraPercentTenths;
    BYTE reserved4864[4];
    int32_t SecurePrintOn;
    WCHAR SecurePrintPassword[5];
    WCHAR SecureUserName[33];
    WCHAR SecureJobName[49];
    int16_t reserved5046;
    int32_t SecureJobInfoOn;
};

struct Pcl6Devmode {
    DEVMODEW pub;
    PrivateDevmode priv;
};

#pragma pack(pop)

constexpr DWORD kPcl6SpecVersion = 0x401;
constexpr DWORD kPcl6DriverVersion = 0x600;
constexpr WORD kPublicDevmodeSize = 220;
constexpr WORD kPrivateDevmodeSize = 5052;
constexpr DWORD kPcl6DevmodeSize = 5272;
constexpr DWORD kPrivSignature = 0x56495250;  // "PRIV"

static_assert(sizeof(CustomPaperRecord) == 72);
static_assert(offsetof(CustomPaperRecord, name) == 4 && offsetof(CustomPaperRecord, paperId) == 56);
static_assert(offsetof(CustomPaperRecord, unit) == 60 && offsetof(CustomPaperRecord, widthDots) == 64);
static_assert(offsetof(CustomPaperRecord, lengthDots) == 68);

static_assert(sizeof(WatermarkRecord) == 816);
static_assert(offsetof(WatermarkRecord, name) == 4 && offsetof(WatermarkRecord, text) == 70);
static_assert(offsetof(WatermarkRecord, faceName) == 200 && offsetof(WatermarkRecord, bitmapPath) == 264);
static_assert(offsetof(WatermarkRecord, fontSize) == 784 && offsetof(WatermarkRecord, bold) == 786);
static_assert(offsetof(WatermarkRecord, italic) == 788 && offsetof(WatermarkRecord, lighten) == 790);
static_assert(offsetof(WatermarkRecord, frameStyle) == 792 && offsetof(WatermarkRecord, angle) == 794);
static_assert(offsetof(WatermarkRecord, imageScale) == 796 && offsetof(WatermarkRecord, position) == 798);
static_assert(offsetof(WatermarkRecord, tile) == 800 && offsetof(WatermarkRecord, faceChosen) == 802);
static_assert(offsetof(WatermarkRecord, colour) == 804 && offsetof(WatermarkRecord, value07) == 808);
static_assert(offsetof(WatermarkRecord, posX) == 810 && offsetof(WatermarkRecord, posY) == 812);
static_assert(offsetof(WatermarkRecord, density) == 814);

#define QO_PRIV_AT(field, offset) static_assert(offsetof(PrivateDevmode, field) == offset, #field)
QO_PRIV_AT(ColorMode, 4);          QO_PRIV_AT(Duplex, 6);             QO_PRIV_AT(DuplexIndex, 8);
QO_PRIV_AT(Opposite, 10);          QO_PRIV_AT(QualityCheck, 268);     QO_PRIV_AT(OutputSize, 272);       QO_PRIV_AT(ScaleFlag, 276);
QO_PRIV_AT(ScaleRadio, 280);       QO_PRIV_AT(MultipleUp, 284);       QO_PRIV_AT(PageOrder, 286);
QO_PRIV_AT(PageBorder, 288);       QO_PRIV_AT(MixedOrient, 290);      QO_PRIV_AT(WatermarkBlocked, 292);
QO_PRIV_AT(PosterPrint, 294);
QO_PRIV_AT(PosterType, 296);       QO_PRIV_AT(CropMarks, 298);        QO_PRIV_AT(SourceTray, 300);
QO_PRIV_AT(Rotate, 302);           QO_PRIV_AT(FeedOrient, 304);       QO_PRIV_AT(ManualDuplex, 306);
QO_PRIV_AT(Mismatch, 308);         QO_PRIV_AT(BookletPrint, 310);     QO_PRIV_AT(BookletBinding, 312);
QO_PRIV_AT(BookletSubsets, 314);   QO_PRIV_AT(BookletSheets, 316);    QO_PRIV_AT(BookletGutter, 318);
QO_PRIV_AT(BookletAutoFit, 320);   QO_PRIV_AT(BoookletMargins, 322);  QO_PRIV_AT(ImageShift, 324);
QO_PRIV_AT(MarginsAutoFit, 326);   QO_PRIV_AT(Side, 328);             QO_PRIV_AT(Side2, 330);
QO_PRIV_AT(PrintPosition, 332);    QO_PRIV_AT(AdjustPrintPosition, 334); QO_PRIV_AT(LeftRight, 336);
QO_PRIV_AT(UpDown, 338);           QO_PRIV_AT(FavoriteName, 340);     QO_PRIV_AT(FavoriteIndex, 852);
QO_PRIV_AT(ImageAdjustMode, 854);  QO_PRIV_AT(ImageType, 856);        QO_PRIV_AT(ApplyElements, 860);
QO_PRIV_AT(DocumentElement, 862);  QO_PRIV_AT(Brightness, 864);       QO_PRIV_AT(Constrast, 872);
QO_PRIV_AT(Saturation, 880);       QO_PRIV_AT(AdjustBalance, 888);    QO_PRIV_AT(TargetColor, 890);
QO_PRIV_AT(Highlights, 892);       QO_PRIV_AT(Midtones, 900);         QO_PRIV_AT(Shadows, 908);
QO_PRIV_AT(Profile, 916);          QO_PRIV_AT(ColorTemperature, 918); QO_PRIV_AT(GammaCorrection, 920);
QO_PRIV_AT(ImageInputIndex, 922);  QO_PRIV_AT(Monitor, 924);          QO_PRIV_AT(InputImage, 1436);
QO_PRIV_AT(ScreenType, 1948);      QO_PRIV_AT(TonerSavingMode, 1950); QO_PRIV_AT(Rotate180, 1952);
QO_PRIV_AT(Mirror, 1954);          QO_PRIV_AT(Thickness, 1956);       QO_PRIV_AT(Negative, 1958);
QO_PRIV_AT(Scale, 1960);           QO_PRIV_AT(SimpleBookle, 1962);    QO_PRIV_AT(FirstPageOnly, 1964);
QO_PRIV_AT(WatermarkData, 1968);   QO_PRIV_AT(reserved2784, 2784);    QO_PRIV_AT(OverlayFlag, 2788);
QO_PRIV_AT(OverlayFileName, 2790); QO_PRIV_AT(HeaderFontName, 3310);  QO_PRIV_AT(HeaderFontSize, 3374);
QO_PRIV_AT(HeaderBold, 3376);      QO_PRIV_AT(HeaderItalic, 3378);    QO_PRIV_AT(HeaderColor, 3380);
QO_PRIV_AT(HeaderColorIndex, 3384); QO_PRIV_AT(PrintItems, 3386);     QO_PRIV_AT(CustomPaperSize, 3412);
QO_PRIV_AT(UseSoftFont, 4852);     QO_PRIV_AT(SoftFontBMP, 4856);     QO_PRIV_AT(ExtraChoiceIndex, 4860);
QO_PRIV_AT(ExtraPercentTenths, 4862); QO_PRIV_AT(SecurePrintOn, 4868);
QO_PRIV_AT(SecurePrintPassword, 4872); QO_PRIV_AT(SecureUserName, 4882); QO_PRIV_AT(SecureJobName, 4948);
QO_PRIV_AT(SecureJobInfoOn, 5048);
#undef QO_PRIV_AT
static_assert(sizeof(DEVMODEW) == kPublicDevmodeSize);
static_assert(sizeof(PrivateDevmode) == kPrivateDevmodeSize);
static_assert(sizeof(Pcl6Devmode) == kPcl6DevmodeSize && offsetof(Pcl6Devmode, priv) == 220);

// Defaults, repair, merge and conversions of the record.
HRESULT InitPublicDevmode(DEVMODEW* devmode, const WCHAR* name);
HRESULT InitPrivateDevmode(PrivateDevmode* priv, const WCHAR* driverName);
HRESULT ValidatePrivateDevmode(PrivateDevmode* priv);
// Forces a terminator into every fixed string field of a private part (also used on loaded records).
void TerminatePrivateStrings(PrivateDevmode* priv);
void TerminateWatermarkStrings(WatermarkRecord* record);
void TerminateCustomPaperName(CustomPaperRecord* record);

DWORD DevmodeSpecVersion(const DEVMODEW* devmode);
// The values of the public settings this printer prints with: a merge takes no other from a caller (the
// setting keeps its value), a conversion, a stored profile and the page accessors bring any other back to the
// default (RepairPublicDevmode).
bool KnownOrientation(int orientation);   // portrait or landscape
bool KnownCopies(int copies);             // 1..999
bool KnownCollate(int collate);           // 0 or 1
bool KnownDuplex(int duplex);             // 1..3 or kPrivateDuplex
bool KnownPrintQuality(int quality);      // 600 or 1200
bool KnownYResolution(int resolution);    // 600, whatever the print quality
bool KnownColor(int color);               // monochrome
bool KnownTTOption(int option);           // DMTT_BITMAP..DMTT_DOWNLOAD_OUTLINE
bool KnownScale(int scale);               // 25..400
bool KnownMediaType(DWORD type);          // 1..264
bool KnownSource(int source);             // one of the three trays (PaperBins)
bool KnownPaper(int code);                // a paper of the PaperSizeTable or a custom paper code
// Brings every public setting the record's dmSize holds to a value of the ranges above; out of range, a
// setting takes its default (InitPublicDevmode's; the paper: the country's A4 or Letter). The paper's width and
// length always follow its code, a custom code's from the custom papers when customPapers is given. The form
// name is cut to end within its field (or within the record, when dmSize ends inside it).
void RepairPublicDevmode(DEVMODEW* devmode, const PrivateDevmode* customPapers);
// The form name of a paper of this printer: the spooler's name of a standard paper, the driver's own name of
// its other papers, a custom paper's name when customPapers is given and the custom papers hold its code.
// False, and an empty name, for a code the printer has no named paper for.
bool FormNameOfPaper(int code, const PrivateDevmode* customPapers, WCHAR (&name)[CCHFORMNAME]);
// Names the record's form after the paper it holds (dmPaperSize), as far as the record's dmSize holds
// dmFormName, and takes DM_FORMNAME from a record whose paper has no name.
void NameFormOfPaper(DEVMODEW* devmode, const PrivateDevmode* customPapers);
// Whether the record carries this driver's private part: dmDriverVersion 0x600, a public part of any known
// version and size, 5052 private bytes behind it and the "PRIV" signature. Any other private part is another
// driver's (or another version's) and is never taken: the record keeps its public settings and gets our own
// private part.
bool IsOwnDevmode(const DEVMODEW* devmode);
// Takes the incoming record's public settings that hold values this printer prints with (print quality 600 or
// 1200, scale 25..400, one of its trays, media type 1..264, ...) and its private part when it is ours. A record
// of an older version is read only as far as its dmSize; with dmFields 0 every field it holds counts as set.
// The device name is not needed. 0, and the target unchanged, for a record too short to hold dmFields or of
// no known version.
int MergeDevmode(Pcl6Devmode* target, const DEVMODEW* incoming);

// A copy of a DEVMODE (its dmSize + dmDriverExtra bytes, at least a whole DEVMODEW, the rest zero) in aligned
// memory; empty for null. The DEVMODE of a printer record from Wine's spooler lies after the record's strings,
// at an address that is not always aligned for the structure.
std::vector<DWORD> AlignedDevmodeCopy(const DEVMODEW* devmode);
// Bytes of a DEVMODE up to and including dmDriverExtra: a record shorter than this has no sizes to go by.
constexpr WORD kDevmodeHeaderBytes = offsetof(DEVMODEW, dmFields);
// Converts in (inBytes readable) into out (outBytes writable), in out's sizes, or in this driver's own when
// out has no driver version. Returns the bytes copied; 0 with ERROR_INSUFFICIENT_BUFFER when out is too small, with
// ERROR_INVALID_PARAMETER when a header is not a DEVMODE's or claims more than its buffer; nothing is written
// then.
DWORD ConvertDevmode(DEVMODEW* out, DWORD outBytes, const DEVMODEW* in, DWORD inBytes);
// Copies the edited record to the caller's pdmOut of cbOut bytes, its form named after its paper. With pdmIn
// the output takes the smaller public size and the smaller private size of ours and pdmIn (with the versions
// that go with them), whoever's record pdmIn is: never more than pdmIn's dmSize + dmDriverExtra bytes are
// written. The private part is ours only when both are ours in size; otherwise it is zeros.
// 1 when copied; 0 with the error set, and nothing written, when it does not fit or pdmIn is too short to
// hold its own sizes.
int CopyDevmodeOut(const Pcl6Devmode* devmode, const DEVMODEW* pdmIn, DEVMODEW* pdmOut, DWORD cbOut);

constexpr DWORD kCdmConvert = 1;
constexpr DWORD kCdmConvert351 = 2;
constexpr DWORD kCdmDriverDefault = 4;
// What the driver's DrvConvertDevMode export does. A converted record comes back with its public settings
// repaired to values this printer prints with (RepairPublicDevmode), and with our private part repaired, or
// our private defaults when the input carried none of ours.
BOOL Pcl6ConvertDevMode(const WCHAR* printerName, const DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                        DWORD fMode);

// The numbers of pages per sheet (MultipleUp) the driver prints, in the order the Layout page lists them.
constexpr int kPagesPerSheet[] = {1, 2, 4, 8, 16, 22};
constexpr int kPagesPerSheetCount = sizeof kPagesPerSheet / sizeof kPagesPerSheet[0];
constexpr bool IsPagesPerSheet(int value)
{
    for (int allowed : kPagesPerSheet)
        if (value == allowed)
            return true;
    return false;
}

// 600-dpi dots to tenths of a millimetre, rounded.
inline int DotsToTenthMm(int dots) { return static_cast<int>(dots * 254.0 / 600.0 + 0.5); }

// The built-in watermark records: rows 0-2 {no watermark, "Confidential", "Watermark"}, which seed an empty
// store, then the templates of a new text (3) and a new bitmap watermark (4). Row 0's name is replaced by
// resource string 146 when a private part is defaulted with the resource library; the pages localise the
// "<New>" labels.
constexpr int kBuiltinWatermarkRows = 5;
const WatermarkRecord* BuiltinWatermarks();
// A copy of one row, taken under the lock that LocalizeBuiltinWatermarks writes under.
WatermarkRecord BuiltinWatermark(int row);
// Replaces the name "[No Watermark]" by noWatermark and the name and text "<New>" by newLabel in every row
// (each cut to 31 characters); a null or empty label leaves its rows alone.
void LocalizeBuiltinWatermarks(const WCHAR* noWatermark, const WCHAR* newLabel);
