// Ports of our port monitors and printers on them, made for one test and removed after it.
#pragma once
#include "QoPortConfig.h"
#include "QoWide.h"

#include <string>
#include <vector>

class SpoolerFixture {
public:
    ~SpoolerFixture();
    // A port of our port monitors (name made unique to this test process).
    std::u16string AddPort(const std::u16string& tag, const char16_t* monitor, const std::u16string& ip = u"",
                           const std::u16string& host = u"");
    // A printer defined by its registry key, as the installer defines them.
    std::u16string AddPrinter(const std::u16string& tag, const std::u16string& port, const std::u16string& driver);
    // A driver's HKLM "Software\<driver>" key, with "Suffix" unless suffix is null.
    void AddDriverKey(const std::u16string& driver, const char16_t* suffix);
    HANDLE Open(const std::u16string& printer);

private:
    std::vector<std::u16string> ports_, printers_, driverKeys_;
    std::vector<HANDLE> handles_;
};
