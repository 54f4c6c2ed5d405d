// qoprint: prints PDF documents (every page) and PNG or BMP pictures (one page each) to a printer, as any
// Windows program prints: a printer DC, StartDoc, a page drawn with GDI per page, EndDoc. The printer's
// driver does the rest (through the package's print host for its own printers).
//
//   qoprint [-p PRINTER] [-n COPIES] [-o portrait|landscape|auto] [-s a4|letter|legal|NUMBER]
//           [-r standard|fine|superfine|ultrafine|DPI|XDPIxYDPI] [-t TITLE] FILE...
//
// Exit codes: 0 printed (or --help), 1 bad command line or a setting the printer refuses, 2 a file cannot be
// read, 3 printing failed or was cancelled (said in words: why the port, the device or the driver did not take
// the job, or that the printer's job needs a display there is none of).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <stdlib.h>

#include <windows.h>
#include <shellapi.h>
#include <winspool.h>

#include "PageSource.h"
#include "QoPortConfig.h"
#include "QoSpoolerQuery.h"
#include "QoWide.h"

using namespace qoprint;

namespace {

const char kUsage[] =
    "usage: qoprint [-p PRINTER] [-n COPIES] [-o portrait|landscape|auto] [-s a4|letter|legal|NUMBER]\n"
    "               [-r standard|fine|superfine|ultrafine|DPI|XDPIxYDPI] [-t TITLE] FILE...\n"
    "Prints PDF documents (every page) and PNG or BMP pictures (one page each); the default printer unless\n"
    "-p names one. Paper and resolution are the user's printing preferences for the printer unless -s or -r\n"
    "choose them for this job; the fax resolutions by name are standard (200x100 dpi), fine (200x200),\n"
    "superfine (200x400) and ultrafine (300x300). A resolution the printer does not have is refused.\n"
    "Copies are printed collated; 'auto' (the default) turns each page to its own shape.\n";

enum class Orientation { Auto, Portrait, Landscape };

// The fax resolutions by the names the fax printer's settings give them.
struct NamedResolution {
    const char16_t* name;
    int xdpi, ydpi;
};
constexpr NamedResolution kNamedResolutions[] = {
    {u"standard", 200, 100}, {u"fine", 200, 200}, {u"superfine", 200, 400}, {u"ultrafine", 300, 300}};

struct Options {
    std::u16string printer;
    std::u16string title;
    int copies = 1;
    Orientation orientation = Orientation::Auto;
    short paper = 0;
    int xdpi = 0, ydpi = 0;
    std::vector<std::u16string> files;
    bool help = false;
};

void Say(const std::u16string& text) { fprintf(stderr, "qoprint: %s\n", qo::Narrow(text).c_str()); }

bool ParseNumber(const std::u16string& text, int low, int high, int* value)
{
    if (text.empty() || text.size() > 6) return false;
    int n = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        n = n * 10 + (c - u'0');
    }
    if (n < low || n > high) return false;
    *value = n;
    return true;
}

std::u16string Lower(std::u16string text)
{
    for (auto& c : text)
        if (c >= u'A' && c <= u'Z') c += 32;
    return text;
}

bool ParseOptions(int argc, WCHAR** argv, Options* options, std::u16string* error)
{
    for (int i = 1; i < argc; i++) {
        std::u16string arg = qo::U16(argv[i]);
        auto value = [&](std::u16string* out) {
            if (i + 1 >= argc) {
                *error = arg + u" needs a value";
                return false;
            }
            *out = qo::U16(argv[++i]);
            return true;
        };
        std::u16string v;
        if (arg == u"-h" || arg == u"--help") {
            options->help = true;
            return true;
        }
        if (arg == u"-p" || arg == u"--printer") {
            if (!value(&options->printer)) return false;
        } else if (arg == u"-t" || arg == u"--title") {
            if (!value(&options->title)) return false;
        } else if (arg == u"-n" || arg == u"--copies") {
            if (!value(&v) || !ParseNumber(v, 1, 999, &options->copies)) {
                if (error->empty()) *error = u"copies must be a number from 1 to 999";
                return false;
            }
        } else if (arg == u"-o" || arg == u"--orientation") {
            if (!value(&v)) return false;
            v = Lower(v);
            if (v == u"portrait") options->orientation = Orientation::Portrait;
            else if (v == u"landscape") options->orientation = Orientation::Landscape;
            else if (v == u"auto") options->orientation = Orientation::Auto;
            else {
                *error = u"orientation must be portrait, landscape or auto";
                return false;
            }
        } else if (arg == u"-s" || arg == u"--paper") {
            if (!value(&v)) return false;
            v = Lower(v);
            int number = 0;
            if (v == u"a4") options->paper = DMPAPER_A4;
            else if (v == u"letter") options->paper = DMPAPER_LETTER;
            else if (v == u"legal") options->paper = DMPAPER_LEGAL;
            else if (ParseNumber(v, 1, 32767, &number)) options->paper = (short)number;
            else {
                *error = u"paper must be a4, letter, legal or a paper number";
                return false;
            }
        } else if (arg == u"-r" || arg == u"--resolution") {
            if (!value(&v)) return false;
            v = Lower(v);
            size_t x = v.find(u'x');
            bool ok = x == std::u16string::npos
                          ? ParseNumber(v, 50, 2400, &options->xdpi) && ParseNumber(v, 50, 2400, &options->ydpi)
                          : ParseNumber(v.substr(0, x), 50, 2400, &options->xdpi) &&
                                ParseNumber(v.substr(x + 1), 50, 2400, &options->ydpi);
            for (const auto& named : kNamedResolutions)
                if (v == named.name) {
                    options->xdpi = named.xdpi;
                    options->ydpi = named.ydpi;
                    ok = true;
                }
            if (!ok) {
                *error = u"resolution must be standard, fine, superfine, ultrafine, DPI or XDPIxYDPI (50 to 2400)";
                return false;
            }
        } else if (arg.size() > 1 && arg[0] == u'-') {
            *error = u"unknown option " + arg;
            return false;
        } else {
            options->files.push_back(arg);
        }
    }
    if (options->files.empty()) *error = u"no file to print";
    return !options->files.empty();
}

// What a spooler query of the printer answers, asked in the usual two calls (the size, then the data): empty
// when the printer cannot be opened or the query fails.
using PrinterQuery = BOOL (*)(HANDLE printer, BYTE* out, DWORD size, DWORD* needed, int arg);
std::vector<BYTE> AskPrinter(const std::u16string& printer, PrinterQuery query, int arg = 0)
{
    std::u16string name = printer;
    HANDLE handle = nullptr;
    std::vector<BYTE> buffer;
    if (!OpenPrinterW(qo::W(name), &handle, nullptr)) return buffer;
    qo::AskSpooler(&buffer, [&](BYTE* data, DWORD size, DWORD* needed) { return query(handle, data, size, needed, arg); });
    ClosePrinter(handle);
    return buffer;
}

// The printer driver's user-interface library (its "Configuration File"), as a path; empty when not told.
std::u16string ConfigFile(const std::u16string& printer)
{
    std::vector<BYTE> buffer = AskPrinter(printer, [](HANDLE h, BYTE* out, DWORD size, DWORD* needed, int) {
        return GetPrinterDriverW(h, nullptr, 2, out, size, needed);
    });
    auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    return !buffer.empty() && info->pConfigFile ? qo::U16(info->pConfigFile) : u"";
}

// The papers and resolutions the printer has, as its driver lists them (DrvDeviceCapabilities of its
// user-interface library, which the spooler's DeviceCapabilities asks). A list the driver cannot give is empty.
struct PrinterCapabilities {
    std::vector<WORD> papers;
    std::vector<std::u16string> paperNames;  // beside papers, when the driver names them
    std::vector<std::pair<LONG, LONG>> resolutions;
};

PrinterCapabilities ReadCapabilities(const std::u16string& printer)
{
    PrinterCapabilities caps;
    std::u16string config = ConfigFile(printer);
    HMODULE ui = config.empty() ? nullptr : LoadLibraryExW(qo::W(config), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    using Capabilities = DWORD(WINAPI*)(HANDLE, WCHAR*, WORD, void*, DEVMODEW*);
    auto ask = ui ? reinterpret_cast<Capabilities>(GetProcAddress(ui, "DrvDeviceCapabilities")) : nullptr;
    std::u16string name = printer;
    HANDLE handle = nullptr;
    if (ask && OpenPrinterW(qo::W(name), &handle, nullptr)) {
        // A count the driver cannot give comes as (DWORD)-1; more than a few hundred is no list.
        auto count = [&](WORD capability) {
            DWORD n = ask(handle, qo::W(name), capability, nullptr, nullptr);
            return n > 0 && n < 1000 ? n : 0;
        };
        if (DWORD n = count(DC_PAPERS)) {
            caps.papers.resize(n);
            if (ask(handle, qo::W(name), DC_PAPERS, caps.papers.data(), nullptr) != n) caps.papers.clear();
        }
        if (DWORD n = count(DC_PAPERNAMES); n && n == caps.papers.size()) {
            std::vector<WCHAR> names(size_t(n) * 64 + 1);
            if (ask(handle, qo::W(name), DC_PAPERNAMES, names.data(), nullptr) == n)
                for (DWORD i = 0; i < n; i++) {
                    WCHAR* one = names.data() + size_t(i) * 64;
                    caps.paperNames.emplace_back(reinterpret_cast<const char16_t*>(one), std::find(one, one + 64, 0) - one);
                }
        }
        if (DWORD n = count(DC_ENUMRESOLUTIONS)) {
            std::vector<LONG> pairs(size_t(n) * 2);
            if (ask(handle, qo::W(name), DC_ENUMRESOLUTIONS, pairs.data(), nullptr) == n)
                for (DWORD i = 0; i < n; i++) caps.resolutions.push_back({pairs[2 * i], pairs[2 * i + 1]});
        }
        ClosePrinter(handle);
    }
    if (ui) FreeLibrary(ui);
    return caps;
}

std::u16string Number(long n) { return qo::Widen(std::to_string(n)); }

// "Letter (1), A4 (9)": the papers by name with the number -s takes for each.
std::u16string PaperList(const PrinterCapabilities& caps)
{
    std::u16string list;
    for (size_t i = 0; i < caps.papers.size(); i++) {
        if (!list.empty()) list += u", ";
        bool named = i < caps.paperNames.size() && !caps.paperNames[i].empty();
        list += named ? caps.paperNames[i] + u" (" + Number(caps.papers[i]) + u")" : Number(caps.papers[i]);
    }
    return list;
}

// "200x100 (standard), 600x600": the resolutions, with the fax names -r takes for those that have one.
std::u16string ResolutionList(const PrinterCapabilities& caps)
{
    std::u16string list;
    for (const auto& [x, y] : caps.resolutions) {
        if (!list.empty()) list += u", ";
        list += Number(x) + u"x" + Number(y);
        for (const auto& named : kNamedResolutions)
            if (named.xdpi == x && named.ydpi == y) list += u" (" + std::u16string(named.name) + u")";
    }
    return list;
}

// The user's printing preferences for the printer (what DocumentPropertiesW gives without an input DEVMODE)
// with the command's settings applied and checked by its driver. Empty, and said with what the printer has,
// when the printer has no such paper or resolution: one its driver does not list or does not keep.
std::vector<BYTE> MakeDevmode(const Options& options, const std::u16string& printer)
{
    std::u16string name = printer;
    LONG size = DocumentPropertiesW(nullptr, nullptr, qo::W(name), nullptr, nullptr, 0);
    std::vector<BYTE> dm;
    if (size >= (LONG)sizeof(DEVMODEW) && size < 0x100000) {
        dm.resize(size);
        if (DocumentPropertiesW(nullptr, nullptr, qo::W(name), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                DM_OUT_BUFFER) != IDOK)
            dm.clear();
    }
    if (dm.empty()) {  // a driver that cannot tell: a plain DEVMODE carries the settings
        dm.assign(sizeof(DEVMODEW), 0);
        auto* plain = reinterpret_cast<DEVMODEW*>(dm.data());
        plain->dmSize = sizeof(DEVMODEW);
        plain->dmSpecVersion = DM_SPECVERSION;
        lstrcpynW(plain->dmDeviceName, qo::W(name), CCHDEVICENAME);
    }
    auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
    devmode->dmCopies = 1;  // copies are printed here, collated
    devmode->dmFields |= DM_COPIES;
    if (options.orientation != Orientation::Auto) {
        devmode->dmOrientation = options.orientation == Orientation::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        devmode->dmFields |= DM_ORIENTATION;
    }
    if (options.paper) {
        devmode->dmPaperSize = options.paper;
        devmode->dmFields |= DM_PAPERSIZE;
    }
    if (options.xdpi) {
        devmode->dmPrintQuality = (short)options.xdpi;
        devmode->dmYResolution = (short)options.ydpi;
        devmode->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    }
    PrinterCapabilities caps;
    if (options.paper || options.xdpi) caps = ReadCapabilities(printer);
    bool paperRefused = options.paper && !caps.papers.empty() &&
                        std::find(caps.papers.begin(), caps.papers.end(), WORD(options.paper)) == caps.papers.end();
    bool resolutionRefused =
        options.xdpi && !caps.resolutions.empty() &&
        std::find(caps.resolutions.begin(), caps.resolutions.end(),
                  std::pair<LONG, LONG>(options.xdpi, options.ydpi)) == caps.resolutions.end();
    if (!paperRefused && !resolutionRefused && dm.size() > sizeof(DEVMODEW)) {
        std::vector<BYTE> merged(dm.size());
        if (DocumentPropertiesW(nullptr, nullptr, qo::W(name), reinterpret_cast<DEVMODEW*>(merged.data()), devmode,
                                DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK) {
            const auto* kept = reinterpret_cast<const DEVMODEW*>(merged.data());
            // Without the driver's list, a paper the driver does not keep is one it does not have.
            paperRefused = options.paper && caps.papers.empty() && kept->dmPaperSize != options.paper;
            resolutionRefused =
                options.xdpi && (kept->dmPrintQuality != options.xdpi || kept->dmYResolution != options.ydpi);
            dm = merged;
        }
    }
    if (paperRefused) {
        std::u16string list = PaperList(caps);
        Say(u"the printer \"" + printer + u"\" has no paper " + Number(options.paper) +
            (list.empty() ? u"" : u"; its papers: " + list));
    }
    if (resolutionRefused) {
        std::u16string list = ResolutionList(caps);
        Say(u"the printer \"" + printer + u"\" does not print at " + Number(options.xdpi) + u"x" +
            Number(options.ydpi) + u" dpi" + (list.empty() ? u"" : u"; its resolutions: " + list + u" dpi"));
    }
    if (paperRefused || resolutionRefused) return {};
    return dm;
}

// The names of the printers this Wine prefix has, quoted and comma-separated.
std::u16string PrinterNames()
{
    DWORD count = 0;
    std::vector<BYTE> buffer;
    if (!qo::AskSpooler(&buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
            return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, data, size, needed, &count);
        }))
        return u"";
    std::u16string names;
    auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < count; i++)
        names += (names.empty() ? u"\"" : u", \"") + qo::U16(printers[i].pPrinterName) + u"\"";
    return names;
}

// False, and says so, when the prefix has no printer of that name (Wine's printer DC would only report that
// it found no driver library).
bool PrinterExists(const std::u16string& printer)
{
    std::u16string name = printer;
    HANDLE handle = nullptr;
    if (OpenPrinterW(qo::W(name), &handle, nullptr)) {
        ClosePrinter(handle);
        return true;
    }
    if (GetLastError() != ERROR_INVALID_PRINTER_NAME) return true;  // there, but not ours to open: CreateDC tells
    std::u16string names = PrinterNames();
    Say(u"there is no printer \"" + printer + u"\" in this Wine prefix; " +
        (names.empty() ? u"it has no printers" : u"its printers: " + names) +
        u" (WINEPREFIX names the prefix the package was installed into)");
    return false;
}

// The status text the spooler left on a job: why a job it could not send failed, in words (empty when none).
std::u16string JobStatusText(const std::u16string& printer, int job)
{
    std::vector<BYTE> buffer = AskPrinter(printer, [](HANDLE h, BYTE* out, DWORD size, DWORD* needed, int id) {
        return GetJobW(h, DWORD(id), 1, out, size, needed);
    }, job);
    auto* info = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
    return !buffer.empty() && info->pStatus ? qo::U16(info->pStatus) : u"";
}

std::u16string BaseName(const std::u16string& path)
{
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Why a job ended unprinted, in words: what the spooler or the driver left on the job as its status, else what
// the error tells.
std::u16string WhyNotPrinted(const std::u16string& status, DWORD error, const std::u16string& otherwise)
{
    if (!status.empty()) return u"the document could not be sent: " + status;
    return error == ERROR_PRINT_CANCELLED ? u"the job was cancelled" : otherwise;
}

// True when every job of the printer opens a window before its first page: the fax printer's user interface
// asks for the numbers in the fax address book.
bool JobOpensWindow(const std::u16string& printer)
{
    return Lower(BaseName(ConfigFile(printer))) == u"qocedarfaxui.dll";
}

// Why no job can be sent to the printer's port, known before the job (a port without a TCP port number, for
// one); empty when it may be sent.
std::u16string PortRefusal(const std::u16string& printer)
{
    std::vector<BYTE> buffer = AskPrinter(printer, [](HANDLE h, BYTE* out, DWORD size, DWORD* needed, int) {
        return GetPrinterW(h, 2, out, size, needed);
    });
    if (buffer.empty()) return u"";
    auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    return QoPortRefusal(info->pPortName ? qo::U16(info->pPortName) : u"");
}

// Empty when the X display Wine draws its windows on can be opened (or when that cannot be told); otherwise
// which display was tried, in words. Asked of the X library directly: a window Wine cannot create is only
// noticed when the job is under way.
std::u16string UnreachableDisplay()
{
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!x11) return u"";
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
    std::u16string tried;
    if (open && close) {
        const char* name = getenv("DISPLAY");
        if (void* display = name && *name ? open(name) : nullptr) close(display);
        else tried = name && *name ? u"the X display \"" + qo::Widen(name) + u"\" (DISPLAY) cannot be opened"
                                   : u"DISPLAY is not set";
    }
    dlclose(x11);
    return tried;
}

short PageOrientation(const Options& options, const PageSource& source, int page)
{
    if (options.orientation == Orientation::Landscape) return DMORIENT_LANDSCAPE;
    if (options.orientation == Orientation::Portrait) return DMORIENT_PORTRAIT;
    double w = 0, h = 0;
    source.PageSize(page, &w, &h);
    if (w <= 0 || h <= 0) {
        PageImage image;
        if (source.Render(page, 72, 72, false, &image)) w = image.width, h = image.height;
    }
    return w > h ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

// Draws one page: a document at its own size (shrunk to fit the paper), centred on the paper; a picture
// fitted to the printable area, centred in it.
bool DrawPage(HDC dc, const PageSource& source, int page)
{
    int horz = GetDeviceCaps(dc, HORZRES), vert = GetDeviceCaps(dc, VERTRES);
    int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    int physW = GetDeviceCaps(dc, PHYSICALWIDTH), physH = GetDeviceCaps(dc, PHYSICALHEIGHT);
    int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    if (horz <= 0 || vert <= 0 || dpiX <= 0 || dpiY <= 0) return false;
    if (physW < horz || physH < vert) physW = horz, physH = vert, offX = offY = 0;
    // A device of at most 8 bits per pixel (the fax printer: gray, halftoned to black and white) gets gray
    // pages drawn without anti-aliasing.
    const bool bilevel = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) <= 8;
    double w = 0, h = 0;
    source.PageSize(page, &w, &h);
    PageImage image;
    int x, y, tw, th;
    if (source.FitToPage() || w <= 0 || h <= 0) {
        if (!source.Render(page, dpiX, dpiY, bilevel, &image)) return false;
        double areaW = double(horz) / dpiX, areaH = double(vert) / dpiY;  // inches
        double k = std::min(areaW / image.width, areaH / image.height);
        tw = std::max(1, int(image.width * k * dpiX + 0.5));
        th = std::max(1, int(image.height * k * dpiY + 0.5));
        x = (horz - tw) / 2;
        y = (vert - th) / 2;
    } else {
        double s = std::min({1.0, physW / (w * dpiX), physH / (h * dpiY)});
        if (!source.Render(page, dpiX * s, dpiY * s, bilevel, &image)) return false;
        tw = image.width;
        th = image.height;
        x = (physW - tw) / 2 - offX;
        y = (physH - th) / 2 - offY;
    }
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];  // a gray ramp for 8-bit pages
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = image.width;
    info.header.biHeight = -image.height;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(image.bitsPerPixel);
    info.header.biCompression = BI_RGB;
    if (image.bitsPerPixel == 8) {
        info.header.biClrUsed = 256;
        for (int i = 0; i < 256; i++) info.colors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    }
    // A page rendered at the device's resolution is copied as it is. Only a picture fitted to the paper is
    // stretched, and smoothed while it is: Wine builds its halftoning tables at the first such call (~15 ms),
    // even for a copy at the same size.
    const BITMAPINFO* format = reinterpret_cast<BITMAPINFO*>(&info);
    if (tw == image.width && th == image.height)
        return SetDIBitsToDevice(dc, x, y, tw, th, 0, 0, 0, image.height, image.bits.get(), format, DIB_RGB_COLORS) != 0;
    SetStretchBltMode(dc, HALFTONE);
    return StretchDIBits(dc, x, y, tw, th, 0, 0, image.width, image.height, image.bits.get(), format, DIB_RGB_COLORS,
                         SRCCOPY) != 0;
}

int Print(const Options& options)
{
    // Every file is opened before the job starts, so that one that cannot be printed stops it before anything
    // prints; opening reads a picture's header only. The pages are then printed one file at a time, each file
    // opened again for its pages and closed after them: only one file's pages are in memory at any time.
    std::unique_ptr<PageSource> source;  // the file being printed: options.files[open]
    size_t open = 0;
    for (size_t s = 0; s < options.files.size(); s++) {
        std::u16string error;
        auto opened = OpenPageSource(options.files[s], &error);
        if (!opened) {
            Say(options.files[s] + u": " + error);
            return 2;
        }
        if (s == 0) source = std::move(opened);  // kept: its first page is printed first
    }
    std::u16string printer = options.printer;
    if (printer.empty()) {
        WCHAR name[256] = {};
        DWORD size = 256;
        if (!GetDefaultPrinterW(name, &size)) {
            Say(u"there is no default printer; name one with -p");
            return 3;
        }
        printer = qo::U16(name);
    }
    if (!PrinterExists(printer)) return 3;
    if (JobOpensWindow(printer)) {
        std::u16string tried = UnreachableDisplay();
        if (!tried.empty()) {
            Say(u"the printer \"" + printer + u"\" asks for the fax numbers in a window, and there is no display: " +
                tried + u" (print where an X display is reachable, or set DISPLAY)");
            return 3;
        }
    }
    std::vector<BYTE> dm = MakeDevmode(options, printer);
    if (dm.empty()) return 1;
    // Said before the job starts: the fax printer would ask for the numbers first, and fail only after Send.
    std::u16string refusal = PortRefusal(printer);
    if (!refusal.empty()) {
        Say(u"the document cannot be sent: " + refusal);
        return 3;
    }
    auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
    short orientation = PageOrientation(options, *source, 0);
    devmode->dmOrientation = orientation;
    devmode->dmFields |= DM_ORIENTATION;

    HDC dc = CreateDCW(L"WINSPOOL", qo::W(printer), nullptr, devmode);
    if (!dc) {
        Say(u"cannot print to \"" + printer + u"\" (error " + qo::Widen(std::to_string(GetLastError())) + u")");
        return 3;
    }
    std::u16string title = options.title.empty() ? BaseName(options.files[0]) : options.title;
    DOCINFOW doc{sizeof(doc), qo::W(title)};
    int job = StartDocW(dc, &doc);
    if (job <= 0) {
        Say(u"the printer refused the document (error " + qo::Widen(std::to_string(GetLastError())) + u")");
        DeleteDC(dc);
        return 3;
    }
    int pages = 0;
    for (int copy = 0; copy < options.copies; copy++)
        for (size_t s = 0; s < options.files.size(); s++) {
            if (open != s) {  // one file: opened once for every copy
                std::u16string error;
                source.reset();
                source = OpenPageSource(options.files[s], &error);
                if (!source) {
                    Say(options.files[s] + u": " + error);
                    AbortDoc(dc);
                    DeleteDC(dc);
                    return 2;
                }
                open = s;
            }
            for (int page = 0; page < source->PageCount(); page++) {
                short wanted = PageOrientation(options, *source, page);
                if (wanted != devmode->dmOrientation) {
                    devmode->dmOrientation = wanted;
                    if (ResetDCW(dc, devmode) != dc) {
                        Say(u"the printer cannot turn the page");
                        AbortDoc(dc);
                        DeleteDC(dc);
                        return 3;
                    }
                }
                bool drawn = false;
                if (StartPage(dc) > 0) {
                    drawn = DrawPage(dc, *source, page);
                    if (!drawn && !source->Failure().empty()) {  // the file is damaged: nothing of the job is sent
                        Say(options.files[s] + u": " + source->Failure());
                        AbortDoc(dc);
                        DeleteDC(dc);
                        return 2;
                    }
                    if (!drawn) Say(options.files[s] + u": page " + qo::Widen(std::to_string(page + 1)) +
                                    u" cannot be rendered");
                    if (EndPage(dc) <= 0) drawn = false;
                }
                if (!drawn) {
                    DWORD error = GetLastError();
                    std::u16string status = JobStatusText(printer, job);
                    AbortDoc(dc);
                    DeleteDC(dc);
                    Say(WhyNotPrinted(status, error, u"printing stopped"));
                    return 3;
                }
                pages++;
            }
        }
    // The document is closed before the end of the job: the driver's work there (the whole fax image in memory,
    // for one) does not come on top of the renderer's page blocks.
    source.reset();
    if (EndDoc(dc) <= 0) {
        DWORD error = GetLastError();
        DeleteDC(dc);
        Say(WhyNotPrinted(JobStatusText(printer, job), error,
                          u"the document could not be sent (error " + qo::Widen(std::to_string(error)) + u")"));
        return 3;
    }
    DeleteDC(dc);
    printf("qoprint: %d page%s printed to \"%s\" as job %d\n", pages, pages == 1 ? "" : "s",
           qo::Narrow(printer).c_str(), job);
    return 0;
}

}  // namespace

int main()
{
    int argc = 0;
    WCHAR** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    Options options;
    std::u16string error;
    if (!argv || !ParseOptions(argc, argv, &options, &error)) {
        Say(error);
        fputs(kUsage, stderr);
        return 1;
    }
    if (options.help) {
        fputs(kUsage, stdout);
        LocalFree(argv);
        return 0;
    }
    int result = Print(options);
    LocalFree(argv);
    return result;
}
