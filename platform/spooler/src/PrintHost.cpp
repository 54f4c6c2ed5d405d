/*
 * Runs a printer's graphics driver inside this process behind a memory DC that applications draw
 * on. HostDc::Create opens the printer, loads the driver, the engine and an optional
 * user-interface library, settles the DEVMODE through document events, then enables the driver,
 * PDEV, surface and a page bitmap, and registers the DC in gDcs so FindHostDc can map it back.
 * StartDoc opens a spool job, and StartPage/EndPage bracket each page. EndPage copies the host's
 * own page to the driver surface when it does not already draw on the driver's bits, then sends
 * it. EndDoc finishes or refuses the job, and Delete takes everything down in reverse order.
 */
#include <cstring>
#include <map>
#include <mutex>

#include "PrintHost.h"

#include <ddk/d3dkmthk.h>

#include "QoSpoolLayer.h"
#include "QoWide.h"
#include "RegistryPrinters.h"
#include "SpoolJob.h"
#include "SpoolTrace.h"

namespace qo::spool {

namespace {

// Records the spooler hands to the user-interface library with CREATEDCPRE.
struct CreateDcPre {
    // Laid out as the record handed to DrvDocumentEvent for the create-DC events.
    PWSTR driver;
    PWSTR device;
    PDEVMODEW devmode;
    BOOL informationOnly;
};

const int kEventCreateDcPre = 1, kEventCreateDcPost = 2, kEventResetDcPre = 3, kEventResetDcPost = 4,
          kEventStartDoc = 5, kEventStartPage = 6, kEventEndPage = 7, kEventEndDoc = 8, kEventAbortDoc = 9,
          kEventDeleteDc = 10, kEventEndDocPost = 12, kEventStartDocPost = 13;
const FLONG kEndDocAbort = 1;  // ED_ABORTDOC
const ULONG kPatternCount = 6;  // HS_DDI_MAX

// gDcLock guards gDcs only while the map is read or changed. An entry is added only after Create
// fully succeeds and is removed in the destructor.
std::mutex gDcLock;
std::map<HDC, HostDc*> gDcs;

// Returns an empty vector for a null pointer, a dmSize that stops before dmFields, or a dmSize
// larger than DEVMODEW. Otherwise it copies the public part plus dmDriverExtra private bytes.
std::vector<BYTE> CopyDevmode(const DEVMODEW* dm)
{
    if (!dm || dm->dmSize < offsetof(DEVMODEW, dmFields) || dm->dmSize > sizeof(DEVMODEW)) return {};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
}

// "C:\drv\x.dll" gives "C:\drv". A bare file name with no separator gives an empty string.
std::u16string FolderOf(const WCHAR* path)
{
    std::u16string text = qo::U16(path);
    size_t slash = text.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : text.substr(0, slash);
}

}  // namespace

template <typename F>
static bool BindOne(HMODULE module, const char* name, F* target)
{
    *target = reinterpret_cast<F>(GetProcAddress(module, name));
    return *target != nullptr;
}

// The device-bitmap entry is optional; every other entry is required. The && chain stops at the
// first one missing, leaving the later pointers unbound, and the result is false. The module is
// stored even when binding fails.
bool EngineApi::Bind(HMODULE engine)
{
    module = engine;
    if (engine) BindOne(engine, "EngQoDeviceBitmap", &deviceBitmap);  // without it the host copies each page
    return engine && BindOne(engine, "EngQoCreateDevice", &createDevice) &&
           BindOne(engine, "EngQoDeleteDevice", &deleteDevice) && BindOne(engine, "EngQoSetAbort", &setAbort) &&
           BindOne(engine, "EngLockSurface", &lockSurface) && BindOne(engine, "EngUnlockSurface", &unlockSurface) &&
           BindOne(engine, "EngDeleteSurface", &deleteSurface) && BindOne(engine, "EngCreateBitmap", &createBitmap) &&
           BindOne(engine, "EngCopyBits", &copyBits);
}

// The lock covers only the lookup. The returned pointer stays valid only as long as its owner
// keeps the HostDc alive.
HostDc* FindHostDc(HDC dc)
{
    if (!dc) return nullptr;
    std::lock_guard<std::mutex> hold(gDcLock);
    auto it = gDcs.find(dc);
    return it == gDcs.end() ? nullptr : it->second;
}

// Each failure returns nullptr, and the unique_ptr then destroys the partly built host through
// ~HostDc and Delete, which skip whatever was never set up.
std::unique_ptr<HostDc> HostDc::Create(const WCHAR* printer, const DEVMODEW* devmode)
{
    std::unique_ptr<HostDc> host(new HostDc);
    host->printer_ = qo::U16(printer);
    if (!QoOpenPrinterW(const_cast<LPWSTR>(printer), &host->printerHandle_, nullptr)) return nullptr;
    DWORD needed = 0;
    // The first call only measures. The buffer is at least one byte so data() is never null, and a
    // zero size fails the whole create.
    QoGetPrinterDriverW(host->printerHandle_, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> driver(needed ? needed : 1);
    if (!needed || !QoGetPrinterDriverW(host->printerHandle_, nullptr, 2, driver.data(), needed, &needed) ||
        !host->LoadDriver(*reinterpret_cast<DRIVER_INFO_2W*>(driver.data())))
        return nullptr;
    host->devmode_ = CopyDevmode(devmode);
    if (host->devmode_.empty()) host->DefaultDevmode();

    CreateDcPre pre{const_cast<PWSTR>(L"WINSPOOL"), const_cast<PWSTR>(printer),
                    host->devmode_.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(host->devmode_.data()), FALSE};
    PDEVMODEW replaced = nullptr;
    // A negative result from the user-interface library cancels creation. It may also hand back a
    // replacement DEVMODE, which is kept only if CopyDevmode accepts it.
    if (host->Event(kEventCreateDcPre, sizeof(pre), &pre, sizeof(replaced), &replaced) < 0) {
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    if (replaced) {
        auto copy = CopyDevmode(replaced);
        if (!copy.empty()) host->devmode_ = copy;
    }
    if (!host->EnableDriver() || !host->EnableDevice(host->devmode_, &host->pdev_, &host->hdev_) ||
        !host->EnableSurface() ||
        !host->MakePage())
        return nullptr;
    {
        std::lock_guard<std::mutex> hold(gDcLock);
        // Registered only after every enabling step succeeds, so FindHostDc never returns a
        // half-built host.
        gDcs[host->dc_] = host.get();
    }
    PDEVMODEW current = host->devmode_.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(host->devmode_.data());
    // The post event receives a pointer to the DEVMODE actually in use.
    host->Event(kEventCreateDcPost, sizeof(current), &current);
    Trace("DC %p on \"%s\": surface %dx%d", (void*)host->dc_, qo::Narrow(host->printer_).c_str(),
          host->pageSize_.cx, host->pageSize_.cy);
    return host;
}

HostDc::~HostDc()
{
    Delete();
    if (dc_) {
        {
            std::lock_guard<std::mutex> hold(gDcLock);
            gDcs.erase(dc_);
        }
        // Removed from the map before DeleteDC, so a lookup cannot find a DC that is being
        // destroyed.
        DeleteDC(dc_);
    }
}

bool HostDc::LoadDriver(const DRIVER_INFO_2W& info)
{
    if (!info.pDriverPath || !info.pDriverPath[0]) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return false;
    }
    // Loaded with its own folder first on the search path, so the engine and the libraries beside it are found.
    graphics_ = LoadDriverModule(info.pDriverPath);
    auto enableDriver = graphics_ ? reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(graphics_, "DrvEnableDriver"))
                                  : nullptr;
    if (!enableDriver) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return false;
    }
    // An engine already loaded in the process is reused. Otherwise the one in the driver's folder
    // is loaded.
    HMODULE engine = GetModuleHandleW(L"qoengine.dll");
    if (!engine) engine = LoadDriverModule(qo::W(FolderOf(info.pDriverPath) + u"\\qoengine.dll"));
    if (!engine_.Bind(engine)) {
        Trace("no graphics engine beside %s", qo::Narrow(qo::U16(info.pDriverPath)).c_str());
        SetLastError(ERROR_MOD_NOT_FOUND);
        return false;
    }
    // The user-interface library is optional. Without it, or without its DrvDocumentEvent, Event
    // returns 0 for every code.
    if (info.pConfigFile && info.pConfigFile[0]) {
        ui_ = LoadDriverModule(info.pConfigFile);
        if (ui_) documentEvent_ = reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(ui_, "DrvDocumentEvent"));
        else Trace("user-interface library %s not loaded (%u)", qo::Narrow(qo::U16(info.pConfigFile)).c_str(),
                   GetLastError());
    }
    return true;
}

bool HostDc::EnableDriver()
{
    auto enableDriver = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(graphics_, "DrvEnableDriver"));
    if (!enableDriver(DDI_DRIVER_VERSION_NT5, sizeof(enable_), &enable_) || !enable_.pdrvfn) {
        Trace("DrvEnableDriver failed (%u)", GetLastError());
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return false;
    }
    driverEnabled_ = true;
    // These six entry points are required. Others, such as DrvCopyBits, DrvResetPDEV and the
    // disable calls, are looked up when used and may be absent.
    if (!Hook(INDEX_DrvEnablePDEV) || !Hook(INDEX_DrvEnableSurface) || !Hook(INDEX_DrvStartDoc) ||
        !Hook(INDEX_DrvEndDoc) || !Hook(INDEX_DrvSendPage) || !Hook(INDEX_DrvStartPage)) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return false;
    }
    return true;
}

// Linear search of the table from DrvEnableDriver; nullptr when the driver does not supply that
// index.
PFN HostDc::Hook(ULONG index) const
{
    for (ULONG i = 0; i < enable_.c; i++)
        if (enable_.pdrvfn[i].iFunc == index) return enable_.pdrvfn[i].pfn;
    return nullptr;
}

void HostDc::DefaultDevmode()
{
    // As the spooler's DocumentPropertiesW does: the user-interface library's own default.
    bool handled = false;
    // The first call, with no buffer, returns the size. Sizes below the DEVMODE header or above
    // the fixed limit leave devmode_ empty, so the driver gets no DEVMODE.
    LONG size = DriverDocumentProperties(printerHandle_, qo::W(printer_), nullptr, nullptr, 0, &handled);
    if (size < (LONG)offsetof(DEVMODEW, dmFields) || size > 0x100000) return;
    std::vector<BYTE> dm(size);
    if (DriverDocumentProperties(printerHandle_, qo::W(printer_), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                 DM_OUT_BUFFER, &handled) == IDOK)
        devmode_ = CopyDevmode(reinterpret_cast<DEVMODEW*>(dm.data()));
}

INT HostDc::Event(INT code, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out)
{
    // Returning 0 without the library lets callers, which only treat negative results as
    // cancellation, carry on.
    if (!documentEvent_) return 0;
    return documentEvent_(printerHandle_, dc_, code, cbIn, in, cbOut, out);
}

bool HostDc::EnableDevice(const std::vector<BYTE>& devmode, DHPDEV* pdev, HDEV* hdev)
{
    auto enable = reinterpret_cast<PFN_DrvEnablePDEV>(Hook(INDEX_DrvEnablePDEV));
    // The driver may stamp the DEVMODE it is given; it gets a copy that lives as long as the device.
    std::vector<BYTE> copy = devmode;
    HSURF patterns[kPatternCount] = {};
    GDIINFO gdi{};
    DEVINFO devinfo{};
    std::u16string name = printer_;
    DHPDEV created = enable(copy.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(copy.data()), qo::W(name),
                            kPatternCount, patterns, sizeof(gdi), reinterpret_cast<ULONG*>(&gdi), sizeof(devinfo),
                            &devinfo, nullptr, qo::W(name), printerHandle_);
    if (!created) {
        Trace("DrvEnablePDEV failed (%u)", GetLastError());
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return false;
    }
    // Wraps the new PDEV in an engine device. DrvCompletePDEV is called only when the driver
    // supplies it.
    HDEV device = engine_.createDevice(created);
    if (auto complete = reinterpret_cast<PFN_DrvCompletePDEV>(Hook(INDEX_DrvCompletePDEV))) complete(created, device);
    *pdev = created;
    *hdev = device;
    // gdi_ and devinfo_ are written only on success, and DeviceCaps and MakePage read them.
    gdi_ = gdi;
    devinfo_ = devinfo;
    return true;
}

bool HostDc::EnableSurface()
{
    // Every later Drv* call is given the locked SURFOBJ, not the HSURF.
    surface_ = reinterpret_cast<PFN_DrvEnableSurface>(Hook(INDEX_DrvEnableSurface))(pdev_);
    surfaceObj_ = surface_ ? engine_.lockSurface(surface_) : nullptr;
    if (!surfaceObj_) {
        Trace("DrvEnableSurface failed (%u)", GetLastError());
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

void HostDc::DisableSurface()
{
    if (surfaceObj_) engine_.unlockSurface(surfaceObj_);
    surfaceObj_ = nullptr;
    if (surface_)
        if (auto disable = reinterpret_cast<PFN_DrvDisableSurface>(Hook(INDEX_DrvDisableSurface))) disable(pdev_);
    surface_ = nullptr;
}

// The size comes from the driver surface, or from the GDIINFO resolution when the surface reports
// none, and each side must be 1 to 20000. dc_ is created once and kept across resets. The driver's
// own bits are preferred, and a host-owned 8-bit DIB is the fallback.
bool HostDc::MakePage()
{
    FreePage();
    SIZEL size = surfaceObj_->sizlBitmap;
    if (size.cx <= 0 || size.cy <= 0) size = {(LONG)gdi_.ulHorzRes, (LONG)gdi_.ulVertRes};
    if (size.cx <= 0 || size.cy <= 0 || size.cx > 20000 || size.cy > 20000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!dc_) dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) return false;
    pageSize_ = size;
    pageBitmap_ = DriverBitmap(size);
    if (!pageBitmap_) {
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colors[256];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = size.cx;
        info.header.biHeight = -size.cy;  // top-down, like the driver's surface
        info.header.biPlanes = 1;
        info.header.biBitCount = 8;
        info.header.biClrUsed = 256;
        // A grey ramp in which index i is grey level i, so filling with 0xFF gives a white page.
        for (int i = 0; i < 256; i++) info.colors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        void* bits = nullptr;
        pageBitmap_ = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!pageBitmap_) return false;
        pageBits_ = static_cast<BYTE*>(bits);
        // Rows are rounded up to 4 bytes, as DIB rows are: a width of 1001 gives a stride of 1004.
        pageStride_ = (size.cx + 3) & ~3;
        memset(pageBits_, 0xFF, size_t(pageStride_) * size.cy);
        pageSurface_ = engine_.createBitmap(size, pageStride_, BMF_8BPP, BMF_TOPDOWN, pageBits_);
        pageObj_ = pageSurface_ ? engine_.lockSurface(reinterpret_cast<HSURF>(pageSurface_)) : nullptr;
    }
    HGDIOBJ previous = SelectObject(dc_, pageBitmap_);
    // Set only the first time, so it always holds the DC's original bitmap, which FreePage selects
    // back before deleting a page bitmap.
    if (!oldBitmap_) oldBitmap_ = previous;
    // With host-owned bits, success also needs the engine surface over them. With the driver's
    // bitmap, success is the selection alone.
    return pageBits_ ? pageObj_ != nullptr : previous != nullptr;
}

// A bitmap over the driver's own page bits, when the engine knows them: the one 8-bit top-down bitmap of the
// surface's size that the driver associated with its device. The application then draws on the driver's
// page itself, and the page needs no copy (the driver whitens its page after each one it sends, as on
// Windows). NULL otherwise.
HBITMAP HostDc::DriverBitmap(SIZEL size)
{
    SURFOBJ* drawn = engine_.deviceBitmap ? engine_.deviceBitmap(hdev_) : nullptr;
    // Only an 8-bit surface with positive row step and exactly the page's size is shared; anything
    // else falls back to the host's own page.
    if (!drawn || !drawn->pvScan0 || drawn->iBitmapFormat != BMF_8BPP || drawn->lDelta <= 0 ||
        drawn->sizlBitmap.cx != size.cx || drawn->sizlBitmap.cy != size.cy)
        return nullptr;
    PALETTEENTRY ramp[256];
    for (int i = 0; i < 256; i++) ramp[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    D3DKMT_CREATEDCFROMMEMORY memory{};
    memory.pMemory = drawn->pvScan0;
    memory.Format = D3DDDIFMT_P8;
    memory.Width = size.cx;
    memory.Height = size.cy;
    memory.Pitch = drawn->lDelta;
    memory.hDeviceDc = dc_;
    memory.pColorTable = ramp;
    if (D3DKMTCreateDCFromMemory(&memory) != 0) return nullptr;  // a row length GDI cannot take, for one
    // The bitmap goes to the application's DC; the DC it came with lets go of it.
    DeleteDC(memory.hDc);
    return static_cast<HBITMAP>(memory.hBitmap);
}

void HostDc::FreePage()
{
    // Releases the engine surface before the bitmap, then deselects the bitmap so DeleteObject can
    // delete it.
    if (pageObj_) engine_.unlockSurface(pageObj_);
    if (pageSurface_) engine_.deleteSurface(reinterpret_cast<HSURF>(pageSurface_));
    pageObj_ = nullptr;
    pageSurface_ = nullptr;
    if (pageBitmap_) {
        if (dc_ && oldBitmap_) SelectObject(dc_, oldBitmap_);
        DeleteObject(pageBitmap_);  // over the driver's bits it leaves them to the driver
    }
    pageBitmap_ = nullptr;
    pageBits_ = nullptr;
}

void HostDc::PropagateAbort()
{
    // Marks the engine device as aborted; this does nothing when the engine has no abort entry or
    // no device exists yet.
    if (hdev_ && engine_.setAbort) engine_.setAbort(hdev_, TRUE);
}

int HostDc::StartDoc(const DOCINFOW* info)
{
    // Only one document at a time per DC.
    if (inDoc_ || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    DOCINFOW doc = *info;
    if (Event(kEventStartDoc, sizeof(doc), &doc) < 0) {
        SetLastError(ERROR_CANCELLED);
        return SP_ERROR;
    }
    std::u16string name = qo::U16(doc.lpszDocName);
    // The job gets a callback, so an abort of the job reaches this device's engine through
    // PropagateAbort.
    jobId_ = StartJob(printerHandle_, name, qo::U16(doc.lpszOutput), qo::U16(doc.lpszDatatype), &devmode_,
                      [this] { PropagateAbort(); });
    if (!jobId_) return SP_ERROR;
    if (!reinterpret_cast<PFN_DrvStartDoc>(Hook(INDEX_DrvStartDoc))(surfaceObj_, qo::W(name), jobId_)) {
        Trace("DrvStartDoc failed for job %u", jobId_);
        // A document the driver will not start ends its job as aborted, and jobId_ is cleared.
        FinishJob(jobId_, true);
        jobId_ = 0;
        SetLastError(ERROR_PRINT_CANCELLED);
        return SP_ERROR;
    }
    inDoc_ = true;
    DWORD id = jobId_;
    Event(kEventStartDocPost, sizeof(id), &id);
    return (int)jobId_;
}

int HostDc::StartPage()
{
    if (!inDoc_ || inPage_) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    Event(kEventStartPage, 0, nullptr);
    JobTable::Instance().ApplyRequests(jobId_);  // a cancel from another process stops the page here
    if (!reinterpret_cast<PFN_DrvStartPage>(Hook(INDEX_DrvStartPage))(surfaceObj_)) {
        SetLastError(ERROR_PRINT_CANCELLED);
        return SP_ERROR;
    }
    // pages counts pages started; pagesPrinted is counted only after DrvSendPage succeeds.
    JobTable::Instance().With(jobId_, [](SpoolJob& job) { job.pages++; });
    inPage_ = true;
    return 1;
}

int HostDc::EndPage()
{
    if (!inPage_) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    // Cleared first, so a page that fails to send still counts as ended and StartPage can follow.
    inPage_ = false;
    Event(kEventEndPage, 0, nullptr);
    JobTable::Instance().ApplyRequests(jobId_);
    // Flushes batched GDI drawing into the bits before the driver reads them.
    GdiFlush();
    BOOL copied = TRUE;
    if (pageBits_) {  // a page of the host's own goes to the driver in one copy, and is whitened again
        RECTL whole{0, 0, pageSize_.cx, pageSize_.cy};
        POINTL origin{0, 0};
        auto copyBits = reinterpret_cast<PFN_DrvCopyBits>(Hook(INDEX_DrvCopyBits));
        copied = copyBits ? copyBits(surfaceObj_, pageObj_, nullptr, nullptr, &whole, &origin) : FALSE;
    }
    BOOL sent = copied && reinterpret_cast<PFN_DrvSendPage>(Hook(INDEX_DrvSendPage))(surfaceObj_);
    // The host's page is whitened whether or not the driver took it.
    if (pageBits_) memset(pageBits_, 0xFF, size_t(pageStride_) * pageSize_.cy);
    if (!sent) {
        Trace("page of job %u not taken (copy %d)", jobId_, copied);
        SetLastError(ERROR_PRINT_CANCELLED);
        return SP_ERROR;
    }
    JobTable::Instance().With(jobId_, [](SpoolJob& job) { job.pagesPrinted++; });
    return 1;
}

int HostDc::EndDoc()
{
    if (!inDoc_) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    Event(kEventEndDoc, 0, nullptr);
    JobTable::Instance().ApplyRequests(jobId_);
    // Flag 0 is a normal end, as opposed to kEndDocAbort in AbortDoc.
    BOOL ended = reinterpret_cast<PFN_DrvEndDoc>(Hook(INDEX_DrvEndDoc))(surfaceObj_, 0);
    inDoc_ = inPage_ = false;
    // A document the driver could not finish is not sent: the port gets all of a job or nothing.
    int outcome = ended ? FinishJob(jobId_, false) : RefuseJob(jobId_);
    // Captured before the post event, which could change the last error.
    DWORD error = GetLastError();
    Event(kEventEndDocPost, 0, nullptr);
    if (!ended || outcome <= 0) {
        // A negative outcome keeps the error from FinishJob or RefuseJob. A refused document or a
        // zero outcome reports ERROR_PRINT_CANCELLED.
        SetLastError(outcome < 0 ? error : ERROR_PRINT_CANCELLED);
        return SP_ERROR;
    }
    return 1;
}

int HostDc::AbortDoc()
{
    if (!inDoc_) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    Event(kEventAbortDoc, 0, nullptr);
    // Ends the driver's document with the abort flag; its result is not checked, and the job is
    // finished as aborted.
    reinterpret_cast<PFN_DrvEndDoc>(Hook(INDEX_DrvEndDoc))(surfaceObj_, kEndDocAbort);
    inDoc_ = inPage_ = false;
    FinishJob(jobId_, true);
    return 1;
}

// The new PDEV is built and handed the old one's state through DrvResetPDEV before anything old is
// released. A failure up to that point leaves the current device, surface and page in place. Only
// then are the old page, surface, PDEV and engine device released.
bool HostDc::Reset(const DEVMODEW* devmode)
{
    std::vector<BYTE> dm = CopyDevmode(devmode);
    if (dm.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    PDEVMODEW in = reinterpret_cast<PDEVMODEW>(dm.data());
    PDEVMODEW replaced = nullptr;
    // The result of the pre event is not checked here, unlike at creation; only a replacement
    // DEVMODE is taken from it.
    Event(kEventResetDcPre, sizeof(in), in, sizeof(replaced), &replaced);
    if (replaced) {
        auto copy = CopyDevmode(replaced);
        if (!copy.empty()) dm = copy;
    }
    GDIINFO oldGdi = gdi_;
    DEVINFO oldInfo = devinfo_;
    DHPDEV pdev = nullptr;
    HDEV hdev = nullptr;
    if (!EnableDevice(dm, &pdev, &hdev)) {
        gdi_ = oldGdi;
        devinfo_ = oldInfo;
        return false;
    }
    auto reset = reinterpret_cast<PFN_DrvResetPDEV>(Hook(INDEX_DrvResetPDEV));
    auto disablePdev = reinterpret_cast<PFN_DrvDisablePDEV>(Hook(INDEX_DrvDisablePDEV));
    if (reset && !reset(pdev_, pdev)) {
        Trace("DrvResetPDEV failed");
        if (disablePdev) disablePdev(pdev);
        engine_.deleteDevice(hdev);
        gdi_ = oldGdi;
        devinfo_ = oldInfo;
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return false;
    }
    FreePage();
    DisableSurface();
    if (disablePdev) disablePdev(pdev_);
    engine_.deleteDevice(hdev_);
    pdev_ = pdev;
    hdev_ = hdev;
    devmode_ = dm;
    if (!EnableSurface() || !MakePage()) return false;
    // An abort set earlier went to the old engine device, so a job already doomed is marked
    // aborted again on the new one.
    bool doomed = false;
    if (jobId_ && inDoc_)
        JobTable::Instance().With(jobId_, [&](SpoolJob& job) { doomed = IsDoomed(job); });
    if (doomed) PropagateAbort();
    PDEVMODEW current = reinterpret_cast<PDEVMODEW>(devmode_.data());
    Event(kEventResetDcPost, sizeof(current), &current);
    return true;
}

int HostDc::Escape(int escape, int cjIn, const void* in, int cjOut, void* out)
{
    auto drvEscape = reinterpret_cast<PFN_DrvEscape>(Hook(INDEX_DrvEscape));
    // Returns 0 when the driver has no DrvEscape, there is no surface, or either size is negative.
    if (!drvEscape || !surfaceObj_ || cjIn < 0 || cjOut < 0) return 0;
    return (int)drvEscape(surfaceObj_, escape, cjIn, const_cast<void*>(in), cjOut, out);
}

// Answers from the GDIINFO of the current PDEV. Any other index returns 0 with *answered set
// false.
int HostDc::DeviceCaps(int index, bool* answered) const
{
    *answered = true;
    switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZSIZE: return gdi_.ulHorzSize;
    case VERTSIZE: return gdi_.ulVertSize;
    case HORZRES: return gdi_.ulHorzRes;
    case VERTRES: return gdi_.ulVertRes;
    case LOGPIXELSX: return gdi_.ulLogPixelsX;
    case LOGPIXELSY: return gdi_.ulLogPixelsY;
    case BITSPIXEL: return gdi_.cBitsPixel;
    case PLANES: return gdi_.cPlanes;
    case ASPECTX: return gdi_.ulAspectX;
    case ASPECTY: return gdi_.ulAspectY;
    case ASPECTXY: return gdi_.ulAspectXY;
    case PHYSICALWIDTH: return gdi_.szlPhysSize.cx;
    case PHYSICALHEIGHT: return gdi_.szlPhysSize.cy;
    case PHYSICALOFFSETX: return gdi_.ptlPhysOffset.x;
    case PHYSICALOFFSETY: return gdi_.ptlPhysOffset.y;
    case SCALINGFACTORX:
    case SCALINGFACTORY: return 0;
    default: *answered = false; return 0;
    }
}

// Each step checks and then clears its member, so a second call does nothing more. This also lets
// the destructor use it after a create that failed partway.
void HostDc::Delete()
{
    if (inDoc_) AbortDoc();
    // The delete event is sent only when a DC exists and the driver was enabled.
    if (dc_ && driverEnabled_) Event(kEventDeleteDc, 0, nullptr);
    FreePage();
    DisableSurface();
    if (pdev_)
        if (auto disable = reinterpret_cast<PFN_DrvDisablePDEV>(Hook(INDEX_DrvDisablePDEV))) disable(pdev_);
    pdev_ = nullptr;
    if (hdev_) engine_.deleteDevice(hdev_);
    hdev_ = nullptr;
    if (driverEnabled_)
        if (auto disable = reinterpret_cast<PFN_DrvDisableDriver>(Hook(INDEX_DrvDisableDriver))) disable();
    driverEnabled_ = false;
    graphics_ = ui_ = engine_.module = nullptr;  // the libraries stay loaded (LoadDriverModule)
    documentEvent_ = nullptr;
    if (printerHandle_) QoClosePrinter(printerHandle_);
    printerHandle_ = nullptr;
}

}  // namespace qo::spool
