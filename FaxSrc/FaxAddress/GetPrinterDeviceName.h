// Maps a USB printer port name ("USB001") to the device-interface path of the matching USB printer
// interface, for opening the device with CreateFileW. Linked by the address book, the PCL6 library and the
// status monitor (static library qousbpath).
#pragma once
#include <windows.h>

#define PRINTER_DEVICE_PATH_CHARS 260

// devicePath: a buffer of 260 characters; receives the path, or the empty text when no interface matches.
BOOL GetPrinterDeviceName(const WCHAR* portName, WCHAR* devicePath);
