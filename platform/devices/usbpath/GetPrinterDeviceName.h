// Maps a USB printer port name ("USB001") to the device-interface path of the matching USB printer
// interface, for opening the device with CreateFileW. Linked by the spooler layer, the address book, the PCL6
// library and the status core (static library qousbpath).
#pragma once
#include <windows.h>

#define PRINTER_DEVICE_PATH_CHARS 260

// devicePath: a buffer of 260 characters; receives the path, or the empty text when no interface matches.
BOOL GetPrinterDeviceName(const WCHAR* portName, WCHAR* devicePath);

// The walk behind GetPrinterDeviceName, for lookups in other interface classes: every interface of the class
// whose path passes accept and is not a DOT4 transport is asked for its "Port Number"; the first (or with
// lastMatchWins the last) whose "USB%03d" names portName (case ignored) gives devicePath. An interface whose
// detail cannot be read ends the walk without a result. Interfaces of the class added or removed while the class
// is listed (other devices plugged in or out) do not hide the port's interface: a list that missed it while the
// class changed is taken again. TRUE when a non-empty path was found.
struct UsbPortLookup {
    const GUID* interfaceClass;
    bool stopAtAnyEnumFailure;             // else only ERROR_NO_MORE_ITEMS ends the enumeration
    BOOL (*accept)(const WCHAR* path);     // null accepts every interface
    bool lastMatchWins = false;            // else the first match ends the walk
};
BOOL FindUsbPortInterface(const UsbPortLookup& lookup, const WCHAR* portName, WCHAR* devicePath);
