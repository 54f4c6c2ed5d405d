// Printers kept in the registry (RegistryPrinters.h): OpenPrinterW opens a printer whose key is under
// HKLM "System\CurrentControlSet\Control\Print\Printers" itself, unless Wine's own PostScript driver prints it;
// GetPrinterW (levels 1, 2, 4, 9), GetPrinterDriverW (levels 1, 2) and GetPrinterDriverDirectoryW/A answer from the
// keys Wine reads, with the records Wine gives. The spooler names our layer does not answer reach Wine's
// printer behind the handle, opened at the first such call (the printer data and SetPrinterW below; the job
// functions' and DocumentPropertiesW's own fall-backs).
#include "RegistryPrinters.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "QoSpoolLayer.h"
#include "QoWide.h"
#include "UserDevmode.h"

namespace qo::spool {

namespace {

// Decides at open time which printers this layer answers for, builds those printers' GetPrinterW
// and GetPrinterDriverW records straight from registry values, and passes everything else on to
// Wine. A RegistryPrinter handle keeps a copy of the caller's open defaults, so Wine's printer can
// be opened later with the same defaults. RecordPacker and Finish share one two-pass layout: a
// call with a null or short buffer still returns the full size needed, and the fixed part is
// copied in only after every string and block has fit. A level 9 SetPrinterW stores the user's
// DEVMODE, and later level 2 and level 9 records hand it back in place of the key's own.
const WCHAR kPrintersKey[] = L"System\\CurrentControlSet\\Control\\Print\\Printers\\";
const WCHAR kDriversKey[] =
    L"System\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\";
const char16_t kEnvironment[] = u"Windows x64";
// The folder that DriverDirectory appends after "spool\drivers\".
const char16_t kEnvironmentFolder[] = u"x64";

// Asks once for the size and once for the data. It returns nullopt for a missing value or one that
// is not a string, but an empty string for a value that exists and is empty; callers tell these
// two cases apart.
std::optional<std::u16string> ReadText(HKEY key, const WCHAR* name)
{
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // One WCHAR more than the reported size, so a stored value with no terminator still gets one.
    std::u16string text(bytes / sizeof(WCHAR) + 1, u'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // Keeps only the bytes the second read returned, then drops every trailing NUL: a value of
    // "abc" plus its NUL (8 bytes) becomes "abc".
    text.resize(bytes / sizeof(WCHAR));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
}

// A missing value, a value that is not a DWORD and a stored zero all come back as 0.
DWORD ReadNumber(HKEY key, const WCHAR* name)
{
    DWORD value = 0, bytes = sizeof(value), type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return 0;
    return value;
}

// Owns one read-only HKLM key and closes it once; copying is deleted for that reason. A failed
// open leaves it null, which is tested through operator bool, and the implicit HKEY conversion
// lets it be passed to ReadText and ReadNumber.
class Key {
public:
    Key(const std::u16string& path)
    {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, qo::W(path), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~Key()
    {
        if (key_) RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    explicit operator bool() const { return key_ != nullptr; }
    operator HKEY() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The name is appended right after the trailing backslash, so an empty name gives the path of the
// parent key itself.
std::u16string PrinterKeyPath(const std::u16string& name) { return qo::U16(kPrintersKey) + name; }
std::u16string DriverKeyPath(const std::u16string& driver) { return qo::U16(kDriversKey) + driver; }

// The folder of the environment's drivers, as Wine's GetPrinterDriverDirectoryW gives it.
std::u16string DriverDirectory()
{
    // Empty when the system folder cannot be read or does not fit MAX_PATH; both
    // GetPrinterDriverDirectory functions then take Wine's answer.
    WCHAR system[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (!length || length >= MAX_PATH) return {};
    return qo::U16(system) + u"\\spool\\drivers\\" + kEnvironmentFolder;
}

// A printer whose key our layer answers for: one Wine would open (its key has a print processor and a data
// type), and not one of Wine's own (PostScript) printers.
bool OursToOpen(const WCHAR* name)
{
    // Null and empty names, names that begin with a backslash and names that contain a comma are
    // never claimed here.
    if (!name || !name[0] || name[0] == u'\\' || std::u16string_view(reinterpret_cast<const char16_t*>(name))
                                                         .find(u',') != std::u16string_view::npos)
        return false;
    Key printer(PrinterKeyPath(qo::U16(name)));
    // Both values must exist as strings; an empty string still counts.
    if (!printer || !ReadText(printer, L"Print Processor") || !ReadText(printer, L"Datatype")) return false;
    auto driver = ReadText(printer, L"Printer Driver");
    // A printer with no driver value, or an empty one, is ours.
    if (!driver || driver->empty()) return true;
    Key info(DriverKeyPath(*driver));
    auto file = info ? ReadText(info, L"Driver") : std::nullopt;
    // Only a Driver value equal to wineps.drv, compared without regard to case, hands the printer
    // to Wine; a missing driver key or a missing Driver value keeps it ours.
    return !file || lstrcmpiW(qo::W(*file), L"wineps.drv") != 0;
}

// name is const and public because the record builders and the user-DEVMODE functions all key on
// it.
class RegistryPrinter : public QoSpoolHandle {
public:
    RegistryPrinter(std::u16string name, const PRINTER_DEFAULTSW* defaults) : name(std::move(name))
    {
        if (!defaults) return;
        hasDefaults_ = true;
        access_ = defaults->DesiredAccess;
        if (defaults->pDatatype) datatype_ = qo::U16(defaults->pDatatype);
        if (defaults->pDevMode) {
            const BYTE* dm = reinterpret_cast<const BYTE*>(defaults->pDevMode);
            // Copies the whole DEVMODE, including the driver's private part after dmSize.
            devmode_.assign(dm, dm + defaults->pDevMode->dmSize + defaults->pDevMode->dmDriverExtra);
        }
    }
    // Closes Wine's printer only when WineHandle managed to open it.
    ~RegistryPrinter() override
    {
        if (wine_) {
            auto close = QO_WINE_SPOOL(ClosePrinter);
            if (close) close(wine_);
        }
    }

    // Wine's printer of the same name, opened with the same defaults at the first call that needs it.
    HANDLE WineHandle() const override
    {
        // The mutex lets concurrent callers open Wine's printer at most once. tried_ blocks a
        // retry after a failure, and error_ keeps that failure so every later call reports the
        // same last error.
        std::lock_guard<std::mutex> hold(lock_);
        if (!wine_ && !tried_) {
            tried_ = true;
            auto open = QO_WINE_SPOOL(OpenPrinterW);
            PRINTER_DEFAULTSW defaults{};
            defaults.DesiredAccess = access_;
            // These pointers point into the members, which stay alive for the whole OpenPrinterW
            // call.
            defaults.pDatatype = datatype_.empty() ? nullptr : const_cast<LPWSTR>(qo::W(datatype_));
            defaults.pDevMode =
                devmode_.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(devmode_.data()));
            // The copy is there because OpenPrinterW takes a non-const string.
            std::u16string copy = name;
            // The defaults are passed only if the caller gave some at open time, so a null
            // argument stays null for Wine.
            if (!open || !open(qo::W(copy), &wine_, hasDefaults_ ? &defaults : nullptr)) wine_ = nullptr;
            error_ = wine_ ? 0 : (open ? GetLastError() : ERROR_CALL_NOT_IMPLEMENTED);
        }
        // ERROR_INVALID_HANDLE stands in when the failed open left no error code of its own.
        if (!wine_) SetLastError(error_ ? error_ : ERROR_INVALID_HANDLE);
        return wine_;
    }

    const std::u16string name;

private:
    bool hasDefaults_ = false;
    ACCESS_MASK access_ = 0;
    std::u16string datatype_;
    std::vector<BYTE> devmode_;
    mutable std::mutex lock_;
    mutable HANDLE wine_ = nullptr;
    mutable bool tried_ = false;
    mutable DWORD error_ = 0;
};

// FALSE means "not handled", so the name goes on to the next handler. TRUE means this handler
// decided the result, with *result holding the OpenPrinterW outcome.
BOOL OpenRegistryPrinter(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults, BOOL* result)
{
    if (!OursToOpen(name)) return FALSE;
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        *result = FALSE;
        return TRUE;
    }
    *printer = (new RegistryPrinter(qo::U16(name), defaults))->AsHandle();
    *result = TRUE;
    return TRUE;
}

QoOpenHandlerRegistration registration(100, &OpenRegistryPrinter);

// Lays out a record: the fixed part first, then its strings and blocks in the order they are added.
class RecordPacker {
public:
    // next_ begins just after the fixed part and grows with every string and block, whether or not
    // it fits. That is how one pass over a null or short buffer still yields the total that Needed
    // reports.
    RecordPacker(BYTE* buffer, DWORD size, DWORD fixed) : buffer_(buffer), size_(size), next_(fixed) {}
    DWORD Needed() const { return next_; }
    bool Fits() const { return buffer_ && next_ <= size_; }
    LPWSTR String(const std::optional<std::u16string>& text)
    {
        if (!text) return nullptr;
        // Space includes the terminator: an empty string takes 2 bytes, while nullopt takes none
        // and leaves the field null.
        return reinterpret_cast<LPWSTR>(Bytes(text->c_str(), (text->size() + 1) * sizeof(WCHAR)));
    }
    BYTE* Bytes(const void* data, size_t count)
    {
        DWORD at = next_;
        next_ += DWORD(count);
        // Returns null once the buffer is full, but next_ has already counted the bytes.
        if (!buffer_ || next_ > size_) return nullptr;
        memcpy(buffer_ + at, data, count);
        return buffer_ + at;
    }

private:
    BYTE* buffer_;
    DWORD size_;
    DWORD next_;
};

// *needed is written on success and on failure alike, when the caller passed a place for it. A
// null buffer fails with ERROR_INSUFFICIENT_BUFFER just as a short one does.
BOOL Finish(const RecordPacker& pack, DWORD size, LPDWORD needed, LPBYTE buffer)
{
    if (needed) *needed = pack.Needed();
    if (!buffer || pack.Needed() > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

// Wine's DEVMODE for a printer whose key has none: its PostScript driver's name and the size, nothing else.
std::vector<BYTE> WineDefaultDevmode()
{
    // Zero-filled, so dmDriverExtra is 0 and only the device name and dmSize are set.
    std::vector<BYTE> result(sizeof(DEVMODEW), 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(result.data());
    lstrcpynW(dm->dmDeviceName, L"wineps.drv", CCHDEVICENAME);
    dm->dmSize = sizeof(DEVMODEW);
    return result;
}

// The printer's own DEVMODE from its key, as Wine gives it: the key keeps the ANSI form (DEVMODEA), which Wine
// widens with gdi32's GdiConvertToDevmodeW; a value shorter than a DEVMODEA counts as none.
std::vector<BYTE> DefaultDevmode(HKEY key)
{
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key, L"Default DevMode", nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        bytes < sizeof(DEVMODEA))
        return WineDefaultDevmode();
    std::vector<BYTE> ansi(bytes);
    if (RegQueryValueExW(key, L"Default DevMode", nullptr, &type, ansi.data(), &bytes) != ERROR_SUCCESS ||
        bytes < sizeof(DEVMODEA))
        return WineDefaultDevmode();
    auto* dm = reinterpret_cast<DEVMODEA*>(ansi.data());
    // A too-small dmSize is raised to a DEVMODEA's size before the sizes are checked.
    if (dm->dmSize < sizeof(DEVMODEA)) dm->dmSize = sizeof(DEVMODEA);  // as Wine mends a bogus size
    // When the header claims more bytes than the value holds, the buffer is grown with zeros, so
    // the conversion reads no further than the vector.
    if (size_t(dm->dmSize) + dm->dmDriverExtra > ansi.size()) {
        ansi.resize(size_t(dm->dmSize) + dm->dmDriverExtra);
        // resize may move the data, so the pointer is taken again.
        dm = reinterpret_cast<DEVMODEA*>(ansi.data());
    }
    DEVMODEW* wide = GdiConvertToDevmodeW(dm);
    if (!wide) return WineDefaultDevmode();
    const BYTE* from = reinterpret_cast<const BYTE*>(wide);
    std::vector<BYTE> result(from, from + wide->dmSize + wide->dmDriverExtra);
    // The widened copy comes from the process heap and is freed once it has been copied into the
    // vector.
    HeapFree(GetProcessHeap(), 0, wide);
    return result;
}

// Only levels 1, 2, 4 and 9 reach this function; any level other than 1, 4 or 9 is built as level
// 2.
BOOL PrinterRecordFromKey(RegistryPrinter* printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    Key key(PrinterKeyPath(printer->name));
    if (!key) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    auto name = ReadText(key, L"Name");
    if (level == 1) {
        PRINTER_INFO_1W info{};
        RecordPacker pack(buffer, size, sizeof(info));
        // The description and the name both come from the key's Name value.
        info.Flags = PRINTER_ENUM_ICON8;
        info.pDescription = pack.String(name);
        info.pName = pack.String(name);
        info.pComment = pack.String(ReadText(key, L"Description"));
        if (!Finish(pack, size, needed, buffer)) return FALSE;
        // The fixed part is copied last, because the strings are already in place behind it.
        memcpy(buffer, &info, sizeof(info));
        return TRUE;
    }
    if (level == 9) {  // the user's own DEVMODE, else the printer's
        std::vector<BYTE> devmode = UserDevmode(printer->name);
        if (devmode.empty()) devmode = DefaultDevmode(key);
        PRINTER_INFO_9W info{};
        RecordPacker pack(buffer, size, sizeof(info));
        info.pDevMode = reinterpret_cast<DEVMODEW*>(pack.Bytes(devmode.data(), devmode.size()));
        if (!Finish(pack, size, needed, buffer)) return FALSE;
        memcpy(buffer, &info, sizeof(info));
        return TRUE;
    }
    if (level == 4) {
        PRINTER_INFO_4W info{};
        RecordPacker pack(buffer, size, sizeof(info));
        info.pPrinterName = pack.String(name);
        info.Attributes = ReadNumber(key, L"Attributes");
        if (!Finish(pack, size, needed, buffer)) return FALSE;
        memcpy(buffer, &info, sizeof(info));
        return TRUE;
    }
    PRINTER_INFO_2W info{};
    RecordPacker pack(buffer, size, sizeof(info));
    info.pPrinterName = pack.String(name);
    info.pShareName = pack.String(ReadText(key, L"Share Name"));
    info.pPortName = pack.String(ReadText(key, L"Port"));
    info.pDriverName = pack.String(ReadText(key, L"Printer Driver"));
    info.pComment = pack.String(ReadText(key, L"Description"));
    info.pLocation = pack.String(ReadText(key, L"Location"));
    // Same choice as level 9: the user's stored DEVMODE first, else the key's own, else Wine's
    // bare default.
    std::vector<BYTE> devmode = UserDevmode(printer->name);
    if (devmode.empty()) devmode = DefaultDevmode(key);
    info.pDevMode = reinterpret_cast<DEVMODEW*>(pack.Bytes(devmode.data(), devmode.size()));
    info.pSepFile = pack.String(ReadText(key, L"Separator File"));
    info.pPrintProcessor = pack.String(ReadText(key, L"Print Processor"));
    info.pDatatype = pack.String(ReadText(key, L"Datatype"));
    info.pParameters = pack.String(ReadText(key, L"Parameters"));
    info.Attributes = ReadNumber(key, L"Attributes");
    info.Priority = ReadNumber(key, L"Priority");
    info.DefaultPriority = ReadNumber(key, L"Default Priority");
    info.StartTime = ReadNumber(key, L"StartTime");
    info.UntilTime = ReadNumber(key, L"UntilTime");
    info.Status = ReadNumber(key, L"Status");
    if (!Finish(pack, size, needed, buffer)) return FALSE;
    memcpy(buffer, &info, sizeof(info));
    return TRUE;
}

// A null or empty environment counts as this layer's, and the name is compared without regard to
// case.
bool OurEnvironment(const WCHAR* environment)
{
    return !environment || !environment[0] || !lstrcmpiW(environment, qo::W(kEnvironment));
}

}  // namespace

bool IsRegistryPrinter(HANDLE printer) { return QoSpoolHandle::As<RegistryPrinter>(printer) != nullptr; }

// For one of this layer's handles, returns Wine's printer behind it, or null with the last error
// set when that printer cannot be opened; any other handle is returned unchanged.
HANDLE ForWine(HANDLE printer)
{
    if (QoSpoolHandle* ours = QoSpoolHandle::From(printer)) return ours->WineHandle();
    return printer;
}

// Levels other than 1, 2, 4 and 9, and handles that are not registry printers, get Wine's
// GetPrinterW through ForWine.
BOOL GetPrinterRecord(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    if (auto* ours = QoSpoolHandle::As<RegistryPrinter>(printer)) {
        if (level == 1 || level == 2 || level == 4 || level == 9) return PrinterRecordFromKey(ours, level, buffer, size, needed);
    }
    HANDLE wine = ForWine(printer);
    return wine ? GetPrinterW(wine, level, buffer, size, needed) : FALSE;
}

}  // namespace qo::spool

using namespace qo::spool;

extern "C" {

// Only level 1 or 2 for this layer's environment on a registry printer is built here; every other
// call is Wine's.
BOOL WINAPI QoGetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                LPDWORD needed)
{
    auto* ours = QoSpoolHandle::As<RegistryPrinter>(printer);
    if (!ours || (level != 1 && level != 2) || !OurEnvironment(environment)) {
        HANDLE wine = ForWine(printer);
        return wine ? GetPrinterDriverW(wine, environment, level, buffer, size, needed) : FALSE;
    }
    std::optional<std::u16string> driver;
    {
        Key key(PrinterKeyPath(ours->name));
        if (key) driver = ReadText(key, L"Printer Driver");
    }
    // An empty name would open the folder of all drivers: no driver, as a missing name.
    if (driver && driver->empty()) driver.reset();
    Key info(driver ? DriverKeyPath(*driver) : std::u16string());
    if (!driver || !info) {  // Wine's own answer for a printer whose driver it does not have
        HANDLE wine = ForWine(printer);
        return wine ? GetPrinterDriverW(wine, environment, level, buffer, size, needed) : FALSE;
    }
    if (level == 1) {
        DRIVER_INFO_1W record{};
        RecordPacker pack(buffer, size, sizeof(record));
        record.pName = pack.String(driver);
        if (!Finish(pack, size, needed, buffer)) return FALSE;
        memcpy(buffer, &record, sizeof(record));
        return TRUE;
    }
    // Driver files named without a folder live in the "3" subfolder of the driver directory.
    const std::u16string folder = DriverDirectory() + u"\\3\\";
    auto path = [&](const WCHAR* value) -> std::optional<std::u16string> {
        auto file = ReadText(info, value);
        if (!file || file->empty()) return file;
        // A name without a backslash gets that folder in front ("a.dll" becomes the folder plus
        // "a.dll"). A name with a backslash is kept as written, and a missing or empty value is
        // kept as it is.
        return file->find(u'\\') == std::u16string::npos ? folder + *file : *file;
    };
    DRIVER_INFO_2W record{};
    RecordPacker pack(buffer, size, sizeof(record));
    // 0 when the key has no Version DWORD.
    record.cVersion = ReadNumber(info, L"Version");
    record.pName = pack.String(driver);
    record.pEnvironment = pack.String(std::u16string(kEnvironment));
    record.pDriverPath = pack.String(path(L"Driver"));
    record.pDataFile = pack.String(path(L"Data File"));
    record.pConfigFile = pack.String(path(L"Configuration File"));
    if (!Finish(pack, size, needed, buffer)) return FALSE;
    memcpy(buffer, &record, sizeof(record));
    return TRUE;
}

BOOL WINAPI QoGetPrinterDriverDirectoryW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                         LPDWORD needed)
{
    // Only a local call (no server name), level 1 and this layer's environment get the folder
    // built here; everything else goes to Wine.
    std::u16string folder = (server && server[0]) || level != 1 || !OurEnvironment(environment)
                                ? std::u16string()
                                : DriverDirectory();
    if (folder.empty()) return GetPrinterDriverDirectoryW(server, environment, level, buffer, size, needed);
    if (!needed) {
        SetLastError(RPC_X_NULL_REF_POINTER);
        return FALSE;
    }
    *needed = DWORD((folder.size() + 1) * sizeof(WCHAR));
    if (!buffer || size < *needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(buffer, folder.c_str(), *needed);
    return TRUE;
}

BOOL WINAPI QoGetPrinterDriverDirectoryA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                         LPDWORD needed)
{
    // The same test as the wide function, with the environment compared to the literal ANSI name.
    std::u16string folder = (server && server[0]) || level != 1 ||
                                    (environment && environment[0] && lstrcmpiA(environment, "Windows x64"))
                                ? std::u16string()
                                : DriverDirectory();
    if (folder.empty()) return GetPrinterDriverDirectoryA(server, environment, level, buffer, size, needed);
    if (!needed) {
        SetLastError(RPC_X_NULL_REF_POINTER);
        return FALSE;
    }
    // Narrowed through the ANSI code page, so the size needed is that of the narrowed text plus
    // its NUL, not the wide length.
    std::string text = qo::Narrow(folder, CP_ACP);
    *needed = DWORD(text.size() + 1);
    if (!buffer || size < *needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(buffer, text.c_str(), *needed);
    return TRUE;
}

// What our layer leaves to Wine for every printer, with Wine's printer behind one of ours.
BOOL WINAPI QoSetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command)
{
    // Level 9 of a registry printer: the user's printing preferences (UserDevmode.h).
    auto* ours = QoSpoolHandle::As<RegistryPrinter>(printer);
    // Only a level 9 call with command 0 is stored as the user's preference; any other set call
    // goes to Wine's printer.
    if (ours && level == 9 && !command) {
        if (!info) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // What is stored here is what the next level 2 or level 9 GetPrinterW returns in place of
        // the key's DEVMODE.
        return StoreUserDevmode(ours->name, reinterpret_cast<PRINTER_INFO_9W*>(info)->pDevMode);
    }
    HANDLE wine = ForWine(printer);
    return wine ? SetPrinterW(wine, level, info, command) : FALSE;
}

// These functions return an error code rather than a BOOL, so a failure to reach Wine's printer
// returns the last error that ForWine left.
DWORD WINAPI QoGetPrinterDataW(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed)
{
    HANDLE wine = ForWine(printer);
    return wine ? GetPrinterDataW(wine, name, type, data, size, needed) : GetLastError();
}

DWORD WINAPI QoSetPrinterDataW(HANDLE printer, LPWSTR name, DWORD type, LPBYTE data, DWORD size)
{
    HANDLE wine = ForWine(printer);
    return wine ? SetPrinterDataW(wine, name, type, data, size) : GetLastError();
}

}  // extern "C"
