/*
 * Converts a length between dots, millimetres and inches, cutting each result with Truncate. It
 * prints the result with a set number of decimals and compares two lengths in one unit, using a
 * tolerance tied to those decimals.
 */
#include "MeasuredValue.h"

#include "QoWide.h"

#include <cmath>

// Keeps decimals + 1 digits, and the added 0.00001 keeps values just below a digit from losing it.
// For example, with decimals 2, 12.34567 becomes trunc(12345.68) × 0.001f, about 12.345.
double MeasuredValue::Truncate(double x) const
{
    if (decimals == 1)
        return x;
    const int n = decimals + 1;
    float step = 1.0f;
    for (int i = 0; i < n; ++i)
        step *= 0.1f;
    return std::trunc((x + 0.00001) * std::pow(10.0, n)) * step;
}

double MeasuredValue::ToMillimetres() const
{
    switch (unit) {
    case kDots: return Truncate(value * 25.4 / resolution);
    case kInches: return Truncate(value * 25.4);
    default: return Truncate(value);
    }
}

double MeasuredValue::ToDots() const
{
    switch (unit) {
    case kMillimetres: return Truncate(resolution * value / 25.4);
    case kInches: return Truncate(resolution * value);
    default: return Truncate(value);
    }
}

double MeasuredValue::ToInches() const
{
    switch (unit) {
    case kDots: return Truncate(value / resolution);
    case kMillimetres: return Truncate(value * 10 / 254);
    default: return Truncate(value);
    }
}

namespace {
void FormatNumber(WCHAR* buffer, double value, int decimals)
{
    WCHAR format[16];
    qo::FormatW(format, 16, L"%%.%df", decimals);
    qo::FormatW(buffer, MeasuredValue::kTextChars, format, value);
}
}  // namespace

void MeasuredValue::FormatMillimetres(WCHAR* buffer) const { FormatNumber(buffer, ToMillimetres(), decimals); }

void MeasuredValue::FormatInches(WCHAR* buffer) const { FormatNumber(buffer, ToInches(), decimals); }

bool MeasuredValue::Matches(const MeasuredValue& other) const
{
    double converted;
    switch (unit) {
    case kMillimetres: converted = other.ToMillimetres(); break;
    case kInches: converted = other.ToInches(); break;
    default: converted = other.ToDots(); break;
    }
    // For example, decimals 2 gives a tolerance of 0.0005, so 10.0 mm does not match 0.3937 in,
    // which converts to 9.999 mm.
    const double tolerance = 0.5 * std::pow(0.1, decimals + 1);
    const double difference = value - converted;
    return difference >= -tolerance && difference <= tolerance;
}
