// Records of the standard TCP/IP port monitor's transceiver, as the platform documents them, and the
// names of the three port monitors our spooler layer provides.
#pragma once
#include <windows.h>
#include <cstddef>

// These names are the values of a port's "Monitor" setting that identify the three port monitors.
#define QO_MONITOR_TCP L"TCPMON.DLL"
#define QO_MONITOR_USB L"Dynamic Print Monitor"
#define QO_MONITOR_WSD L"WSD Port Monitor"

#ifndef MAX_PORTNAME_LEN
// Used only when no included header already defines MAX_PORTNAME_LEN. The other five sizes ride on
// that one check.
#define MAX_PORTNAME_LEN 64
#define MAX_NETWORKNAME_LEN 49
#define MAX_SNMP_COMMUNITY_STR_LEN 33
#define MAX_QUEUENAME_LEN 33
#define MAX_IPADDR_STR_LEN 16
#define RESERVED_BYTE_ARRAY_SIZE 540
#endif

#ifndef PROTOCOL_RAWTCP_TYPE
#define PROTOCOL_RAWTCP_TYPE 1
#define PROTOCOL_LPR_TYPE 2
#endif

typedef struct _CONFIG_INFO_DATA_1 {
    BYTE Reserved[128];
    DWORD dwVersion;
} CONFIG_INFO_DATA_1, *PCONFIG_INFO_DATA_1;

// Character sizes are counted in WCHARs. For example, the 64-character port name takes 128 bytes,
// which is why dwVersion sits at offset 128.
typedef struct _PORT_DATA_1 {
    WCHAR sztPortName[MAX_PORTNAME_LEN];
    DWORD dwVersion;
    DWORD dwProtocol;
    DWORD cbSize;
    DWORD dwReserved;
    WCHAR sztHostAddress[MAX_NETWORKNAME_LEN];
    WCHAR sztSNMPCommunity[MAX_SNMP_COMMUNITY_STR_LEN];
    DWORD dwDoubleSpool;
    WCHAR sztQueue[MAX_QUEUENAME_LEN];
    WCHAR sztIPAddress[MAX_IPADDR_STR_LEN];
    BYTE Reserved[RESERVED_BYTE_ARRAY_SIZE];
    DWORD dwPortNumber;
    DWORD dwSNMPEnabled;
    DWORD dwSNMPDevIndex;
} PORT_DATA_1, *PPORT_DATA_1;

static_assert(sizeof(CONFIG_INFO_DATA_1) == 132);
static_assert(offsetof(CONFIG_INFO_DATA_1, dwVersion) == 128);
// The assertions pin the layout. For example, host address 144 + 49*2 = 242; the queue follows the
// DWORD at 308, landing at 312; IP address 312 + 66 = 378. That ends at 410, padded to 412, and
// 412 + 540 = 952. Three DWORDs then give 964.
static_assert(sizeof(PORT_DATA_1) == 964);
static_assert(offsetof(PORT_DATA_1, sztPortName) == 0);
static_assert(offsetof(PORT_DATA_1, dwVersion) == 128);
static_assert(offsetof(PORT_DATA_1, sztHostAddress) == 144);
static_assert(offsetof(PORT_DATA_1, sztSNMPCommunity) == 242);
static_assert(offsetof(PORT_DATA_1, sztQueue) == 312);
static_assert(offsetof(PORT_DATA_1, sztIPAddress) == 378);
static_assert(offsetof(PORT_DATA_1, dwPortNumber) == 952);
