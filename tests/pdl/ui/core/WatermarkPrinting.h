// Printing pages with a watermark through the print host: a test printer whose rendering library is
// qopcl6render.dll and whose user-interface library is the watermark stand-in (wmstandin/), both in the
// driver folder. Used by the watermark tests and by the program behind the watermark screenshots.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "PageWatermark.h"

namespace wmtest {

extern const WCHAR kPrinter[];

// Copies the stand-in user-interface library from builtFolder into the driver folder and installs the test
// driver and printer (on a file port in the temporary folder). False with the reason in *why.
bool InstallPrinter(const std::u16string& builtFolder, std::string* why);

// A text watermark record: centre, no frame, no tiles, upright, the face "Arial".
WatermarkEscapeData TextRecord(const std::u16string& text, int points, COLORREF color);
WatermarkEscapeData BitmapRecord(const std::u16string& path, int percent);

struct Printed {
    std::vector<std::string> escapes;   // "page escape size hex" lines of the rendering library
    std::vector<std::u16string> pages;  // the page images
    std::string ui;                     // the stand-in's lines, one per page
};

// Prints `pages` pages (with a little page content when asked) into folder (a Windows path, made empty
// first). With record, every page gets that watermark; else the DEVMODE's WatermarkData decides.
bool PrintPages(const std::u16string& folder, const WatermarkEscapeData* record, const DEVMODEW* devmode, int pages,
                bool content, Printed* out, std::string* why);

// Deletes the files of a folder made by PrintPages, then the folder.
void RemoveFolder(const std::u16string& folder);

// A 24-bit BMP file of width x height: a dark frame around a grey field with a dark diagonal band.
bool WriteSampleBitmap(const std::u16string& path, int width, int height);

// An 8-bit grey page image as written by the rendering library.
struct PageImage {
    int width = 0, height = 0;
    std::vector<BYTE> pixels;  // top row first
    bool Load(const std::u16string& path);
    int Dark(int threshold = 200) const;  // pixels darker than threshold
    RECT InkBox(int threshold = 200) const;
};

}  // namespace wmtest
