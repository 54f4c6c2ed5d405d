// Value lists of the fax features: papers (sizes in 1/600 inch from the configuration) and resolutions.
#pragma once
#include <windows.h>
#include <vector>

struct CPaperInfo {
    WCHAR name[256];
    int paperNum;
    int unit;
    float width;          // millimetres
    float height;
    float widthInch;
    float heightInch;
    int widthRaw;         // 1/600 inch
    int heightRaw;
    float factor;         // 25.4
};

class CFeatureValue {
public:
    virtual ~CFeatureValue() = default;
};

class CPaperValue : public CFeatureValue {
public:
    ~CPaperValue() override = default;
    void AddPaper(const WCHAR* name, SIZE size, int unit, int paperNum);
    void CopyFrom(const CPaperValue& other);
    // Replaces the names of A4, Letter and Legal by the localised strings of the module (else this library's).
    BOOL LoadPaperNames(HMODULE module);
    int Count() const { return (int)m_papers.size(); }
    const CPaperInfo& At(int index) const { return m_papers[index]; }
    int PaperNum(int index) const { return m_papers[index].paperNum; }
    // Sizes in tenths of a millimetre (millimetres x 10 + 0.5, truncated).
    int WidthTenthMm(int index) const;
    int LengthTenthMm(int index) const;

private:
    std::vector<CPaperInfo> m_papers;
};

class CResolutionValue : public CFeatureValue {
public:
    ~CResolutionValue() override = default;
    void Add(SIZE res) { m_list.push_back(res); }
    int Count() const { return (int)m_list.size(); }
    SIZE At(int index) const { return m_list[index]; }

private:
    std::vector<SIZE> m_list;
};

class COrientationValue : public CFeatureValue {};

// Converts millimetres to tenths of a millimetre as the platform expects them.
int MmToTenthMm(float mm);
