// Where the ports of our three port monitors are kept: one registry key per port under
// HKLM "Software\Quorel\Spooler\Ports\<port name>" with the values
//   "Monitor"      REG_SZ   "TCPMON.DLL" | "Dynamic Print Monitor" | "WSD Port Monitor"
//   "Description"  REG_SZ   shown by EnumPortsW level 2
//   "HostName"     REG_SZ   standard TCP/IP ports configured by host name
//   "IPAddress"    REG_SZ   standard TCP/IP ports configured by address
//   "PortNumber"   DWORD    standard TCP/IP ports (9100 for raw)
//   "Protocol"     DWORD    1 raw, 2 LPR
//   "Queue"        REG_SZ   LPR queue name
//   "SNMP Community" REG_SZ, "SNMP Enabled" DWORD, "SNMP Index" DWORD
// The installer writes them; qospool.dll reads them for EnumPortsW and the port transceiver.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#define QO_PORTS_KEY L"Software\\Quorel\\Spooler\\Ports"

struct QoPortConfig {
    std::u16string name;
    std::u16string monitor;
    std::u16string description;
    std::u16string hostName;
    std::u16string ipAddress;
    std::u16string queue;
    std::u16string snmpCommunity;
    DWORD portNumber = 0;       // 0 when "PortNumber" is missing (or 0): the raw port 9100
    // What "PortNumber" holds when it is there but no TCP port (text, empty, another type, above 65535), in
    // words after "the port ... has": empty when it is missing or a number a port can have.
    std::u16string portNumberFault;
    DWORD protocol = 0;
    DWORD snmpEnabled = 0;
    DWORD snmpIndex = 0;
};

// All configured ports in key order; an empty list when there are none.
std::vector<QoPortConfig> QoReadPorts();
// The port of that exact name.
bool QoReadPort(const WCHAR* name, QoPortConfig* port);
// Writes (replaces) one port's key. Returns a Win32 error code.
LONG QoWritePort(const QoPortConfig& port);
// Removes one port's key (missing is fine). Returns a Win32 error code.
LONG QoDeletePort(const WCHAR* name);
// Whether a printer's "Port" names a file (a drive path or a share path): the job is written to it.
bool QoIsFilePort(const std::u16string& port);
// Why no job can be sent to the port (a printer's "Port"), known from its settings before any job, in words:
// a printer without a port, a standard TCP/IP port whose "PortNumber" is no TCP port, a port that is neither
// one of ours with an address or a USB device nor a file. Empty otherwise.
std::u16string QoPortRefusal(const std::u16string& port);
