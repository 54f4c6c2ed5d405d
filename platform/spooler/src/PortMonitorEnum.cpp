// EnumPortsW: the ports of our three port monitors first, then Wine's own (without names we already gave).
#include "QoPortConfig.h"
#include "QoSpoolLayer.h"
#include "QoWide.h"

#include <cstring>
#include <vector>

namespace {

// One port as both listing levels need it; a level 1 listing fills only the name, and level 2 also
// fills monitor, description and type.
struct PortRow {
    std::u16string name, monitor, description;
    DWORD type = 0;
};

// Calls Wine's EnumPortsW twice: first with no buffer, to learn the size it needs, then with a
// block of that size. Each record's strings are copied into owned rows, so the block can be freed
// before repacking. The result is empty when Wine's entry point is absent, needs no bytes, or the
// second call fails.
std::vector<PortRow> WinePorts(DWORD level)
{
    std::vector<PortRow> rows;
    auto wine = QO_WINE_SPOOL(EnumPortsW);
    if (!wine) return rows;
    DWORD needed = 0, count = 0;
    wine(nullptr, level, nullptr, 0, &needed, &count);
    if (needed == 0) return rows;
    std::vector<BYTE> block(needed);
    if (!wine(nullptr, level, block.data(), needed, &needed, &count)) return rows;
    for (DWORD i = 0; i < count; ++i) {
        PortRow row;
        // The level decides which record layout the block holds.
        if (level == 1) {
            row.name = qo::U16(reinterpret_cast<PORT_INFO_1W*>(block.data())[i].pName);
        } else {
            const PORT_INFO_2W& info = reinterpret_cast<PORT_INFO_2W*>(block.data())[i];
            row.name = qo::U16(info.pPortName);
            row.monitor = qo::U16(info.pMonitorName);
            row.description = qo::U16(info.pDescription);
            row.type = info.fPortType;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Packs the rows as the platform does: records first, their strings from the end of the block.
BOOL Pack(const std::vector<PortRow>& rows, DWORD level, LPBYTE out, DWORD size, LPDWORD needed, LPDWORD returned)
{
    // The total counts the record array, then each string with its terminator. For example, level
    // 1 with ports "A" and "LPT1:" needs 2 * sizeof(PORT_INFO_1W) + 4 + 12 bytes.
    size_t record = level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
    size_t total = rows.size() * record;
    auto bytes = [](const std::u16string& s) { return (s.size() + 1) * sizeof(char16_t); };
    for (const PortRow& row : rows) {
        total += bytes(row.name);
        if (level == 2) total += bytes(row.monitor) + bytes(row.description);
    }
    // The needed size is reported even when the buffer is too small, so the caller can retry with
    // it; returned stays 0 on every failure.
    if (needed) *needed = (DWORD)total;
    if (returned) *returned = 0;
    if (!out || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Strings are placed backward from the end of the used size, so they fill the space after the
    // record array and never overlap it.
    BYTE* strings = out + total;
    auto place = [&](const std::u16string& s) {
        strings -= bytes(s);
        std::memcpy(strings, s.c_str(), bytes(s));
        return reinterpret_cast<LPWSTR>(strings);
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        if (level == 1) {
            reinterpret_cast<PORT_INFO_1W*>(out)[i].pName = place(rows[i].name);
        } else {
            PORT_INFO_2W& info = reinterpret_cast<PORT_INFO_2W*>(out)[i];
            info.pPortName = place(rows[i].name);
            info.pMonitorName = place(rows[i].monitor);
            info.pDescription = place(rows[i].description);
            info.fPortType = rows[i].type;
            info.Reserved = 0;
        }
    }
    if (returned) *returned = (DWORD)rows.size();
    return TRUE;
}

}  // namespace

// A named server, or any level other than 1 or 2, goes to Wine unchanged. A local level 1 or 2
// query lists the configured ports first, then Wine's.
extern "C" BOOL WINAPI QoEnumPortsW(LPWSTR server, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed,
                                    LPDWORD returned)
{
    if ((server && *server) || (level != 1 && level != 2)) {
        auto wine = QO_WINE_SPOOL(EnumPortsW);
        return wine ? wine(server, level, ports, size, needed, returned) : FALSE;
    }
    std::vector<PortRow> rows;
    for (const QoPortConfig& port : QoReadPorts()) {
        PortRow row;
        row.name = port.name;
        row.monitor = port.monitor;
        row.description = port.description;
        // Configured ports are always reported as both writable and readable.
        row.type = PORT_TYPE_WRITE | PORT_TYPE_READ;
        rows.push_back(std::move(row));
    }
    size_t ours = rows.size();
    for (PortRow& row : WinePorts(level)) {
        bool duplicate = false;
        // Only the configured rows (the first `ours`) are checked, so repeated names among Wine's
        // own rows are kept.
        for (size_t i = 0; i < ours; ++i) duplicate = duplicate || rows[i].name == row.name;
        if (!duplicate) rows.push_back(std::move(row));
    }
    return Pack(rows, level, ports, size, needed, returned);
}
