// The fax job settings record: the public DEVMODEW of 220 bytes followed by the graphics driver's private
// block of 4844 bytes, which this library keeps opaque.
#pragma once
#include <windows.h>
#include <cstddef>

constexpr WORD kFaxDmSize = 220;
constexpr WORD kFaxDmDriverExtra = 4844;
constexpr DWORD kFaxDevmodeSize = kFaxDmSize + kFaxDmDriverExtra;  // 5064
constexpr WORD kFaxDmSpecVersion = 0x0401;
constexpr WORD kFaxDmDriverVersion = 0x0500;
constexpr DWORD kFaxDmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                               DM_PRINTQUALITY | DM_COLOR | DM_YRESOLUTION | DM_FORMNAME;  // 0x12D0F

struct FaxDevmode {
    DEVMODEW dm;
    BYTE priv[kFaxDmDriverExtra];
};

static_assert(kFaxDmFields == 0x12D0F);
static_assert(sizeof(FaxDevmode) == 5064);
static_assert(offsetof(FaxDevmode, priv) == 220);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64 && offsetof(DEVMODEW, dmDriverVersion) == 66 &&
              offsetof(DEVMODEW, dmSize) == 68 && offsetof(DEVMODEW, dmDriverExtra) == 70 &&
              offsetof(DEVMODEW, dmFields) == 72 && offsetof(DEVMODEW, dmOrientation) == 76 &&
              offsetof(DEVMODEW, dmPaperSize) == 78 && offsetof(DEVMODEW, dmPaperLength) == 80 &&
              offsetof(DEVMODEW, dmPaperWidth) == 82 && offsetof(DEVMODEW, dmScale) == 84 &&
              offsetof(DEVMODEW, dmCopies) == 86 && offsetof(DEVMODEW, dmDefaultSource) == 88 &&
              offsetof(DEVMODEW, dmPrintQuality) == 90 && offsetof(DEVMODEW, dmColor) == 92 &&
              offsetof(DEVMODEW, dmDuplex) == 94 && offsetof(DEVMODEW, dmYResolution) == 96 &&
              offsetof(DEVMODEW, dmTTOption) == 98 && offsetof(DEVMODEW, dmCollate) == 100 &&
              offsetof(DEVMODEW, dmFormName) == 102,
              "public fax DEVMODE offsets");

// Private escapes of the fax graphics driver.
constexpr int FAXESC_FILESIZEOUT = 101;  // 4 bytes out: non-zero when the job was refused for its size
constexpr int FAXESC_CANCEL = 102;
constexpr int FAXESC_SETPREFIX = 103;    // 32 bytes in: the job id as decimal 8-bit text
