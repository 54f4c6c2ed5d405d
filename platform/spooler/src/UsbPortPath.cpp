// The USB printer interface behind a "USBnnn" port, for delivering a job to a USB printer; its path is
// opened through the device layer, which leads it to the device.
#include "GetPrinterDeviceName.h"
#include "PortDelivery.h"
#include "QoWide.h"

namespace qo::spool {

std::u16string UsbPortDevicePath(const std::u16string& port)
{
    WCHAR path[PRINTER_DEVICE_PATH_CHARS] = {};
    return GetPrinterDeviceName(qo::W(port), path) ? qo::U16(path) : std::u16string();
}

}  // namespace qo::spool
