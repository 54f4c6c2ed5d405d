// Paper by country, for the fax and the PCL6 libraries alike.
#pragma once
#include <windows.h>

// Whether a country (its telephone country code, the user's LOCALE_ICOUNTRY) uses metric paper, A4; FALSE for
// the countries of Letter paper: the United States and Canada (1, 2), Central and South America (50-59,
// 500-599).
inline BOOL IsMetricCountryCode(int country)
{
    const bool letter = country == 1 || country == 2 || (country >= 50 && country <= 59) ||
                        (country >= 500 && country <= 599);
    return letter ? FALSE : TRUE;
}
