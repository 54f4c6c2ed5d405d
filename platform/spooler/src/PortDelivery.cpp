/*
 * Turns a port name into a delivery target and sends a job's blocks there, reporting failure as a
 * sentence for the user plus a Win32 last error. ResolvePort picks the kind once, from an explicit
 * output file, the port's refusal text and its registry settings. Deliver then dispatches on that
 * kind to a raw TCP send, a file written beside its target and moved into place, or chunked writes
 * to a USB device path. Each sender fills reason only when it fails.
 */
#include <windows.h>

#include <cerrno>

#include "PortDelivery.h"
#include "QoPortConfig.h"
#include "QoWide.h"
#include "RawPort.h"
#include "SpoolTrace.h"

namespace qo::spool {

namespace {

// Thousands separated by commas, as the messages write byte counts.
std::u16string Count(unsigned long long n)
{
    // Example: 1234567 gives "1,234,567". A comma goes before each digit whose remaining count,
    // itself included, is a multiple of three, but never before the first.
    std::string digits = std::to_string(n), text;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return qo::Widen(text);
}

// What a user is told after "the device at host:port" when the connection could not be made: words for
// every failure, the system's text for the rare ones without words of our own.
std::u16string ConnectFailure(int error, unsigned seconds)
{
    // The cases are POSIX errno values taken from SendRaw's outcome. The leading space lets the
    // text follow the device name directly.
    switch (error) {
    case ECONNREFUSED: return u" refused the connection";
    // seconds is the connect limit DeliverTcp passes in, answerMs / 1000.
    case ETIMEDOUT: return u" did not answer for " + Count(seconds) + u" seconds";
    case EHOSTUNREACH:
    case ENETUNREACH: return u" cannot be reached from this computer";
    case ENETDOWN: return u" cannot be reached: this computer's network is down";
    case ECONNRESET: return u" reset the connection as it was being made";
    case ECONNABORTED: return u" broke off the connection as it was being made";
    case EADDRNOTAVAIL: return u" cannot be connected: the address is not one a device can have";
    case EACCES:
    case EPERM: return u" may not be connected to from this computer";
    case ENOBUFS:
    case EMFILE:
    case ENFILE: return u" could not be connected: this computer has no connections left";
    }
    // Unlisted errors fall back to RawErrorText with the number appended, so the message still
    // identifies the failure.
    return u" could not be connected: " + qo::Widen(RawErrorText(error)) + u" (error " +
           qo::Widen(std::to_string(error)) + u")";
}

bool DeliverTcp(const PortTarget& target, const std::vector<std::vector<BYTE>>& data, std::u16string* reason)
{
    // The same default limits supply the seconds quoted in the messages below, so the text matches
    // what SendRaw waited.
    const RawLimits limits;
    RawOutcome outcome = SendRaw(target.host, target.tcpPort, data, limits);
    std::u16string device =
        u"the device at " + qo::Widen(target.host) + u":" + qo::Widen(std::to_string(target.tcpPort));
    // Kept only by BrokeOff, the one failing case that picks no error of its own.
    DWORD error = ERROR_CONNECTION_ABORTED;
    switch (outcome.end) {
    case RawOutcome::Printed:
        // The job counts as sent even when the device held the connection open past the end; that
        // is only traced.
        if (outcome.keptOpen)
            Trace("%s acknowledged the whole job and kept the connection open %u seconds after its end: the job "
                  "was sent", qo::Narrow(device).c_str(), limits.endMs / 1000);
        return true;
    // Returns before the trace below, with its own error for a host that did not resolve.
    case RawOutcome::NoAddress:
        *reason = u"the device's address " + qo::Widen(target.host) + u" is not known";
        SetLastError(ERROR_BAD_NET_NAME);
        return false;
    case RawOutcome::NotConnected:
        *reason = device + ConnectFailure(outcome.error, limits.answerMs / 1000);
        // Refused and timed-out connections get matching Win32 errors; every other connect failure
        // is reported as unavailable.
        error = outcome.error == ECONNREFUSED ? ERROR_CONNECTION_REFUSED
                : outcome.error == ETIMEDOUT  ? ERROR_SEM_TIMEOUT
                                              : ERROR_CONNECTION_UNAVAIL;
        break;
    case RawOutcome::BrokeOff:
        *reason = device + u" closed the connection while the job was being sent";
        break;
    // The wording depends on whether any bytes were taken. Example: with 4096 of 10000 taken it
    // adds "(it took 4,096 of its 10,000 bytes)".
    case RawOutcome::Stalled:
        *reason = device + (outcome.taken ? u" did not take the rest of the job for " + Count(limits.idleMs / 1000) +
                                                u" seconds (it took " + Count(outcome.taken) + u" of its " +
                                                Count(outcome.size) + u" bytes)"
                                          : u" did not take the job for " + Count(limits.idleMs / 1000) + u" seconds");
        error = ERROR_SEM_TIMEOUT;
        break;
    case RawOutcome::TooSlow:
        *reason = device + u" took the job too slowly: " + Count(outcome.taken) + u" of its " + Count(outcome.size) +
                  u" bytes in " + Count((outcome.elapsedMs + 500) / 1000) + u" seconds";
        error = ERROR_SEM_TIMEOUT;
        break;
    }
    Trace("%s: %s (%llu of %llu bytes acknowledged, %llu ms)", qo::Narrow(target.port).c_str(),
          qo::Narrow(*reason).c_str(), outcome.taken, outcome.size, outcome.elapsedMs);
    SetLastError(error);
    return false;
}

bool DeliverFile(const PortTarget& target, const std::vector<std::vector<BYTE>>& data, std::u16string* reason)
{
    // Written beside the target and moved over it, so a failure never leaves half a job in its place.
    std::u16string temp = target.path + u".qospool-part";
    // The temporary name is the target plus a fixed suffix. CREATE_ALWAYS replaces a leftover
    // file, and share mode 0 keeps others out while it is written.
    HANDLE file = CreateFileW(qo::W(temp), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = u"cannot create " + temp;
        return false;
    }
    bool ok = true;
    for (const std::vector<BYTE>& block : data) {
        DWORD written = 0;
        // A failed or short write makes ok false, and the && then skips every remaining block.
        ok = ok && WriteFile(file, block.data(), (DWORD)block.size(), &written, nullptr) && written == block.size();
    }
    DWORD error = GetLastError();
    CloseHandle(file);
    // The file is closed before the move and deleted when writing or moving fails, so nothing is
    // left beside the target.
    if (ok && MoveFileExW(qo::W(temp), qo::W(target.path), MOVEFILE_REPLACE_EXISTING)) return true;
    error = GetLastError();
    DeleteFileW(qo::W(temp));
    *reason = u"cannot write " + target.path;
    SetLastError(error);
    return false;
}

bool DeliverUsb(const PortTarget& target, const std::vector<std::vector<BYTE>>& data, std::u16string* reason)
{
    // An empty path means no device was found for the port when it was resolved.
    if (target.path.empty()) {
        *reason = u"no USB printer is attached at " + target.port;
        SetLastError(ERROR_DEV_NOT_EXIST);
        return false;
    }
    HANDLE device = CreateFileW(qo::W(target.path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        *reason = u"cannot open " + target.path;
        return false;
    }
    bool ok = true;
    for (const std::vector<BYTE>& block : data) {
        size_t done = 0;
        while (ok && done < block.size()) {
            // Writes go in pieces of at most 65,536 bytes. Example: a 150,000-byte block takes
            // 65,536, 65,536 and 18,928. A write reporting zero bytes ends the loop rather than
            // repeating forever.
            DWORD chunk = block.size() - done > 0x10000 ? 0x10000 : DWORD(block.size() - done), written = 0;
            ok = WriteFile(device, block.data() + done, chunk, &written, nullptr) && written > 0;
            done += written;
        }
    }
    DWORD error = GetLastError();
    CloseHandle(device);
    if (!ok) {
        *reason = u"the USB write failed";
        SetLastError(error);
    }
    return ok;
}

}  // namespace

// Gives the device path for a Dynamic Print Monitor port; an empty result reaches DeliverUsb as a
// port with no printer attached.
std::u16string UsbPortDevicePath(const std::u16string& port);

PortTarget ResolvePort(const std::u16string& port, const std::u16string& outputFile)
{
    PortTarget target;
    target.port = port;
    // An explicit output file overrides the port entirely, with no refusal check and no registry
    // read.
    if (!outputFile.empty()) {
        target.kind = PortTarget::File;
        target.path = outputFile;
        return target;
    }
    // A port that cannot work becomes Refused, carrying the user's sentence, before any other kind
    // is considered.
    target.refusal = QoPortRefusal(port);
    if (!target.refusal.empty()) {
        target.kind = PortTarget::Refused;
        return target;
    }
    QoPortConfig config;
    if (QoReadPort(qo::W(port), &config)) {
        if (config.monitor == u"TCPMON.DLL" && (!config.hostName.empty() || !config.ipAddress.empty())) {
            target.kind = PortTarget::Tcp;
            // The host name is preferred; the address is used only when no name is stored.
            target.host = qo::Narrow(config.hostName.empty() ? config.ipAddress : config.hostName);
            // A port without a number (or with 0) is the raw port 9100, as the standard TCP/IP port takes it;
            // one whose number no TCP port can have was refused above, not sent to 9100 in its place.
            if (config.portNumber > 0) target.tcpPort = (unsigned short)config.portNumber;
            return target;
        }
        if (config.monitor == u"Dynamic Print Monitor") {
            target.kind = PortTarget::Usb;
            target.path = UsbPortDevicePath(port);
            return target;
        }
    }
    // File-path names need no registry key. A port matching nothing here keeps the kind PortTarget
    // starts with and ends in Deliver's default case.
    if (QoIsFilePort(port)) {
        target.kind = PortTarget::File;
        target.path = port;
    }
    return target;
}

bool Deliver(const PortTarget& target, const std::vector<std::vector<BYTE>>& data, std::u16string* reason)
{
    switch (target.kind) {
    case PortTarget::Tcp: return DeliverTcp(target, data, reason);
    case PortTarget::File: return DeliverFile(target, data, reason);
    case PortTarget::Usb: return DeliverUsb(target, data, reason);
    // Both refusals set ERROR_INVALID_PORT_ATTRIBUTES; this one repeats the sentence ResolvePort
    // chose.
    case PortTarget::Refused:
        *reason = target.refusal;
        SetLastError(ERROR_INVALID_PORT_ATTRIBUTES);
        return false;
    default:
        *reason = u"the port \"" + target.port + u"\" leads nowhere this spooler knows";
        SetLastError(ERROR_INVALID_PORT_ATTRIBUTES);
        return false;
    }
}

}  // namespace qo::spool
