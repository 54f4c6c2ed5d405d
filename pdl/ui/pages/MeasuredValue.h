// A length with its unit (device dots at a resolution, millimetres or inches), its conversions and its text.
#pragma once
#include <windows.h>

struct MeasuredValue {
    enum Unit : int32_t { kDots = 0, kMillimetres = 1, kInches = 2 };

    int32_t resolution;   // dots per inch
    int32_t unit;
    double value;
    int32_t decimals;

    double ToMillimetres() const;
    double ToDots() const;
    double ToInches() const;
    // The value in millimetres or inches printed with the decimals ("%.Nf"); at most 63 characters.
    void FormatMillimetres(WCHAR* buffer) const;
    void FormatInches(WCHAR* buffer) const;
    // Cuts x after decimals + 1 digits; with exactly 1 decimal x is returned as it is.
    double Truncate(double x) const;
    // Whether other, converted into this value's unit, lies within half a unit of the digit after the decimals.
    bool Matches(const MeasuredValue& other) const;

    static constexpr int kTextChars = 64;
};
