#!/usr/bin/env python3
"""Device simulator of the Quorel CedarFX series: the peer of the fax components on TCP port 9100 and
behind the USB stand-in (platform/devices).

It keeps a fax phone book and answers the phone-book read and write requests as the device does, stores
every fax job stream it receives (and any other print stream) as files, records every byte it receives, and
can be told to misbehave. It stops on SIGTERM or SIGINT, and with --exit-with-parent also once the process
that started it has ended (a test killed before it could stop its simulator leaves no simulator behind to
hold the address for the next run).

    devicesim.py --address 127.0.0.5 --record DIR [--port 9100] [--usb-port 9101] [--phonebook BOOK.json]
                 [--encoding cp1252] [--silent] [--delay MS] [--bad-magic] [--stray-byte] [--huge-length]
                 [--close-mid-reply] [--chunk N] [--status S] [--notify17] [--stall-writes MS] [--ready-file PATH]
                 [--usb-ids VID:PID] [--state NAME | --status-block HEX] [--status-fail N] [--status-delay MS]
                 [--device-version A.B.C.D] [--acl-state FILE] [--acl-silent] [--acl-wrong-reply] [--acl-long-reply N]
                 [--exit-with-parent]

Files in DIR (written whole, under a temporary name first). A simulator started again on a folder that
already holds results numbers on from the highest NNN there and keeps the phone book it finds there (unless
--phonebook names one):
    tcp-NNN.bin          every byte received on TCP connection NNN (appended while it lasts)
    usb-out.bin          every byte written to the USB bulk-out pipe
    fax-NNN.bin          one fax job stream as received ("@FAX", settings message, image message)
    fax-NNN.tif          its image payload;  fax-NNN-settings.bin  its settings payload
    print-NNN.prn        a TCP stream that does not start with "@FAX", as received
    phonebook.json       the phone book (at start and after every successful write)
    events.log           one line per request handled
    acl-state.json       the device settings the ACL peer keeps (at start and after every change)
    acl.log              one line per ACL request: command, header value, body

BOOK.json: {"entries": [{"number": 1, "name": "...", "fax": "..."}],
            "groups": [{"number": 1, "name": "...", "members": [1, 2]}]}
Texts are stored on the wire in --encoding; group numbers are 1 to 10 (201 to 210 on the wire).

The USB stand-in wire (one TCP connection per open device handle, see platform/devices/include/QoDeviceWire.h):
request "QUSB" op code inLen outCap (+ in bytes), reply "QUSB" error outLen (+ out bytes);
op 1 write, 2 read (code = ms the device may wait for data), 3 ioctl (code = control code).
IOCTL_HANDLERS maps each I/O control code the stand-in answers to function(sim, in_bytes, out_cap), which
returns (win32_error, out_bytes).
"""
import argparse
import json
import os
import signal
import socket
import socketserver
import struct
import sys
import threading
import time

MAGIC = b"1PFM"
FAX_MARK = b"@FAX"
HEAD = struct.Struct("<8I")
MAGIC_VALUE = 0x4D465031
CMD_FAX, CMD_READ, CMD_WRITE, CMD_NOTIFY = 2, 15, 16, 17
MAX_PAYLOAD = 64 << 20
USB_MAGIC = 0x42535551
USB_REQ = struct.Struct("<5I")
USB_REPLY = struct.Struct("<3I")
ERROR_INVALID_FUNCTION = 1
ERROR_INVALID_PARAMETER = 87

IOCTL_HANDLERS = {}


def usb_device_descriptor(sim, data, out_cap):
    """The USB scan driver's get-device-descriptor (0x80002018): vendor, product, release, language."""
    vid, pid = (int(x, 16) for x in sim.args.usb_ids.split(":"))
    return 0, struct.pack("<4H", vid, pid, 0x0100, 0x0409)


IOCTL_HANDLERS[0x80002018] = usb_device_descriptor


# ---- Status block of the status monitor's USB queries (IOCTL_USBPRINT_VENDOR_GET_COMMAND, 0x22003C).
# Input: request byte, 16-bit value. Request 0 answers the status block: --status-block HEX, or the hex text
# of the file status-block.hex in the record folder when it exists (tests change it between queries).
# Request 1 answers the device information: the four version bytes of --device-version, then zeros.
# --status-fail N makes the first N vendor requests fail; --status-delay MS answers status requests that late.
# Every request is logged to usb-ioctl.log as "<ms since start> <code hex> <input hex> <output capacity>" when
# it arrives.
USB_VENDOR_GET_COMMAND = 0x22003C
ERROR_GEN_FAILURE = 31
SIM_START = time.monotonic()


def state_block(state, toner=100, toner_low=0, error_flags=0xFFFFFFFF, codes=bytes(8)):
    """A status block: device state, toner remaining and low level, active-low error flags, group codes."""
    return bytes([state, 0, toner, toner_low]) + bytes(32) + struct.pack("<I", error_flags) + codes + bytes(12)


# The device states (bits 0..6 of byte 0): 0 asleep, 1 ready, 2 cancelling a job, 3 warming up, 4 printing,
# 5 an error (the error flags tell which), 6 processing, 7 standby. The device takes settings in states 1, 2
# and 3 only; the status monitor shows state 1 as "Ready".
# --state NAME: the status blocks a user most often wants to see (None: the device does not answer).
STATES = {
    "ready": state_block(1),
    "printing": state_block(4),
    "toner-low": state_block(1, toner=8, toner_low=1),
    "paper-out": state_block(5, error_flags=0xFFFFFFFF & ~(1 << 2), codes=bytes([0, 0, 8, 0, 0, 0, 0, 0])),
    "paper-jam": state_block(5, error_flags=0xFFFFFFFF & ~(1 << 2), codes=bytes([0, 0, 4, 0, 0, 0, 0, 0])),
    "cover-open": state_block(5, error_flags=0xFFFFFFFF & ~(1 << 1), codes=bytes([0, 1, 0, 0, 0, 0, 0, 0])),
    "offline": None,
}
READY_BLOCK = STATES["ready"]


def status_block(sim):
    try:
        with open(sim.path("status-block.hex")) as f:
            return bytes.fromhex(f.read().strip())
    except FileNotFoundError:
        pass
    if sim.args.status_block is not None:
        return bytes.fromhex(sim.args.status_block)
    if sim.args.state is not None:
        return STATES[sim.args.state]
    return READY_BLOCK


def usb_vendor_get_command(sim, data, out_cap):
    with sim.usb_cond:
        sim.vendor_requests = getattr(sim, "vendor_requests", 0) + 1
        number = sim.vendor_requests
    sim.append("usb-ioctl.log", ("%d %08x %s %d\n" % (int((time.monotonic() - SIM_START) * 1000),
                                                      USB_VENDOR_GET_COMMAND, data.hex(), out_cap)).encode())
    if number <= sim.args.status_fail:
        return ERROR_GEN_FAILURE, b""
    if len(data) != 3:
        return ERROR_INVALID_PARAMETER, b""
    if data[0] == 0:
        if sim.args.status_delay:
            time.sleep(sim.args.status_delay / 1000.0)
        block = status_block(sim)
        if block is None:
            return ERROR_GEN_FAILURE, b""
        return 0, block
    if data[0] == 1:
        version = bytes(int(x) for x in sim.args.device_version.split("."))
        return 0, version + bytes(max(0, min(out_cap, 172) - len(version)))
    return ERROR_INVALID_PARAMETER, b""


IOCTL_HANDLERS[USB_VENDOR_GET_COMMAND] = usb_vendor_get_command
# ---- end of the status block.

# ---- Device settings peer (ACL requests wrapped in PJL on the USB bulk-out pipe, ahead of the phone-book
# framer). A request is four writes: ESC "%-12345X@PJL ENTER LANGUAGE=ACL\r\n", a 16-byte header
# (00 AC FF <command> <big-endian body length or value> 00 00 + 8 zeros), the body, ESC "%-12345X".
# The reply is a header 00 AC FF <command> 00 01 <big-endian body length or value> + 8 zeros, then the body.
# Commands: 0x21 query by SSI request (body "key=<!--#ssi ... OID -->\r" items: reply "key=value\r" items;
# a bare SSI request: reply the value's text), 0x20 set "OID=value", 0x82 / 0x86 set the sleep time / quiet
# printing to the header value, 0x83 read the sleep time into the reply header. The settings live in
# --acl-state (JSON, default DIR/acl-state.json; a value may be "" for a device that leaves it empty).
# The device keeps its sleep time ("Sleeptime") in seconds, as the SSI query gives it; 0x82 and 0x83 carry it
# in minutes.
# Switches: --acl-silent never replies, --acl-wrong-reply answers with another command byte and 00 00 at
# offset 4, --acl-long-reply N pads every reply body to N bytes.
PJL_EXIT = b"\x1b%-12345X"
PJL_ENTER_ACL = PJL_EXIT + b"@PJL ENTER LANGUAGE=ACL\r\n"
ACL_OIDS = {"OID_PLATFORM_SLEEP_TIME": "Sleeptime", "OID_PLATFORM_QUIET": "Silent",
            "OID_PLATFORM_AUTO_SHUTDOWN_ENABLED": "EnableShut", "OID_PLATFORM_AUTO_SHUTDOWN_TIME": "Shuttime",
            "OID_PLATFORM_AUTO_SHUTDOWN_CONDITION": "Shutcondition"}
ACL_DEFAULTS = {"Sleeptime": 60, "Silent": 0, "EnableShut": 1, "Shuttime": 4, "Shutcondition": 0}
ACL_VALUE_COMMANDS = (0x82, 0x83, 0x86)


class AclPeer:
    """Assembles the ACL requests of one USB connection and answers them through the bulk-in pipe."""

    def __init__(self):
        self.buf = bytearray()

    def wants(self, data):
        return bool(self.buf) or data[:len(PJL_EXIT)] == PJL_EXIT[:len(data)]

    def feed(self, sim, data):
        self.buf += data
        while len(self.buf) >= 50:
            if self.buf[:34] != PJL_ENTER_ACL:
                sim.event("acl: request without the PJL header dropped")
                self.buf.clear()
                return
            command = self.buf[37]
            field = struct.unpack(">H", bytes(self.buf[38:40]))[0]
            body_len = 0 if command in ACL_VALUE_COMMANDS else field
            total = 50 + body_len + len(PJL_EXIT)
            if len(self.buf) < total:
                return
            body = bytes(self.buf[50:50 + body_len])
            ok = self.buf[50 + body_len:total] == PJL_EXIT
            del self.buf[:total]
            if not ok:
                sim.event("acl: request without the closing PJL exit dropped")
                continue
            self.answer(sim, command, field, body)

    @staticmethod
    def state_path(sim):
        return sim.args.acl_state or sim.path("acl-state.json")

    def load(self, sim):
        try:
            with open(self.state_path(sim), encoding="utf-8") as f:
                state = json.load(f)
        except FileNotFoundError:
            state = {}
        return dict(ACL_DEFAULTS, **state)

    def save(self, sim, state):
        path = self.state_path(sim)
        tmp = path + ".part"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(state, f, indent=1)
        os.replace(tmp, path)

    def answer(self, sim, command, field, body):
        sim.append("acl.log", ("%02x %d %s\n" % (command, field, json.dumps(body.decode("latin-1")))).encode())
        with sim.lock:
            state = self.load(sim)
        status, value, reply = 1, 0, b""
        text = body.decode("latin-1")
        if command == 0x21:
            def lookup(request):
                for oid, name in ACL_OIDS.items():
                    if oid in request:
                        return str(state.get(name, ""))
                return ""
            if "=" in text:
                items = [item.split("=", 1) for item in text.split("\r") if "=" in item]
                reply = "".join("%s=%s\r" % (key, lookup(request)) for key, request in items).encode("latin-1")
            else:
                reply = lookup(text).encode("latin-1")
        elif command == 0x20 and "=" in text:
            oid, raw = text.split("=", 1)
            if oid in ACL_OIDS:
                state[ACL_OIDS[oid]] = int(raw) if raw.lstrip("-").isdigit() else raw
            else:
                status = 0
        elif command in (0x82, 0x86):
            state["Sleeptime" if command == 0x82 else "Silent"] = field * 60 if command == 0x82 else field
            value = field
        elif command == 0x83:
            value = int(state.get("Sleeptime") or 0) // 60 & 0xFFFF
        else:
            status = 0
        with sim.lock:
            self.save(sim, state)
        if sim.args.acl_silent:
            return
        if sim.args.acl_long_reply and command not in ACL_VALUE_COMMANDS:
            reply = reply.ljust(sim.args.acl_long_reply, b"x")
        if command not in ACL_VALUE_COMMANDS:
            value = len(reply)
        answered = command
        if sim.args.acl_wrong_reply:
            answered, status = (command + 1) & 0xFF, 0
        head = bytes([0x00, 0xAC, 0xFF, answered]) + struct.pack(">HH", status, value) + bytes(8)
        with sim.usb_cond:
            sim.usb_in += head + reply
            sim.usb_cond.notify_all()
# ---- end of the device settings peer.


def head(command, subtype, length, status=0, magic=MAGIC_VALUE):
    return HEAD.pack(magic, command, subtype, 0, status, length, 0, 0)


def cut_text(raw):
    return raw.split(b"\0", 1)[0]


class PhoneBook:
    def __init__(self, encoding):
        self.encoding = encoding
        self.entries = []  # (number, name bytes, fax bytes)
        self.groups = []   # (number 1..10, name bytes, [members])

    def load(self, path):
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        self.entries = [(e["number"], e.get("name", "").encode(self.encoding), e.get("fax", "").encode(self.encoding))
                        for e in data.get("entries", [])]
        self.groups = [(g["number"], g.get("name", "").encode(self.encoding), list(g.get("members", [])))
                       for g in data.get("groups", [])]

    def sample(self):
        enc = self.encoding
        self.entries = [(1, "Head office".encode(enc), b"0215550101"), (2, "Sales".encode(enc), b"0215550102"),
                        (3, "Support".encode(enc), b"0215550103")]
        self.groups = [(1, "Branches".encode(enc), [1, 3])]

    def to_json(self):
        return {"entries": [{"number": n, "name": a.decode(self.encoding, "replace"), "fax": f.decode(self.encoding, "replace")}
                            for n, a, f in self.entries],
                "groups": [{"number": n, "name": a.decode(self.encoding, "replace"), "members": m}
                           for n, a, m in self.groups]}

    def speed_dial_payload(self):
        out = bytearray([1, len(self.entries) & 0xFF])
        for n, name, fax in self.entries:
            out += bytes([n & 0xFF]) + name[:32].ljust(32, b"\0") + fax[:32].ljust(32, b"\0")
        return bytes(out)

    def group_payload(self):
        out = bytearray([2, len(self.groups) & 0xFF])
        for n, name, members in self.groups:
            members = members[:99]
            out += bytes([(n + 200) & 0xFF]) + name[:32].ljust(32, b"\0") + bytes([len(members)])
            out += bytes(members).ljust(99, b"\0")
        return bytes(out)

    @staticmethod
    def parse_speed_dials(payload):
        if len(payload) < 2 or payload[0] != 1:
            raise ValueError("speed-dial payload does not start with sub-type 1")
        count, entries = payload[1], []
        if len(payload) != 2 + 65 * count:
            raise ValueError("speed-dial payload of %d bytes for %d records" % (len(payload), count))
        for i in range(count):
            rec = payload[2 + 65 * i: 2 + 65 * (i + 1)]
            entries.append((rec[0], cut_text(rec[1:33]), cut_text(rec[33:65])))
        return entries

    @staticmethod
    def parse_groups(payload):
        if len(payload) < 2 or payload[0] != 2:
            raise ValueError("group payload does not start with sub-type 2")
        count, groups = payload[1], []
        if len(payload) != 2 + 133 * count:
            raise ValueError("group payload of %d bytes for %d records" % (len(payload), count))
        for i in range(count):
            rec = payload[2 + 133 * i: 2 + 133 * (i + 1)]
            m = min(rec[33], 99)
            groups.append(((rec[0] - 200) & 0xFF, cut_text(rec[1:33]), list(rec[34:34 + m])))
        return groups


class Framer:
    """Cuts a request stream into messages: an optional "@FAX" before a message, then msgHead + payload."""

    def __init__(self):
        self.buf = bytearray()
        self.broken = False

    def feed(self, data):
        self.buf += data
        messages = []
        while not self.broken:
            if self.buf[:4] == FAX_MARK:
                del self.buf[:4]
            if len(self.buf) < 32:
                break
            fields = HEAD.unpack_from(self.buf)
            if fields[0] != MAGIC_VALUE or fields[5] > MAX_PAYLOAD:
                self.broken = True
                break
            total = 32 + fields[5]
            if len(self.buf) < total:
                break
            messages.append((fields, bytes(self.buf[32:total])))
            del self.buf[:total]
        return messages


class Simulator:
    def __init__(self, args):
        self.args = args
        self.record = args.record
        self.book = PhoneBook(args.encoding)
        kept = self.path("phonebook.json")
        if args.phonebook:
            self.book.load(args.phonebook)
        elif os.path.exists(kept):
            try:
                self.book.load(kept)
            except (ValueError, KeyError, TypeError, AttributeError) as e:
                raise SystemExit("devicesim: %s holds no phone book (%s); it is left as it is: move it away or name "
                                 "a phone book with --phonebook" % (kept, e))
        else:
            self.book.sample()
        self.lock = threading.Lock()
        self.counters = self.numbers_in_use()
        self.pending_write = {}
        self.usb_in = bytearray()
        self.usb_cond = threading.Condition()
        self.usb_framer = Framer()
        self.usb_job = []
        self.save_book()
        acl = AclPeer()
        acl.save(self, acl.load(self))

    # --- files -------------------------------------------------------------------------------------
    def numbers_in_use(self):
        """The highest NNN of each kind of numbered file already in the folder ("fax-007.tif": fax 7)."""
        counters = {}
        for name in os.listdir(self.record):
            kind, dash, rest = name.partition("-")
            digits = rest[:3]
            if dash and kind in ("tcp", "fax", "print") and len(digits) == 3 and digits.isdigit() and \
                    rest[3:4] in (".", "-"):
                counters[kind] = max(counters.get(kind, 0), int(digits))
        return counters

    def next_number(self, kind):
        with self.lock:
            self.counters[kind] = self.counters.get(kind, 0) + 1
            return self.counters[kind]

    def path(self, name):
        return os.path.join(self.record, name)

    def store(self, name, data):
        tmp = self.path(name + ".part")
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, self.path(name))

    def append(self, name, data):
        with self.lock, open(self.path(name), "ab") as f:
            f.write(data)

    def event(self, text):
        self.append("events.log", (text + "\n").encode("utf-8"))

    def save_book(self):
        self.store("phonebook.json", json.dumps(self.book.to_json(), ensure_ascii=False, indent=1).encode("utf-8"))

    # --- requests ------------------------------------------------------------------------------------
    def handle(self, fields, payload, job, key):
        """Handles one request message; returns the reply messages (bytes each)."""
        command, subtype = fields[1], fields[2]
        status = self.args.status
        if command == CMD_FAX:
            job.append((fields, payload))
            if subtype == 2:
                self.store_fax(job)
                job.clear()
            return []
        if command == CMD_READ:
            self.event("phone-book read request")
            replies = []
            if self.args.notify17:
                replies.append(head(CMD_NOTIFY, 0, 0))
            sd = self.book.speed_dial_payload()
            gr = self.book.group_payload()
            replies.append(head(CMD_READ, 1, len(sd), status) + sd)
            replies.append(head(CMD_READ, 2, len(gr), status) + gr)
            return replies
        if command == CMD_WRITE:
            try:
                if subtype == 1:
                    self.pending_write[key] = PhoneBook.parse_speed_dials(payload)
                    return []
                groups = PhoneBook.parse_groups(payload)
            except ValueError as e:
                self.event("phone-book write refused: %s" % e)
                return [head(CMD_WRITE, 1, 0, 4)]
            entries = self.pending_write.pop(key, None)
            if entries is None:
                self.event("phone-book write refused: groups without speed dials")
                return [head(CMD_WRITE, 1, 0, 4)]
            if status == 0:
                self.book.entries, self.book.groups = entries, groups
                self.save_book()
            self.event("phone-book write: %d entries, %d groups, status %d" % (len(entries), len(groups), status))
            return [head(CMD_WRITE, 1, 0, status)]
        self.event("unknown command %d" % command)
        return [head(command, subtype, 0, 3)]

    def store_fax(self, job):
        n = self.next_number("fax")
        stream = bytearray(FAX_MARK)
        settings = b""
        image = b""
        for fields, payload in job:
            stream += HEAD.pack(*fields) + payload
            if fields[2] == 1:
                settings = payload
            elif fields[2] == 2:
                image = payload
        self.store("fax-%03d-settings.bin" % n, settings)
        self.store("fax-%03d.tif" % n, image)
        self.store("fax-%03d.bin" % n, bytes(stream))
        self.event("fax job %d stored: %d image bytes" % (n, len(image)))

    def shape(self, replies):
        """Applies the misbehaviour switches to the reply bytes; returns (bytes, cut short)."""
        if self.args.bad_magic:
            replies = [b"XXXX" + r[4:] for r in replies]
        if self.args.huge_length:
            replies = [r[:20] + struct.pack("<I", 0xFFFFFFF0) + r[24:] for r in replies]
        data = b"".join(replies)
        if self.args.stray_byte and data:
            data = b"\0" + data
        if self.args.close_mid_reply and data:
            return data[:max(1, len(data) // 2)], True
        return data, False


class TcpHandler(socketserver.BaseRequestHandler):
    def handle(self):
        sim = self.server.sim
        n = sim.next_number("tcp")
        rec = "tcp-%03d.bin" % n
        framer = Framer()
        job = []
        held = b""
        raw_print = None  # decided by the first four bytes: "@FAX" starts a device request or a fax job
        sock = self.request
        while True:
            try:
                data = sock.recv(65536)
            except OSError:
                break
            if not data:
                break
            sim.append(rec, data)
            if raw_print is None:
                held += data
                if len(held) < 4:
                    continue
                raw_print = held[:4] != FAX_MARK
                data, held = held, b""
            if raw_print:
                continue
            for fields, payload in framer.feed(data):
                replies = sim.handle(fields, payload, job, ("tcp", n))
                if replies and not self.send_replies(sim, replies):
                    return
            if framer.broken:
                sim.event("tcp %d: bad message header, stream dropped" % n)
                raw_print = True
        if raw_print:
            with open(sim.path(rec), "rb") as f:
                sim.store("print-%03d.prn" % sim.next_number("print"), f.read())

    def send_replies(self, sim, replies):
        if sim.args.silent:
            return True
        if sim.args.delay:
            time.sleep(sim.args.delay / 1000.0)
        data, cut = sim.shape(replies)
        step = sim.args.chunk or len(data)
        try:
            for i in range(0, len(data), step):
                self.request.sendall(data[i:i + step])
                if sim.args.chunk:
                    time.sleep(0.005)
            if cut:
                self.request.shutdown(socket.SHUT_RDWR)
                return False
        except OSError:
            return False
        return True


class UsbHandler(socketserver.BaseRequestHandler):
    def recv_exact(self, n):
        out = bytearray()
        while len(out) < n:
            data = self.request.recv(n - len(out))
            if not data:
                raise EOFError
            out += data
        return bytes(out)

    def reply(self, error, data=b""):
        self.request.sendall(USB_REPLY.pack(USB_MAGIC, error, len(data)) + data)

    def handle(self):
        sim = self.server.sim
        self.acl = AclPeer()
        try:
            while True:
                magic, op, code, in_len, out_cap = USB_REQ.unpack(self.recv_exact(USB_REQ.size))
                if magic != USB_MAGIC or in_len > (16 << 20):
                    return
                data = self.recv_exact(in_len) if in_len else b""
                if op == 1:
                    if sim.args.stall_writes:
                        time.sleep(sim.args.stall_writes / 1000.0)
                    self.usb_write(sim, data)
                    self.reply(0)
                elif op == 2:
                    with sim.usb_cond:
                        if not sim.usb_in:
                            sim.usb_cond.wait(min(code, 5000) / 1000.0)
                        take = min(out_cap, len(sim.usb_in), sim.args.chunk or out_cap)
                        out = bytes(sim.usb_in[:take])
                        del sim.usb_in[:take]
                    self.reply(0, out)
                elif op == 3:
                    handler = IOCTL_HANDLERS.get(code)
                    if handler is None:
                        self.reply(ERROR_INVALID_FUNCTION)
                    else:
                        error, out = handler(sim, data, out_cap)
                        self.reply(error, out[:out_cap])
                else:
                    self.reply(ERROR_INVALID_PARAMETER)
        except (EOFError, OSError):
            return

    def usb_write(self, sim, data):
        sim.append("usb-out.bin", data)
        if self.acl.wants(data):
            self.acl.feed(sim, data)
            return
        for fields, payload in sim.usb_framer.feed(data):
            replies = sim.handle(fields, payload, sim.usb_job, ("usb",))
            if replies and not sim.args.silent:
                threading.Thread(target=self.queue_replies, args=(sim, replies), daemon=True).start()
        if sim.usb_framer.broken:
            sim.event("usb: bad message header, pipe reset")
            sim.usb_framer = Framer()

    @staticmethod
    def queue_replies(sim, replies):
        if sim.args.delay:
            time.sleep(sim.args.delay / 1000.0)
        data, cut = sim.shape(replies)
        with sim.usb_cond:
            sim.usb_in += data
            sim.usb_cond.notify_all()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0].replace("\n", " "))
    p.add_argument("--address", required=True, help="loopback address to listen on, e.g. 127.0.0.5")
    p.add_argument("--port", type=int, default=9100)
    p.add_argument("--usb-port", type=int, default=9101, help="port of the USB stand-in (0: none)")
    p.add_argument("--record", required=True, help="folder for received bytes, jobs and the phone book")
    p.add_argument("--phonebook", help="JSON phone book to start with (default: a small sample book)")
    p.add_argument("--encoding", default="cp1252", help="code page of the texts on the wire")
    p.add_argument("--silent", action="store_true", help="never answer phone-book requests")
    p.add_argument("--delay", type=int, default=0, help="answer phone-book requests after MS milliseconds")
    p.add_argument("--bad-magic", action="store_true", help="send replies with a wrong header magic")
    p.add_argument("--stray-byte", action="store_true", help="send one zero byte ahead of the replies")
    p.add_argument("--huge-length", action="store_true", help="send replies whose length field is 0xFFFFFFF0")
    p.add_argument("--close-mid-reply", action="store_true", help="send half a reply, then close")
    p.add_argument("--chunk", type=int, default=0, help="send replies in pieces of N bytes")
    p.add_argument("--status", type=int, default=0, help="status code of every reply")
    p.add_argument("--notify17", action="store_true", help="send a command-17 message before each answer")
    p.add_argument("--stall-writes", type=int, default=0, help="take MS milliseconds for each USB write")
    p.add_argument("--ready-file", help="created once the simulator listens")
    p.add_argument("--usb-ids", default="f0c3:ce0f", help="VID:PID (hex) of the USB device descriptor")
    # Status block of the status monitor's USB queries (see usb_vendor_get_command).
    state = p.add_mutually_exclusive_group()
    state.add_argument("--state", choices=sorted(STATES),
                       help="the device's state in the USB status reply ('offline': no reply; default: ready)")
    state.add_argument("--status-block", help="hex bytes of the USB status reply (default: a ready device)")
    p.add_argument("--status-fail", type=int, default=0, help="fail the first N USB vendor requests")
    p.add_argument("--status-delay", type=int, default=0, help="answer USB status requests after MS milliseconds")
    p.add_argument("--device-version", default="1.2.3.4", help="version bytes of the USB device information")
    # Device settings peer (see AclPeer).
    p.add_argument("--acl-state", help="JSON file of the device settings (default: DIR/acl-state.json)")
    p.add_argument("--acl-silent", action="store_true", help="never answer device settings requests")
    p.add_argument("--acl-wrong-reply", action="store_true", help="answer with another command byte")
    p.add_argument("--acl-long-reply", type=int, default=0, help="pad every reply body to N bytes")
    p.add_argument("--exit-with-parent", action="store_true", help="stop once the starting process has ended")
    args = p.parse_args()
    parent = os.getppid()
    if not args.address.startswith("127."):
        p.error("the simulator listens on loopback addresses only")
    os.makedirs(args.record, exist_ok=True)

    sim = Simulator(args)
    servers = []
    try:
        tcp = Server((args.address, args.port), TcpHandler)
        servers.append(tcp)
        if args.usb_port:
            servers.append(Server((args.address, args.usb_port), UsbHandler))
    except OSError as e:
        print("devicesim: cannot listen on %s: %s" % (args.address, e), file=sys.stderr)
        return 1
    for s in servers:
        s.sim = sim
        threading.Thread(target=s.serve_forever, daemon=True).start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    if args.ready_file:
        with open(args.ready_file, "w") as f:
            f.write("%d\n" % os.getpid())
    print("devicesim: listening on %s:%d (USB stand-in port %d)" % (args.address, args.port, args.usb_port), flush=True)
    while not stop.wait(0.2):
        if args.exit_with_parent and os.getppid() != parent:
            break
    for s in servers:
        s.shutdown()
        s.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
