#include "WatermarkPrinting.h"

#include <winspool.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "QoWide.h"
#include "TestPrinters.h"

namespace wmtest {

const WCHAR kPrinter[] = L"QoWatermark Test Printer";

namespace {

const WCHAR kDriver[] = L"QoWatermark Test Driver";

// The printer driver folder for the local machine and default environment, plus the version-3
// subfolder that matches cVersion = 3 in InstallPrinter.
std::u16string DriverFolder()
{
    WCHAR folder[MAX_PATH] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof(folder), &needed);
    return qo::U16(folder) + u"\\3";
}

// Reads the whole file into a byte string. Sharing write access lets it read a log another process
// still holds open for writing. A file that cannot be opened gives an empty string, and the string
// is cut to the bytes actually read.
std::string ReadText(const std::u16string& path)
{
    std::string data;
    HANDLE file = CreateFileW(qo::W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return data;
    data.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    ReadFile(file, data.data(), DWORD(data.size()), &read, nullptr);
    data.resize(read);
    CloseHandle(file);
    return data;
}

// Splits at each '\n' and drops the newline: "a\nb\n" gives {"a", "b"} with no empty last line,
// while "a\n\nb" keeps the empty middle line. A '\r' before the newline stays in the line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

// Creates the folder if it is missing, then deletes every plain file in it. Subfolders are left in
// place, as are the "." and ".." entries, which are directories.
void EmptyFolder(const std::u16string& folder)
{
    CreateDirectoryW(qo::W(folder), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(qo::W(folder + u"\\*"), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW(qo::W(folder + u"\\" + qo::U16(found.cFileName)));
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// A little page content, so that the watermark is seen on a page with text on it.
void PageContent(HDC dc, int page)
{
    const int width = GetDeviceCaps(dc, HORZRES);
    // A negative height asks for a character height of 100 units, which on the printer DC is 100
    // dots.
    HFONT font = CreateFontW(-100, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    std::u16string title = u"Quarterly report, page " + qo::Widen(std::to_string(page));
    TextOutW(dc, 400, 400, qo::W(title), int(title.size()));
    SelectObject(dc, old);
    DeleteObject(font);
    for (int line = 0; line < 30; ++line) {
        const int y = 700 + line * 180;
        PatBlt(dc, 400, y, (line % 5 == 4) ? width / 2 : width - 800, 24, BLACKNESS);
    }
}

}  // namespace

bool InstallPrinter(const std::u16string& builtFolder, std::string* why)
{
    const std::u16string folder = DriverFolder();
    const std::u16string ui = folder + u"\\wmstandinui.dll", render = folder + u"\\qopcl6render.dll";
    // CopyFileW overwrites an existing copy. A failed copy is still accepted when the file is
    // already in the driver folder.
    if (!CopyFileW(qo::W(builtFolder + u"\\wmstandinui.dll"), qo::W(ui), FALSE) &&
        GetFileAttributesW(qo::W(ui)) == INVALID_FILE_ATTRIBUTES) {
        *why = "cannot copy the stand-in library: " + std::to_string(GetLastError());
        return false;
    }
    // The rendering library is not copied here, so it must already be in the driver folder.
    if (GetFileAttributesW(qo::W(render)) == INVALID_FILE_ATTRIBUTES) {
        *why = "qopcl6render.dll is not in the driver folder";
        return false;
    }
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = const_cast<LPWSTR>(kDriver);
    info.pEnvironment = const_cast<LPWSTR>(L"Windows x64");
    info.pDriverPath = const_cast<LPWSTR>(qo::W(render));
    info.pDataFile = const_cast<LPWSTR>(qo::W(render));
    info.pConfigFile = const_cast<LPWSTR>(qo::W(ui));
    // An already installed driver counts as success, so the install can run once per test program
    // or suite.
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&info), APD_COPY_NEW_FILES) &&
        GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED) {
        *why = "AddPrinterDriverExW: " + std::to_string(GetLastError());
        return false;
    }
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The printer's port is a file in the temporary folder.
    const std::u16string port = qo::U16(temp) + u"qowatermark-port.prn";
    if (!pcl6test::WritePrinterKey(kPrinter, port, qo::U16(kDriver))) {
        *why = "cannot write the printer's key";
        return false;
    }
    return true;
}

WatermarkEscapeData TextRecord(const std::u16string& text, int points, COLORREF color)
{
    WatermarkEscapeData data{};
    data.draw = 1;
    // At most 200 UTF-16 units of text are copied, 2 bytes each, and the zero-initialised record
    // keeps shorter text terminated. The face "Arial" is 5 units, which is 10 bytes.
    memcpy(data.text, text.c_str(), std::min<size_t>(text.size(), 200) * 2);
    memcpy(data.faceOrPath, u"Arial", 10);
    data.color = color;
    data.size = int16_t(points);
    data.position = 5;
    data.xPercent = data.yPercent = 50;
    return data;
}

// kind 1 marks a bitmap record: faceOrPath then holds the file path (at most 259 units), and size
// is a scale percent rather than points.
WatermarkEscapeData BitmapRecord(const std::u16string& path, int percent)
{
    WatermarkEscapeData data{};
    data.draw = 1;
    data.kind = 1;
    memcpy(data.faceOrPath, path.c_str(), std::min<size_t>(path.size(), 259) * 2);
    data.size = int16_t(percent);
    data.position = 5;
    return data;
}

bool PrintPages(const std::u16string& folder, const WatermarkEscapeData* record, const DEVMODEW* devmode, int pages,
                bool content, Printed* out, std::string* why)
{
    // The folder is emptied first, so the escape log and page images found afterwards come from
    // this job only.
    EmptyFolder(folder);
    // Both variables are set in this process before the DC is made. This is how the rendering
    // library learns where to write and which record to draw.
    SetEnvironmentVariableW(L"QOPCL6RENDER_OUT", qo::W(folder));
    std::u16string recordPath = folder + u"\\record.bin";
    if (record) {
        // The record is written as its raw bytes, sizeof(*record) of them, to record.bin.
        HANDLE file = CreateFileW(qo::W(recordPath), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, record, sizeof(*record), &written, nullptr);
        CloseHandle(file);
        SetEnvironmentVariableW(L"QOPCL6RENDER_WATERMARK", qo::W(recordPath));
    } else {
        // Removing the variable leaves the watermark to the DEVMODE's WatermarkData.
        SetEnvironmentVariableW(L"QOPCL6RENDER_WATERMARK", nullptr);
    }
    HMODULE ui = GetModuleHandleW(L"wmstandinui.dll");
    HDC dc = CreateDCW(L"WINSPOOL", kPrinter, nullptr, devmode);
    if (!dc) {
        *why = "CreateDCW: " + std::to_string(GetLastError());
        return false;
    }
    if (!ui) ui = GetModuleHandleW(L"wmstandinui.dll");
    using ClearFn = void(WINAPI*)();
    using LogFn = const char*(WINAPI*)();
    if (ui) reinterpret_cast<ClearFn>(GetProcAddress(ui, "WmStandInClearLog"))();
    DOCINFOW doc{sizeof(doc), L"watermark"};
    bool ok = StartDocW(dc, &doc) > 0;
    // Printing stops at the first failed call. EndDoc runs only when every page ended well, and
    // DeleteDC runs either way.
    for (int page = 1; ok && page <= pages; ++page) {
        ok = StartPage(dc) > 0;
        if (ok && content) PageContent(dc, page);
        ok = ok && EndPage(dc) > 0;
    }
    ok = ok && EndDoc(dc) > 0;
    DeleteDC(dc);
    if (!ok) {
        *why = "printing failed: " + std::to_string(GetLastError());
        return false;
    }
    out->escapes = Lines(ReadText(folder + u"\\escapes.log"));
    out->pages.clear();
    // Page image names are built from the page count (page-001.bmp, page-002.bmp, ...) rather than
    // found on disk. PageImage::Load fails on one that was not written.
    for (int page = 1; page <= pages; ++page) {
        char name[32];
        snprintf(name, sizeof(name), "\\page-%03d.bmp", page);
        out->pages.push_back(folder + qo::Widen(name));
    }
    out->ui = ui ? reinterpret_cast<LogFn>(GetProcAddress(ui, "WmStandInLog"))() : "";
    return true;
}

void RemoveFolder(const std::u16string& folder)
{
    EmptyFolder(folder);
    // RemoveDirectoryW succeeds only on an empty folder, which is why the files are deleted first.
    RemoveDirectoryW(qo::W(folder));
}

bool WriteSampleBitmap(const std::u16string& path, int width, int height)
{
    // Rows are padded to a multiple of 4 bytes: width 40 gives 120 bytes, and width 1 gives 3,
    // rounded up to 4. The positive height stores rows bottom-up, and the zeroed compression field
    // means uncompressed RGB.
    const DWORD stride = (DWORD(width) * 3 + 3) & ~3u;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + stride * height;
    std::vector<BYTE> bits(size_t(stride) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The frame is the outer tenth on each side. For 40 x 20 that is x < 4, x >= 36, y < 2
            // or y >= 18. With width 1 the tenth is 0, so there is no frame.
            const bool frame = x < width / 10 || y < height / 10 || x >= width - width / 10 || y >= height - height / 10;
            // The band lies within w*h/8 of the line x*height = y*width, which is the diagonal
            // from stored row 0 (the bottom row). For 40 x 20 the limit is 100, so (20, 10) gives
            // 0 and is dark. A 1 x 1 image has a limit of 0 and stays grey.
            const bool band = std::abs(x * height - y * width) < width * height / 8;
            const BYTE v = frame || band ? 0x20 : 0x90;
            BYTE* p = &bits[size_t(y) * stride + size_t(x) * 3];
            p[0] = p[1] = p[2] = v;
        }
    HANDLE out = CreateFileW(qo::W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(out, &file, sizeof(file), &written, nullptr) && WriteFile(out, &info, sizeof(info), &written, nullptr) &&
              WriteFile(out, bits.data(), DWORD(bits.size()), &written, nullptr);
    CloseHandle(out);
    return ok;
}

bool PageImage::Load(const std::u16string& path)
{
    std::string data = ReadText(path);
    // Only 8-bit BMPs are accepted. The palette is not read, so pixel values are taken as grey
    // levels, with 0 as black and 0xFF as white, the way the tests use them.
    if (data.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return false;
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
    memcpy(&file, data.data(), sizeof(file));
    memcpy(&info, data.data() + sizeof(file), sizeof(info));
    if (file.bfType != 0x4D42 || info.biBitCount != 8) return false;
    width = info.biWidth;
    // A negative height marks a top-down file. Either way, pixels ends up with the top row first.
    height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
    // Each row is padded to a multiple of 4 bytes: a width of 4960 stays 4960, and 41 becomes 44.
    const size_t stride = (size_t(width) + 3) & ~size_t(3);
    if (data.size() < file.bfOffBits + stride * height) return false;
    pixels.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        // For a bottom-up file of height 7015, y = 0 copies stored row 7014.
        const int row = info.biHeight < 0 ? y : height - 1 - y;
        memcpy(&pixels[size_t(y) * width], data.data() + file.bfOffBits + stride * row, width);
    }
    return true;
}

int PageImage::Dark(int threshold) const
{
    int n = 0;
    // Counts only pixels strictly below threshold.
    for (BYTE p : pixels) n += p < threshold;
    return n;
}

RECT PageImage::InkBox(int threshold) const
{
    // The box's right and bottom edges are exclusive. With no pixel below threshold it stays
    // {width, height, -1, -1}, so left is greater than right. InkBox(0xFF) boxes every pixel that
    // is not pure white.
    RECT box{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[size_t(y) * width + x] < threshold) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

}  // namespace wmtest
