// The network side of the status queries: an SNMP version 1 GetRequest for the device's status object over
// UDP port 161, IPv4 first, then IPv6. Only a well-formed answer from the queried address to this very
// request counts as the device's answer.
// Windows Sockets ahead of windows.h and of the C++ library.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <cstring>
#include "QoWide.h"
#include "StatusQueries.h"

namespace {

// 1.3.6.1.4.1.52817.1.1.3.16.2, BER-encoded.
const BYTE kStatusOid[13] = { 0x2B, 0x06, 0x01, 0x04, 0x01, 0x83, 0x9C, 0x51, 0x01, 0x01, 0x03, 0x10, 0x02 };
// Used when the registry value is absent or unusable; it has exactly the six characters that
// BuildSnmpStatusRequest copies.
const char kDefaultCommunity[] = "public";
// Each recvfrom waits at most this long, because SO_RCVTIMEO is in milliseconds, so one unanswered
// attempt spends about 3 × 5 = 15 ms receiving, plus any slow-network waits.
constexpr DWORD kReceiveTimeoutMs = 5;
constexpr int kAttempts = 3;
constexpr int kReceives = 3;
constexpr int kReplyCapacity = 256;

// A BER reader over one buffer: every element is bounds-checked against its parent.
class Ber {
public:
    // Reads the span [data, data + size); a reader built with (nullptr, 0) is only a placeholder
    // that Next overwrites.
    Ber(const BYTE* data, size_t size) : p_(data), end_(data + size) {}
    bool AtEnd() const { return p_ == end_; }
    // The next element, which must carry `tag`; its contents as a nested reader.
    bool Next(BYTE tag, Ber* contents)
    {
        // Needs at least a tag byte and a length byte; a different tag rejects the element without
        // moving the reader.
        if (end_ - p_ < 2 || p_[0] != tag)
            return false;
        size_t length = p_[1];
        const BYTE* body = p_ + 2;
        // Long-form length: the low seven bits count the length bytes that follow, and only one or
        // two are accepted. Example: 0x82 0x01 0x04 gives 260. The indefinite form (0x80 alone)
        // and lengths needing three or more bytes are rejected.
        if (length & 0x80) {
            size_t bytes = length & 0x7F;
            if (bytes == 0 || bytes > 2 || size_t(end_ - body) < bytes)
                return false;
            length = 0;
            for (size_t i = 0; i < bytes; i++)
                length = (length << 8) | *body++;
        }
        // The body must lie inside this reader, which is how a nested element can never run past
        // its parent.
        if (size_t(end_ - body) < length)
            return false;
        *contents = Ber(body, length);
        // The reader advances only on success; every failed Next returns before p_ moves.
        p_ = body + length;
        return true;
    }
    // An INTEGER that must equal `value` (small non-negative values only).
    bool Integer(long value)
    {
        Ber c(nullptr, 0);
        if (!Next(0x02, &c) || c.Size() == 0 || c.Size() > 4)
            return false;
        // Sign-extends from the first byte, then shifts in each byte. 0x00 0x80 gives 128 and 0xFF
        // gives -1, so a one-byte 0xFF never matches 255.
        long v = (c.p_[0] & 0x80) ? -1 : 0;
        for (const BYTE* b = c.p_; b < c.end_; b++)
            v = (v << 8) | *b;
        return v == value;
    }
    // Accepts any non-empty INTEGER without reading its value.
    bool AnyInteger()
    {
        Ber c(nullptr, 0);
        return Next(0x02, &c) && c.Size() >= 1;
    }
    size_t Size() const { return size_t(end_ - p_); }
    const BYTE* Data() const { return p_; }
    bool Equals(const void* bytes, size_t size) const { return Size() == size && memcmp(p_, bytes, size) == 0; }

private:
    const BYTE* p_;
    const BYTE* end_;
};

// Exactly six printable ASCII characters (0x20..0x7E), because BuildSnmpStatusRequest copies six
// community bytes into a request whose other bytes are constant. A seven-character text such as
// "private" therefore fails.
bool IsCommunityForm(const std::string& text)
{
    if (text.size() != 6)
        return false;
    for (char c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// A destination address and the byte length to pass with it: sizeof(sockaddr_in), or the
// resolver's length for IPv6.
struct Target {
    sockaddr_storage address{};
    int length = 0;
};

// A datagram counts only when it comes from the same family, port and address that the request
// went to. Families other than IPv4 and IPv6 are always rejected.
bool SameSender(const sockaddr_storage& from, const Target& target)
{
    if (from.ss_family != target.address.ss_family)
        return false;
    if (from.ss_family == AF_INET) {
        auto& a = reinterpret_cast<const sockaddr_in&>(from);
        auto& b = reinterpret_cast<const sockaddr_in&>(target.address);
        return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
    }
    if (from.ss_family == AF_INET6) {
        auto& a = reinterpret_cast<const sockaddr_in6&>(from);
        auto& b = reinterpret_cast<const sockaddr_in6&>(target.address);
        return a.sin6_port == b.sin6_port && memcmp(&a.sin6_addr, &b.sin6_addr, sizeof(a.sin6_addr)) == 0;
    }
    return false;
}

// Three attempts of one datagram (resent once when the send fails) and three receives of 5 ms each; a set
// stop event ends them.
bool Exchange(SOCKET s, const Target& target, const std::string& community, bool slowNetwork, StatusBlock* block,
              HANDLE stop)
{
    // Built once and sent unchanged on every attempt.
    BYTE request[SNMP_REQUEST_SIZE];
    BuildSnmpStatusRequest(community.c_str(), request);
    DWORD timeout = kReceiveTimeoutMs;
    // With the timeout set, recvfrom on a silent device returns an error after 5 ms instead of
    // blocking, so the loops below keep moving.
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    const sockaddr* to = reinterpret_cast<const sockaddr*>(&target.address);
    for (int attempt = 0; attempt < kAttempts; attempt++) {
        // Checked before each send, so a stop event set between attempts ends the exchange with
        // false.
        if (!PauseUnlessStopped(stop, 0))
            return false;
        // A failed send is retried once; the second result is not looked at, and the receives
        // follow either way.
        if (sendto(s, reinterpret_cast<const char*>(request), sizeof(request), 0, to, target.length) == SOCKET_ERROR)
            sendto(s, reinterpret_cast<const char*>(request), sizeof(request), 0, to, target.length);
        if (slowNetwork && !PauseUnlessStopped(stop, 100))
            return false;
        // Up to three receives per attempt. A reply from another sender, or one that does not
        // parse, just uses up one receive; without a stop the worst case is 3 attempts × 3
        // receives.
        for (int receive = 0; receive < kReceives && PauseUnlessStopped(stop, 0); receive++) {
            // Zeroed for each receive. A datagram longer than 256 bytes makes recvfrom fail on
            // Windows, so got is not positive and the datagram is skipped.
            BYTE reply[kReplyCapacity] = {};
            sockaddr_storage from{};
            int fromLength = sizeof(from);
            int got = recvfrom(s, reinterpret_cast<char*>(reply), sizeof(reply), 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got > 0 && SameSender(from, target) &&
                ParseSnmpStatusReply(reply, size_t(got), community.c_str(), block))
                return true;
            if (slowNetwork && !PauseUnlessStopped(stop, 100))
                return false;
        }
    }
    return false;
}

// Writes one line to the debugger output.
void Trace(LPCWSTR text)
{
    OutputDebugStringW(text);
    OutputDebugStringW(L"\n");
}

// *tryV6 starts true, so every failure here leaves the IPv6 query to be tried, except an address
// that does not start with a letter and is not dotted IPv4.
bool QueryV4(const std::string& address, const std::string& community, bool slowNetwork, StatusBlock* block,
             bool* tryV6, HANDLE stop)
{
    *tryV6 = true;
    Target target;
    auto& in = reinterpret_cast<sockaddr_in&>(target.address);
    in.sin_family = AF_INET;
    in.sin_port = htons(161);
    target.length = sizeof(sockaddr_in);
    if (!address.empty() && ((address[0] >= 'a' && address[0] <= 'z') || (address[0] >= 'A' && address[0] <= 'Z'))) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || !found)
            return false;  // a name without an IPv4 address may still have an IPv6 one
        in.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    } else if (inet_pton(AF_INET, address.c_str(), &in.sin_addr) != 1) {
        *tryV6 = false;  // not a dotted address: the query fails
        return false;
    }
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return false;
    // Binding to the zeroed address picks any local address and a free port before the first send.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    bool ok = bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 &&
              Exchange(s, target, community, slowNetwork, block, stop);
    closesocket(s);
    return ok;
}

// Resolves with service "161", so the address already carries the port; only the first result is
// tried.
bool QueryV6(const std::string& address, const std::string& community, bool slowNetwork, StatusBlock* block,
             HANDLE stop)
{
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), "161", &hints, &found) != 0 || !found)
        return false;
    Target target;
    // The resolver's address must fit in sockaddr_storage before it is copied into the target.
    if (found->ai_addrlen > sizeof(target.address)) {
        freeaddrinfo(found);
        return false;
    }
    memcpy(&target.address, found->ai_addr, found->ai_addrlen);
    target.length = int(found->ai_addrlen);
    // The socket takes the first result's family, type and protocol, read before the list is
    // freed. It is not bound here, so the first sendto binds it.
    SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    freeaddrinfo(found);
    if (s == INVALID_SOCKET)
        return false;
    bool ok = Exchange(s, target, community, slowNetwork, block, stop);
    closesocket(s);
    return ok;
}

}  // namespace

// Reads StatusCommunity from a fixed HKLM key. A missing value gives the default silently, while a
// read error, a character above 0x7E or a text that is not six printable characters gives the
// default with a trace. Example: "priv01" is used as is.
std::string SnmpCommunity()
{
    WCHAR value[64] = {};
    // One WCHAR is left out of the size passed in, so the zero-filled last element always ends the
    // text, even when the value fills the buffer.
    DWORD size = sizeof(value) - sizeof(WCHAR);
    LSTATUS rc = RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Quorel CedarFX Series PCL6", L"StatusCommunity",
                              RRF_RT_REG_SZ, nullptr, value, &size);
    if (rc == ERROR_FILE_NOT_FOUND)
        return kDefaultCommunity;
    std::string text;
    bool ascii = rc == ERROR_SUCCESS;
    // Stops at the terminator; characters below 0x20 pass here and are rejected by
    // IsCommunityForm.
    for (int i = 0; ascii && value[i]; i++) {
        if (value[i] > 0x7E)
            ascii = false;
        else
            text += char(value[i]);
    }
    if (!ascii || !IsCommunityForm(text)) {
        // The value itself is never traced.
        Trace(L"StatusCommunity is not six printable ASCII characters; the default community is used");
        return kDefaultCommunity;
    }
    return text;
}

// Writes the constant head, six community bytes, the constant PDU bytes, the status OID and a
// two-byte NULL value: 7 + 6 + 17 + 13 + 2 = 45 bytes. Exactly six community bytes are copied,
// with no terminator.
void BuildSnmpStatusRequest(const char community[6], BYTE request[SNMP_REQUEST_SIZE])
{
    static const BYTE kHead[] = { 0x30, 0x2B, 0x02, 0x01, 0x00, 0x04, 0x06 };
    static const BYTE kPdu[] = { 0xA0, 0x1E, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
                                 0x30, 0x13, 0x30, 0x11, 0x06, 0x0D };
    BYTE* p = request;
    memcpy(p, kHead, sizeof(kHead));
    p += sizeof(kHead);
    memcpy(p, community, 6);
    p += 6;
    memcpy(p, kPdu, sizeof(kPdu));
    p += sizeof(kPdu);
    memcpy(p, kStatusOid, sizeof(kStatusOid));
    p += sizeof(kStatusOid);
    p[0] = 0x05;  // NULL
    p[1] = 0x00;
}

// Walks the reply one element at a time and returns FALSE at the first mismatch. It expects one
// SEQUENCE filling the whole datagram, version 0, the exact community, and a GetResponse that ends
// the message. Inside that it needs request-id 0, error-status 0, any error-index, and exactly one
// binding. That binding must hold the status OID and an OCTET STRING of at least 60 bytes.
BOOL ParseSnmpStatusReply(const BYTE* reply, size_t size, const char community[6], StatusBlock* block)
{
    Ber whole(reply, size), message(nullptr, 0), text(nullptr, 0), pdu(nullptr, 0), bindings(nullptr, 0),
        binding(nullptr, 0), oid(nullptr, 0), value(nullptr, 0);
    if (!whole.Next(0x30, &message) || !whole.AtEnd())
        return FALSE;
    if (!message.Integer(0) || !message.Next(0x04, &text) || !text.Equals(community, 6))
        return FALSE;
    if (!message.Next(0xA2, &pdu) || !message.AtEnd())  // GetResponse
        return FALSE;
    if (!pdu.Integer(0) || !pdu.Integer(0) || !pdu.AnyInteger())  // request-id, error-status, error-index
        return FALSE;
    if (!pdu.Next(0x30, &bindings) || !pdu.AtEnd() || !bindings.Next(0x30, &binding) || !bindings.AtEnd())
        return FALSE;
    if (!binding.Next(0x06, &oid) || !oid.Equals(kStatusOid, sizeof(kStatusOid)))
        return FALSE;
    if (!binding.Next(0x04, &value) || !binding.AtEnd() || value.Size() < STATUS_BLOCK_SIZE)
        return FALSE;
    // The block is the last 60 bytes of the value; a 70-byte string gives bytes 10..69.
    return StatusBlockFromBytes(value.Data() + value.Size() - STATUS_BLOCK_SIZE, STATUS_BLOCK_SIZE, block);
}

// Cuts the port text to 63 characters and narrows it with the ANSI code page before querying.
// Winsock is started and cleaned up around each call. *notify and the StatusFile are written only
// when the device answered.
BOOL QuerySnmpStatus(PrinterStatusRecord& record, StatusFile& file, bool slowNetwork, int* notify, HANDLE stop)
{
    std::string address = qo::Narrow(qo::U16(record.port).substr(0, 63), CP_ACP);
    std::string community = SnmpCommunity();
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return FALSE;
    StatusBlock block;
    bool answered = false;
    in6_addr literal6;
    // An IPv6 literal (fe80::1 starts with a letter, too) goes to IPv6 at once.
    if (inet_pton(AF_INET6, address.c_str(), &literal6) == 1) {
        // A literal such as ::1 would otherwise fail QueryV4's dotted parse, which rules out the
        // IPv6 try.
        answered = QueryV6(address, community, slowNetwork, &block, stop);
    } else {
        bool tryV6 = false;
        answered = QueryV4(address, community, slowNetwork, &block, &tryV6, stop);
        if (!answered && tryV6)
            answered = QueryV6(address, community, slowNetwork, &block, stop);
    }
    WSACleanup();
    if (!answered)
        return FALSE;
    *notify = DecodeStatusBlock(block, record, file);
    return TRUE;
}
