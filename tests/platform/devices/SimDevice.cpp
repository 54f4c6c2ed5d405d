/*
 * Writes the registry keys under HKEY_LOCAL_MACHINE that describe one device interface, and
 * deletes them again when the entry is destroyed. The keys are its Enum entry and its
 * DeviceClasses interface key, which holds the symbolic link, the Linked flag and a Device
 * Parameters key with optional port, link and read time-out. PluggingDevice starts a thread that
 * creates and destroys such an entry in a loop and counts each round. Its destructor sets the stop
 * flag and then joins the thread.
 */
#include "SimDevice.h"
#include "QoWide.h"

namespace qotest {

const char16_t kUsbPrintClass[] = u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}";

namespace {
const std::u16string kClasses = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\";

// Writing is skipped if the key cannot be created or opened. A null name only creates the key. The
// size counts the terminator in bytes, at 2 per UTF-16 unit, so "ab" writes 6 bytes.
void SetString(const std::u16string& key, const WCHAR* name, const std::u16string& value)
{
    HKEY h;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(key), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr)) return;
    if (name)
        RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * 2));
    RegCloseKey(h);
}

void SetDword(const std::u16string& key, const WCHAR* name, DWORD value)
{
    HKEY h;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, qo::W(key), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr)) return;
    RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(h);
}
}  // namespace

SimDeviceEntry::SimDeviceEntry(const std::u16string& classGuid, const std::u16string& instance, int portNumber,
                               const std::u16string& link, DWORD readTimeoutMs)
{
    // For example, USB\VID_F0C3&PID_CE0F\QOTEST21 becomes USB#VID_F0C3&PID_CE0F#QOTEST21, which
    // gives the path \\?\USB#VID_F0C3&PID_CE0F#QOTEST21#{class}.
    std::u16string hashed = instance;
    for (auto& c : hashed)
        if (c == u'\\') c = u'#';
    path_ = u"\\\\?\\" + hashed + u"#" + classGuid;
    classKey_ = kClasses + classGuid;
    interfaceKey_ = classKey_ + u"\\##?#" + hashed + u"#" + classGuid;
    enumKey_ = u"SYSTEM\\CurrentControlSet\\Enum\\" + instance;
    SetString(enumKey_, L"ClassGUID", classGuid);
    SetString(enumKey_, L"DeviceDesc", u"Quorel CedarFX test device");
    SetString(interfaceKey_, L"DeviceInstance", instance);
    SetString(interfaceKey_ + u"\\#", L"SymbolicLink", path_);
    SetDword(interfaceKey_ + u"\\#\\Control", L"Linked", 1);
    std::u16string params = interfaceKey_ + u"\\#\\Device Parameters";
    // This creates the Device Parameters key even when none of the optional values below is
    // written.
    SetString(params, nullptr, u"");
    if (portNumber >= 0) SetDword(params, L"Port Number", static_cast<DWORD>(portNumber));
    if (!link.empty()) SetString(params, L"QoDeviceLink", link);
    if (readTimeoutMs) SetDword(params, L"ReadTimeout", readTimeoutMs);
}

// Only the interface and Enum trees are deleted; the class key in classKey_ is left in place.
SimDeviceEntry::~SimDeviceEntry()
{
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(interfaceKey_));
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, qo::W(enumKey_));
}

PluggingDevice::PluggingDevice(const std::u16string& classGuid) : classGuid_(classGuid)
{
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

PluggingDevice::~PluggingDevice()
{
    // stop_ is set before the wait, so Run leaves its loop at the next check, after at most the
    // current round.
    InterlockedExchange(&stop_, 1);
    if (thread_) {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
}

DWORD WINAPI PluggingDevice::Run(void* self)
{
    auto* p = static_cast<PluggingDevice*>(self);
    while (!p->stop_) {
        {
            // The entry lives only in this block, so its keys exist for 5 ms and are removed again
            // before plugs_ counts the round.
            SimDeviceEntry other(p->classGuid_, u"USB\\VID_F0C3&PID_CE0F\\QOA0PLUGGING", 250, u"127.0.0.1:9");
            Sleep(5);
        }
        InterlockedIncrement(&p->plugs_);
        Sleep(5);
    }
    return 0;
}

}  // namespace qotest
