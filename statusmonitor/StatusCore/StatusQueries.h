// The device queries of the status monitor, one printer at a time: the spooler's view of a printer, the USB
// vendor requests and the SNMP version 1 query. The query pass (ThreadQueryStatus.h) runs them in order; the
// monitor's device-information command calls GetDeviceInfo. Of the C++ library only <string>, so that sources that
// need Windows Sockets first can include it.
#pragma once
#include <windows.h>
#include <winspool.h>
#include <string>
#include "StatusBlock.h"
#include "StatusFile.h"

// A printer of the series on this computer: the driver name contains "Quorel Larch", "Quorel Birch" or
// "Quorel Cedar" and none of "PCL5e", "PS", "Fax", and there is no server name.
bool IsMonitoredPrinter(const PRINTER_INFO_2W& printer);

// 0 off line, 1 paused (the queue, or every job of it), 2 ask the device.
int CheckSpoolerState(const PRINTER_INFO_2W& printer);

// FALSE for an address whose first number is 255 (a broadcast address: no datagram is sent to it).
BOOL IsUsableIpAddress(LPCWSTR address);

// The USB printer interface path of a port in the second USB printing class; devicePath holds 260
// characters. Nonzero when a path was found.
BOOL GetPrinterDeviceName_IPP(LPCWSTR portName, LPWSTR devicePath);

#define DEVICE_INFO_SIZE 172
// The device information of a USB printer (bytes 0..3: the firmware version numbers); 172 zero bytes when
// the device cannot be asked. The port's device path is looked up as the query pass does.
void GetDeviceInfo(LPCWSTR portName, BYTE info[DEVICE_INFO_SIZE]);

// Waits the given time; false at once when the stop event (NULL: none) is or becomes set.
bool PauseUnlessStopped(HANDLE stop, DWORD ms);

// The USB status query of one printer (cached DeviceName in the status file, up to 3 vendor requests 20 ms
// apart). TRUE when the device answered: *notify is then DecodeStatusBlock's result; FALSE leaves (126, 0).
// A set stop event ends the retries.
BOOL QueryUsbStatus(PrinterStatusRecord& record, StatusFile& file, int* notify, HANDLE stop = nullptr);
// The device's answer to the USB status request: the first 60 bytes of a reply of at least 60 become
// *block. FALSE for a shorter reply.
BOOL ParseUsbStatusReply(const BYTE* reply, size_t size, StatusBlock* block);

// The SNMP status query of one printer at the address text in record.port: IPv4, then IPv6 (an IPv6 literal
// goes to IPv6 directly). TRUE when a valid reply was decoded (*notify as above). A set stop event ends the
// exchange at its next receive or pause.
BOOL QuerySnmpStatus(PrinterStatusRecord& record, StatusFile& file, bool slowNetwork, int* notify,
                     HANDLE stop = nullptr);

// The SNMP read community: HKLM "Software\Quorel CedarFX Series PCL6" value "StatusCommunity", six
// printable ASCII characters; anything else gives the default "public".
std::string SnmpCommunity();
#define SNMP_REQUEST_SIZE 45
// The 45-byte GetRequest for the status object with the given six-character community.
void BuildSnmpStatusRequest(const char community[6], BYTE request[SNMP_REQUEST_SIZE]);
// A reply that answers that request: BER, version 0, the same community, GetResponse with request-id 0 and
// error-status 0, one binding of the status object with an OCTET STRING of at least 60 bytes, whose last
// 60 bytes become *block. FALSE for anything else.
BOOL ParseSnmpStatusReply(const BYTE* reply, size_t size, const char community[6], StatusBlock* block);
