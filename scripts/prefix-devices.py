#!/usr/bin/env python3
"""Writes, as a .reg file (UTF-16LE) for regedit, the SetupAPI entries of the device the package's USB port
USB001 leads to: the device instance under Enum\\USB and its USB printer interface under DeviceClasses, with
the "Port Number" the port lookup reads and the "QoDeviceLink" that tells platform/devices which device
simulator serves the interface (its USB stand-in port 9101 at the device address).

    prefix-devices.py [--device-address ADDR] OUT.reg
"""
import argparse

USBPRINT = "{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}"
IPP_PRINT = "{F2F40381-F46D-4E51-BCE7-62DE6CF2D098}"
INSTANCE = r"USB\VID_F0C3&PID_CE0F\QOCEDARFX0001"
USB_STANDIN_PORT = 9101


def reg_sz(value):
    return '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"')


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--device-address", default="127.0.0.1")
    p.add_argument("out")
    args = p.parse_args()
    hashed = INSTANCE.replace("\\", "#")
    path = "\\\\?\\" + hashed + "#" + USBPRINT.lower()
    classes = r"HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\DeviceClasses" + "\\" + USBPRINT
    iface = classes + "\\##?#" + hashed + "#" + USBPRINT.lower()
    lines = [
        "Windows Registry Editor Version 5.00", "",
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\%s]" % INSTANCE,
        '"ClassGUID"=%s' % reg_sz(USBPRINT),
        '"DeviceDesc"=%s' % reg_sz("Quorel CedarFX Series"), "",
        "[%s]" % iface,
        '"DeviceInstance"=%s' % reg_sz(INSTANCE), "",
        "[%s\\#]" % iface,
        '"SymbolicLink"=%s' % reg_sz(path), "",
        "[%s\\#\\Control]" % iface,
        '"Linked"=dword:00000001', "",
        "[%s\\#\\Device Parameters]" % iface,
        '"Port Number"=dword:00000001',
        '"QoDeviceLink"=%s' % reg_sz("%s:%d" % (args.device_address, USB_STANDIN_PORT)), "",
    ]
    # The same device's interface in the second USB printing class, which the status monitor looks in first.
    ipp = IPP_PRINT
    ipp_iface = classes.replace(USBPRINT, ipp) + "\\##?#" + hashed + "#" + ipp.lower()
    lines += [
        "[%s]" % ipp_iface, '"DeviceInstance"=%s' % reg_sz(INSTANCE), "",
        "[%s\\#]" % ipp_iface, '"SymbolicLink"=%s' % reg_sz("\\\\?\\" + hashed + "#" + ipp.lower()), "",
        "[%s\\#\\Control]" % ipp_iface, '"Linked"=dword:00000001', "",
        "[%s\\#\\Device Parameters]" % ipp_iface, '"Port Number"=dword:00000001',
        '"QoDeviceLink"=%s' % reg_sz("%s:%d" % (args.device_address, USB_STANDIN_PORT)), "",
    ]
    with open(args.out, "w", encoding="utf-16") as f:
        f.write("\r\n".join(lines) + "\r\n")


if __name__ == "__main__":
    main()
