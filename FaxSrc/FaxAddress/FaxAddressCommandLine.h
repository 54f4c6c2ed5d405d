// The command line the fax driver's user interface starts the address book with:
//   <folder>\qocedarfaxaddr.exe -<printer> -<resolution> -<paper> -<job id> -<port>
// Five fields, each introduced by a blank and a hyphen; nothing is quoted.
#pragma once
#include <string>
#include "FaxAddressGlobals.h"

struct FaxAddressFields {
    std::u16string field[5];
    int count = 0;  // fields found; the others keep the start values
};

FaxAddressFields SplitFaxAddressCommandLine(const std::u16string& line);
// Stores the fields into the process-wide values and sets the link type from the port.
void ApplyFaxAddressFields(const FaxAddressFields& fields, FaxAddressGlobals& g);
