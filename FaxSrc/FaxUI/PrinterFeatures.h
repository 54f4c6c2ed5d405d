// The fax feature model: paper, resolution and orientation lists from the configuration and the selection.
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include "PaperValue.h"

class CDevmode;
#include "CfgFile.h"

// Holds a selected index; the base IsValidIndex accepts every index.
class CFeatures {
public:
    virtual ~CFeatures() = default;
    virtual BOOL IsValidIndex(int index) { return TRUE; }
    // The selection starts at the first entry.
    int m_selected = 0;
};

class CPaper : public CFeatures {
public:
    ~CPaper() override = default;
    // Only indices inside the loaded list are valid, so an empty list accepts none.
    BOOL IsValidIndex(int index) override { return index >= 0 && index < m_value.Count(); }
    int FindIndexByPaperNum(int paperNum) const;
    CPaperValue m_value;
};

class CResolution : public CFeatures {
public:
    ~CResolution() override = default;
    BOOL IsValidIndex(int index) override { return index >= 0 && index < m_value.Count(); }
    CResolutionValue m_value;
};

class COrientation : public CFeatures {
public:
    ~COrientation() override = default;
    // Only 0 (portrait) and 1 (landscape) are valid; the cast turns negative indices into large
    // values that fail.
    BOOL IsValidIndex(int index) override { return (unsigned)index <= 1; }
    COrientationValue m_value;
};

// Owns the configuration and the three lists, which Release and the destructor drop. The CDevmode
// it is given is never deleted here.
class CPrinterFeatures {
public:
    explicit CPrinterFeatures(CDevmode* devmode) : m_devmode(devmode) {}
    ~CPrinterFeatures();
    // Builds the lists once from the configuration (cfgPath overrides the driver folder's file).
    void InitFeatures(const std::u16string& driverName, const std::u16string& cfgPath = {});
    BOOL FeaturesToDevmode();
    BOOL DevmodeToFeatures();
    void Release();

    CPaper* Paper() { return m_paper.get(); }
    CResolution* Resolution() { return m_resolution.get(); }
    COrientation* Orientation() { return m_orientation.get(); }

private:
    CDevmode* m_devmode;
    std::unique_ptr<CPrinterFeaturesCfg> m_cfg;
    std::unique_ptr<CPaper> m_paper;
    std::unique_ptr<CResolution> m_resolution;
    std::unique_ptr<COrientation> m_orientation;
};
