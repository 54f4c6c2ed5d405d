// The wire between qodevices.dll and the device simulator (tools/devicesim), one TCP connection per open
// device handle. Every file call on the handle becomes one request and one reply, little-endian:
//
//   request: magic "QUSB", op, code, in length, out capacity (five 32-bit numbers), then the in bytes
//   reply:   magic "QUSB", Win32 error (0 = success), out length (three 32-bit numbers), then the out bytes
//
//   op 1 write:  the in bytes go to the device's bulk-out pipe; code 0; the reply carries no bytes and its
//                success means every byte was taken.
//   op 2 read:   code = how long the device may wait for data, in ms; the reply carries up to "out capacity"
//                bytes from the bulk-in pipe, none when the device had nothing in that time.
//   op 3 ioctl:  code = the I/O control code; in bytes and out capacity as given to DeviceIoControl.
//
// Which simulator serves a device interface is written in its registry entry:
//   HKLM\SYSTEM\CurrentControlSet\Control\DeviceClasses\{class}\##?#<path with \ as #>\#\Device Parameters
//     "QoDeviceLink"  REG_SZ     "<IPv4 address>:<port>"
//     "ReadTimeout"   REG_DWORD  ms after which a read with no data completes with 0 bytes (default 2000)
#pragma once
#include <cstdint>

namespace qo::devwire {
constexpr uint32_t kMagic = 0x42535551;  // "QUSB" in file order
constexpr uint32_t kOpWrite = 1;
constexpr uint32_t kOpRead = 2;
constexpr uint32_t kOpIoctl = 3;
constexpr uint32_t kRequestSize = 20;
constexpr uint32_t kReplySize = 12;
constexpr uint32_t kMaxTransfer = 16u << 20;  // no single request or reply carries more
}  // namespace qo::devwire
