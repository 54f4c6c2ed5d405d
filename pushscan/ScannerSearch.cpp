// GetScannerName: probes the USB scan device objects for a scanner of the model and looks up its display name
// in the model's INI file. The Still Image service is stopped while the devices are probed.
#include "PushScan.h"

namespace {

const int kPasses = 30;
const int kPorts = 127;

struct PushEntries {
    WCHAR names[kMaxPushEntries][kEntryChars];
    int count = 0;
};

void ReadPushEntries(const WCHAR* ini, PushEntries& entries)
{
    for (int i = 1; i <= kMaxPushEntries; ++i) {
        WCHAR key[16];
        wsprintfW(key, L"push%d", i);
        WCHAR* name = entries.names[entries.count];
        GetPrivateProfileStringW(L"PushScan", key, L"", name, kEntryChars, ini);
        if (!name[0]) break;
        ++entries.count;
    }
}

// List position of product in the entry's product-id list, 0 when the list ends first.
int FindProductPosition(const WCHAR* ini, const WCHAR* entry, WORD product)
{
    for (int position = 1; position < 0x10000; ++position) {
        WCHAR key[80];
        wsprintfW(key, L"pid%d(%s)", position, entry);
        UINT value = GetPrivateProfileIntW(L"LLD", key, 0, ini);
        if (value == 0) return 0;
        if (value == product) return position;
    }
    return 0;
}

// Display name of a device of the model's vendor; false when no push entry yields one.
bool LookUpDisplayName(const WCHAR* ini, const PushEntries& entries, WORD product, WCHAR* displayName)
{
    for (int i = 0; i < entries.count; ++i) {
        Trace(L"push entry: %s", entries.names[i]);
        // An entry whose list lacks the product still takes part: the display name is keyed by the product id.
        if (FindProductPosition(ini, entries.names[i], product) < 0) continue;
        Trace(L"found the device, the pid=%x", product);
        WCHAR key[16];
        wsprintfW(key, L"0x%04x", product);
        GetPrivateProfileStringW(L"Supported Devices", key, L"", displayName, kDisplayChars, ini);
        if (displayName[0]) {
            Trace(L"found the device name, the name=%s, devName=%s", entries.names[i], displayName);
            return true;
        }
    }
    return false;
}

}  // namespace

BOOL GetScannerName(const WCHAR* model, WCHAR* name)
{
    Trace(L"GetScannerName===>Enter");
    WCHAR ini[kBuiltPathChars];
    GetModelIniPath(model, ini);
    Trace(L"%s", ini);

    StopAService();

    static PushEntries entries;
    entries.count = 0;
    ReadPushEntries(ini, entries);
    UINT vendorId = GetPrivateProfileIntW(L"LLD", L"vid", 0, ini);
    Trace(L"Got VID=%x", vendorId);

    WCHAR displayName[kDisplayChars] = {};
    bool found = false;
    for (int pass = 1; pass <= kPasses && !found; ++pass) {
        bool opened = false;
        for (int port = 0; port < kPorts && !found; ++port) {
            HANDLE device = OpenScanDev(port);
            if (device == INVALID_HANDLE_VALUE) {
                Trace(L"port(%d) - OpenScanDev() failed, the times =%d\r\n", port, pass);
                continue;
            }
            opened = true;
            WORD vendor = 0, product = 0;
            bool described = QueryScanDescriptor(device, vendor, product);
            Trace(L"Open the device OK!");
            CloseHandle(device);
            if (!described) {
                Trace(L"port(%d) - device descriptor not read, error=%d\r\n", port, GetLastError());
                continue;
            }
            if (vendor != vendorId) {
                Trace(L"current device vid(%x, %x) not support\r\n", vendorId, vendor);
                continue;
            }
            found = LookUpDisplayName(ini, entries, product, displayName);
        }
        if (opened) break;
    }

    if (found) {
        Trace(L"found the device!");
        Trace(L"%s", displayName);
        if (!CleanDisplayName(displayName)) {
            Trace(L"the device name is refused: it holds a quote or no usable character");
            found = false;
        }
    }
    StartAService();
    if (!found) return FALSE;
    lstrcpynW(name, displayName, kPathChars);
    return TRUE;
}
