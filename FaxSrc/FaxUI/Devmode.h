// CDevmode: holder of the current fax DEVMODE of one context, with the default, merge, validation and
// conversion rules of the fax printer.
#pragma once
#include <windows.h>
#include <string>
#include "FaxDevmode.h"
#include "QoPrinterUi.h"

class CPrinterFeatures;

class CDevmode {
public:
    explicit CDevmode(const std::u16string& driverName, const std::u16string& cfgPath = {});

    BOOL GetDefDevmode(FaxDevmode* out);
    void InitDevmode(HANDLE printer);
    LONG DevmodeOperation(DOCUMENTPROPERTYHEADER* dph);
    BOOL MergeDevmode(const DEVMODEW* in, FaxDevmode* out);
    BOOL ValidDevmode(FaxDevmode* dm);
    // Copies the whole current record (5064 bytes, its form named after its paper) into a buffer of at least
    // that size.
    BOOL ConvertDevmodeOut(DEVMODEW* out, DWORD cbOut);
    // Names the record's form after its paper: the configured paper of that number, with DM_FORMNAME; a
    // number the configuration does not list leaves no form name and no DM_FORMNAME.
    void NameForm(DEVMODEW& dm);
    // Whether a caller's output buffer takes a whole fax record.
    static bool OutputHoldsRecord(const DEVMODEW* out, DWORD cbOut) { return out && cbOut >= kFaxDevmodeSize; }
    BOOL ModifyDevmode(const DEVMODEW* other);
    void GetDimensions(int paperNum, CPrinterFeatures* features, short* width, short* length);
    short DefaultPaperSize();

    FaxDevmode& Current() { return m_dm; }
    const std::u16string& DriverName() const { return m_driverName; }
    // The configuration file this record's defaults and lists come from (empty: the driver folder's).
    const std::u16string& CfgPath() const { return m_cfgPath; }

private:
    // Accepts an input DEVMODE of 220 + 4844 bytes (or any split of 5064) and one of 220 public bytes;
    // the accepted record is copied into `copy` with the sizes normalised. The caller's record is never written.
    BOOL CheckDevmodeVersion(const DEVMODEW* in, FaxDevmode* copy);
    void CopyPublicFields(const DEVMODEW& in, DEVMODEW& out);

    FaxDevmode m_dm{};
    std::u16string m_driverName;
    std::u16string m_cfgPath;
    CPrinterFeatures* m_features = nullptr;
};

// The default paper by the user's country: TRUE for A4 countries.
BOOL FaxIsMetricCountry();
