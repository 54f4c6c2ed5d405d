#!/usr/bin/env python3
"""End to end through the print host: the print command prints to a fax test printer (the real fax graphics
driver, the package's spooler layer, a TCP/IP port) and the device simulator receives the job on a real
socket. The received bytes are read here with struct, independently of the simulator's own framing; the
fax image is checked with libtiff's tiffinfo, and what each page shows against poppler's rendering of the same
PDF (faxpages.py).

The test printer's user-interface library (jobfiles/) plays the address book: it writes the job's info and
cover files as told by the environment, hands the job id over with escape 103 and records what it sees.

Run by CTest under the wineserver fixture: QO_BINARY_DIR, QO_SOURCE_DIR and QO_STAGE_DIR name the build.
"""
import hashlib
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

import faxpages
from faxstream import MAGIC, read_stream, tiff_frames

BINARY = os.environ["QO_BINARY_DIR"]
SOURCE = os.environ["QO_SOURCE_DIR"]
STAGE = os.environ["QO_STAGE_DIR"]
PREFIX = os.environ.get("WINEPREFIX", os.path.join(BINARY, "wineprefix"))
DRIVERS = os.path.join(PREFIX, "drive_c", "windows", "system32", "spool", "drivers", "x64", "3")
PRINTER = "QoFax E2E Printer"
DRIVER = "QoFax E2E Driver"
PORT = "QOE2E_TCP"

# resolution option -> (index, width, rows of an A4 page, x dpi, y dpi)
RESOLUTIONS = {
    "200x100": (0, 1728, 1169, 204, 98),
    "200x200": (1, 1728, 2338, 204, 196),
    "200x400": (2, 1728, 4677, 204, 391),
    "300x300": (3, 2592, 3507, 300, 300),
}


def wine_env(extra=None):
    env = dict(os.environ)
    env.update({"WINEPREFIX": PREFIX, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="})
    env.update(extra or {})
    return env


def dos(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def find_folder(base, *names):
    """The folder base/names... as Wine keeps it: Windows names ignore case, and the first program that
    creates a folder decides its case on disk (the PCL6 library makes "Quorel", the fax programs "QUOREL")."""
    path = base
    for name in names:
        entries = os.listdir(path) if os.path.isdir(path) else []
        match = next((e for e in entries if e.lower() == name.lower()), name)
        path = os.path.join(path, match)
    return path


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_device(address, port, record, work):
    """The device simulator listening on address:port (TCP only), recording into record; waits until ready."""
    ready = os.path.join(work, "device-ready")
    device = subprocess.Popen(
        [sys.executable, os.path.join(SOURCE, "tools", "devicesim", "devicesim.py"), "--address", address,
         "--port", str(port), "--usb-port", "0", "--record", record, "--ready-file", ready,
         "--exit-with-parent"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(ready):
            return device
        time.sleep(0.1)
    device.terminate()
    raise RuntimeError("the device simulator did not start")


def write_noise_bmp(path):
    """An 8-bit gray BMP page of random noise at 300 dpi: eight of them make a fax image over 12 MiB."""
    width, height = 2464, 3507
    row = (width + 3) & ~3
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + 1024 + row * height, 0, 0, 14 + 40 + 1024))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, row * height, 11811, 11811, 256, 0))
        f.write(b"".join(bytes((i, i, i, 0)) for i in range(256)))
        f.write(os.urandom(row * height))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def write_huge_png(path, side=30000, height=None, private=0):
    """An 8-bit gray PNG of side x height (default side) pixels, white with a black band across its top tenth:
    under 1 MB, but for `private` chunks of a private kind (8 MB each) before its pixels."""
    height = height or side
    packer = zlib.compressobj(9)
    black, white = b"\0" + b"\0" * side, b"\0" + b"\xff" * side
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", side, height, 8, 0, 0, 0, 0)))
        blob = png_chunk(b"prIv", bytes(range(256)) * (8 << 12))
        for _ in range(private):
            f.write(blob)
        data = b"".join(packer.compress(black if y < height // 10 else white) for y in range(height))
        f.write(png_chunk(b"IDAT", data + packer.flush()) + png_chunk(b"IEND", b""))


# Adam7's passes: first column and row, column and row steps.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def write_png(path, depth, color, rows, palette=None, transparent=None, interlace=False):
    """A PNG of `rows` (lists of pixels, each a tuple of samples of `depth` bits; a palette index for colour type
    3) with the colour type's palette (RGB triples) and transparency chunk (palette alphas, or the one
    transparent gray or RGB sample tuple), interlaced by Adam7 or not."""
    def pack(pixels):
        samples = [sample for pixel in pixels for sample in pixel]
        if depth >= 8:
            return b"".join(sample.to_bytes(depth // 8, "big") for sample in samples)
        bits = "".join(format(sample, "0%db" % depth) for sample in samples)
        bits += "0" * (-len(bits) % 8)
        return int(bits, 2).to_bytes(len(bits) // 8, "big")
    raw = b""
    for x0, y0, dx, dy in ADAM7 if interlace else [(0, 0, 1, 1)]:
        rows_of_pass = [row[x0::dx] for row in rows[y0::dy]]
        if rows_of_pass and rows_of_pass[0]:  # a pass without pixels has no rows
            raw += b"".join(b"\0" + pack(row) for row in rows_of_pass)
    head = struct.pack(">IIBBBBB", len(rows[0]), len(rows), depth, color, 0, 0, 1 if interlace else 0)
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", head)
    if palette:
        out += png_chunk(b"PLTE", b"".join(bytes(entry) for entry in palette))
    if transparent is not None:
        out += png_chunk(b"tRNS", bytes(transparent) if color == 3 else
                         b"".join(struct.pack(">H", sample) for sample in transparent))
    with open(path, "wb") as f:
        f.write(out + png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def write_depth_png(path, depth, kind, interlace=False):
    """A picture of 48 x 64 pixels in blocks of 8 pixels, written as `kind` (gray, gray+alpha, palette, rgb,
    rgba, or palette+trns, rgb+trns: a transparency chunk) at `depth` bits: four shades from black to white in
    a pattern (black and white only at 1 bit), a band of red, blue, black and white across the middle where
    the kind has colours, and where it has transparency a bottom quarter left clear over black samples and
    (but for rgb+trns) the other bottom quarter half clear over black."""
    top = (1 << depth) - 1
    alpha_kinds = ("gray+alpha", "rgba", "palette+trns", "rgb+trns")
    colours = [(0, 0, 0), (255, 0, 0), (0, 0, 255), (255, 255, 255)]
    rows = []
    for y in range(64):
        row = []
        for x in range(48):
            shade = (x // 8 + 2 * (y // 8)) % 4
            if depth == 1:
                shade = 3 * (shade % 2)
            clear = kind in alpha_kinds and y >= 40 and x >= 24
            half = kind in alpha_kinds[:3] and y >= 40 and x < 24
            if kind.startswith("palette"):
                row.append((4 if clear else 5 if half else shade % (top + 1),))
                continue
            rgb = colours[shade] if 24 <= y < 32 and kind.startswith("rgb") else (shade * 85,) * 3
            if clear or half:
                rgb = (0, 0, 1) if kind == "rgb+trns" else (0, 0, 0)
            value = [round(c * top / 255) for c in rgb]
            pixel = value[:1] if kind.startswith("gray") else value
            if kind in ("gray+alpha", "rgba"):
                pixel.append(0 if clear else (top + 1) // 2 if half else top)
            row.append(tuple(pixel))
        rows.append(row)
    if kind.startswith("palette"):
        # Entries 4 (clear) and 5 (half clear) are black; a palette of 1 bit has two entries, of 2 bits four.
        palette = (colours + [(0, 0, 0), (0, 0, 0)])[:top + 1]
        trns = bytes([255, 255, 255, 255, 0, 128]) if kind == "palette+trns" else None
        write_png(path, depth, 3, rows, palette=palette, transparent=trns, interlace=interlace)
    else:
        color = {"gray": 0, "gray+alpha": 4, "rgb": 2, "rgba": 6, "rgb+trns": 2}[kind]
        trns = tuple(round(c * top / 255) for c in (0, 0, 1)) if kind == "rgb+trns" else None
        write_png(path, depth, color, rows, transparent=trns, interlace=interlace)


def write_bmp(path, width, height):
    """A 1-bit BMP of width x height pixels (the header's numbers as they are, negative ones too), all white."""
    row = (abs(width) + 31) // 32 * 4
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + 8 + row * abs(height), 0, 0, 14 + 40 + 8))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, row * abs(height), 0, 0, 2, 0))
        f.write(b"\0\0\0\0\xff\xff\xff\0" + b"\xff" * (row * abs(height)))


def write_encrypted_pdf(path, plain):
    """The PDF `plain` (bytes), locked with the user password "secret" by the standard security handler
    (revision 2, 40-bit RC4); its streams are left as they are, since a reader without the password stops at
    the password check."""
    def rc4(key, data):
        box, j, out = list(range(256)), 0, bytearray()
        for i in range(256):
            j = (j + box[i] + key[i % len(key)]) % 256
            box[i], box[j] = box[j], box[i]
        i = j = 0
        for byte in data:
            i = (i + 1) % 256
            j = (j + box[i]) % 256
            box[i], box[j] = box[j], box[i]
            out.append(byte ^ box[(box[i] + box[j]) % 256])
        return bytes(out)
    pad = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")
    owner = rc4(hashlib.md5((b"owner" + pad)[:32]).digest()[:5], (b"secret" + pad)[:32])
    file_id = hashlib.md5(plain).digest()
    key = hashlib.md5((b"secret" + pad)[:32] + owner + struct.pack("<i", -4) + file_id).digest()[:5]
    user = rc4(key, pad)
    xref = int(plain[plain.rindex(b"startxref") + 9:].split()[0])
    number = int(re.search(rb"/Size (\d+)", plain[plain.rindex(b"trailer"):]).group(1))
    encrypt = b"%d 0 obj\n<< /Filter /Standard /V 1 /R 2 /O <%s> /U <%s> /P -4 >>\nendobj\n" % (
        number, owner.hex().encode(), user.hex().encode())
    # An update of the document: the dictionary, a cross-reference section for it and a trailer naming it.
    out = plain + encrypt
    update = len(out)
    out += b"xref\n%d 1\n%010d 00000 n \n" % (number, len(plain))
    out += b"trailer\n<< /Size %d /Root 1 0 R /Prev %d /Encrypt %d 0 R /ID [<%s> <%s>] >>\n" % (
        number + 1, xref, number, file_id.hex().encode(), file_id.hex().encode())
    with open(path, "wb") as f:
        f.write(out + b"startxref\n%d\n%%%%EOF\n" % update)


def write_one_page_pdfs(path, contents):
    """A PDF of one page a content stream (bytes; a tuple (data, filter) for a stream with a filter), letter
    size, with a whole cross-reference table."""
    count = len(contents)
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
                   b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(count)), count)]
    for i, content in enumerate(contents):
        data, extra = content if isinstance(content, tuple) else (content, b"")
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R >>" % (4 + 2 * i))
        objects.append(b"<< /Length %d %s>>\nstream\n%s\nendstream" % (len(data), extra, data))
    out, offsets = bytearray(b"%PDF-1.4\n"), []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def reg_text(key_values):
    lines = ["Windows Registry Editor Version 5.00", ""]
    for key, values in key_values:
        lines.append("[%s]" % key)
        for name, value in values.items():
            if isinstance(value, int):
                lines.append('"%s"=dword:%08x' % (name, value))
            else:
                lines.append('"%s"="%s"' % (name, value.replace("\\", "\\\\")))
        lines.append("")
    return "\r\n".join(lines) + "\r\n"


def register_printer(work, printer, driver, port_name, port, address="127.0.0.1", ui="qoe2eui.dll"):
    """A printer of the fax graphics driver with the test user-interface library (jobfiles/), on a TCP/IP
    port to address:port (no port at all without port_name; no "PortNumber" when port is None, any other value
    as it is given); the library must lie in the driver folder."""
    base = r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Print"
    reg = os.path.join(work, "printer.reg")
    printer_values = {"Name": printer, "Port": port_name, "Printer Driver": driver, "Print Processor": "winprint",
                      "Datatype": "RAW", "Attributes": 0x40, "Priority": 1}
    keys = [
        (base + r"\Environments\Windows x64\Drivers\Version-3" + "\\" + driver,
         {"Driver": "qocedarfaxdr.dll", "Data File": "qocedarfaxdr.dll", "Configuration File": ui,
          "Version": 3}),
        (base + r"\Printers" + "\\" + printer, printer_values),
    ]
    if port_name:
        port_values = {"Monitor": "TCPMON.DLL", "IPAddress": address, "PortNumber": port, "Protocol": 1}
        if port is None:
            del port_values["PortNumber"]
        keys.append((r"HKEY_LOCAL_MACHINE\Software\Quorel\Spooler\Ports" + "\\" + port_name, port_values))
    else:
        del printer_values["Port"]
    with open(reg, "w", encoding="utf-16") as f:
        f.write(reg_text(keys))
    subprocess.run(["wine", "regedit", "/S", dos(reg)], env=wine_env(), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def check_frame(test, tiff, index, expected, what):
    """Frame `index` of the fax image shows the expected darkness in every cell of the grid."""
    seen = faxpages.frame_ink(tiff, index)
    difference, row, column = faxpages.worst_cell(seen, expected)
    test.assertLessEqual(
        difference, faxpages.INK_TOLERANCE,
        "%s differs by %.2f in the cell at row %d, column %d\nink seen (%%):\n%s\nexpected (%%):\n%s"
        % (what, difference, row, column, faxpages.describe(seen), faxpages.describe(expected)))


class BreakingDevice:
    """A device on a loopback port of its own that treats each connection with one of the ways a device can
    take a job or break off (BEHAVIOURS); receive_buffer, when given, bounds what its stack holds beyond what
    it read (SO_RCVBUF), as a printer's does: Linux grows a reading socket's buffer to megabytes, and a stack
    that took a whole job and its end before its program broke off has taken the job for all a raw port sees."""

    @staticmethod
    def reset(peer):
        peer.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        peer.close()

    @staticmethod
    def read(peer, limit):
        got = 0
        while got < limit:
            chunk = peer.recv(min(65536, limit - got))
            if not chunk:
                break
            got += len(chunk)
        return got

    @staticmethod
    def read_job(peer):
        """Reads one whole fax job stream by its headers, not waiting for the job's end."""
        data = b""

        def upto(n):
            nonlocal data
            while len(data) < n:
                chunk = peer.recv(n - len(data))
                if not chunk:
                    raise OSError("the job ended early")
                data += chunk
        upto(36)
        first = struct.unpack_from("<8I", data, 4)
        upto(68 + first[5])
        second = struct.unpack_from("<8I", data, 36 + first[5])
        upto(68 + first[5] + second[5])
        return data

    BEHAVIOURS = {
        "reads 4 bytes, resets": lambda d, p: (p.recv(4), d.reset(p)),
        "reads part, ends its side, closes 2 s later": lambda d, p: (
            d.read(p, d.part), p.shutdown(socket.SHUT_WR), d.stop.wait(2), p.close()),
        "reads part, ends its side, holds": lambda d, p: (
            d.read(p, d.part), p.shutdown(socket.SHUT_WR), d.stop.wait(120), p.close()),
        "never reads": lambda d, p: (d.stop.wait(120), p.close()),
        "reads a byte a second": lambda d, p: [(p.recv(1), d.stop.wait(1)) for _ in range(120) if not d.stop.is_set()],
        "closes at once": lambda d, p: p.close(),
        "reads part, closes": lambda d, p: (d.read(p, d.part), p.close()),
        "reads every byte, resets": lambda d, p: (d.taken.append(d.read_job(p)), d.reset(p)),
    }

    def __init__(self, behaviour, part=16384, receive_buffer=None):
        self.handle, self.part, self.stop, self.taken = self.BEHAVIOURS[behaviour], part, threading.Event(), []
        self.listener = socket.socket()
        if receive_buffer:
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                peer, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.run, args=(peer,), daemon=True).start()

    def run(self, peer):
        try:
            self.handle(self, peer)
        except OSError:
            pass
        finally:
            peer.close()

    def close(self):
        self.stop.set()
        self.listener.close()


class FaxEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="qofax-e2e-")
        cls.record = os.path.join(cls.work, "device")
        os.makedirs(cls.record)
        shutil.copy(os.path.join(BINARY, "tests", "e2e", "jobfiles", "qoe2eui.dll"), DRIVERS)
        cls.port = free_port()
        cls.device = start_device("127.0.0.1", cls.port, cls.record, cls.work)
        register_printer(cls.work, PRINTER, DRIVER, PORT, cls.port)
        cls.pdf = os.path.join(cls.work, "two-pages.pdf")
        subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "print", "sample-pdf.py"), cls.pdf], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.device.terminate()
        cls.device.wait(10)
        shutil.rmtree(cls.work, ignore_errors=True)

    def received(self):
        return {n for n in os.listdir(self.record) if n.startswith("tcp-")}

    def fax(self, *args, info="good", cover="none", numbers="0312345678,0398765432", document=None, debug="-all",
            printer=PRINTER):
        """Prints through the host; returns (exit code, stderr, new TCP streams, notes of the UI library)."""
        result = os.path.join(self.work, "notes.txt")
        if os.path.exists(result):
            os.remove(result)
        before = self.received()
        run = subprocess.run(
            ["wine", os.path.join(STAGE, "qoprint.exe"), "-p", printer, *args, dos(document or self.pdf)],
            env=wine_env({"QO_E2E_INFO": info, "QO_E2E_COVER": cover, "QO_E2E_NUMBERS": numbers,
                          "QO_E2E_RESULT": dos(result), "WINEDEBUG": debug}),
            capture_output=True, text=True, timeout=300)
        self.printed = run.stdout
        time.sleep(0.3)  # the simulator stores a stream once the connection has closed
        notes = open(result).read().splitlines() if os.path.exists(result) else []
        streams = [open(os.path.join(self.record, n), "rb").read() for n in sorted(self.received() - before)]
        return run.returncode, run.stderr, streams, notes

    def check_frames(self, image, resolution, frames):
        """The fax image holds `frames` frames of the resolution's size, as the device takes them; returns the
        path of the image, written for the outside tools."""
        index, width, rows, xdpi, ydpi = RESOLUTIONS[resolution]
        path = os.path.join(self.work, "image.tif")
        with open(path, "wb") as f:
            f.write(image)
        seen = tiff_frames(path)
        self.assertEqual(len(seen), frames)
        for frame in seen:
            self.assertEqual((frame["width"], frame["height"]), (width, rows))
            self.assertEqual((frame["xres"], frame["yres"]), (xdpi, ydpi))
            self.assertEqual(frame["compression"], "CCITT Group 4")
            self.assertEqual(frame["photometric"], "min-is-white")
        return path

    def check_image(self, image, resolution, pages, cover=False):
        """The fax image: a frame for the cover (when there is one) and each of the first `pages` pages of the
        sample PDF, each frame showing what it should (faxpages.check_frame)."""
        index, width, rows, xdpi, ydpi = RESOLUTIONS[resolution]
        path = self.check_frames(image, resolution, pages + cover)
        if cover:
            # The test library's cover page: black across the top fifth but a tenth of the width at each side.
            check_frame(self, path, 0, faxpages.rectangle_darkness(width, rows, (0.1, 0.1, 0.9, 0.2)), "cover page")
        for page in range(1, pages + 1):
            check_frame(self, path, page - 1 + cover,
                        faxpages.rendered_darkness(self.pdf, page, xdpi, ydpi, width, rows), "page %d" % page)

    def test_two_pages_with_cover_at_every_resolution(self):
        for resolution, (index, *_rest) in RESOLUTIONS.items():
            with self.subTest(resolution=resolution):
                code, err, streams, notes = self.fax("-r", resolution, cover="good")
                self.assertEqual(code, 0, err)
                self.assertEqual(len(streams), 1)
                job = read_stream(streams[0])
                self.assertEqual(job.settings_head, (MAGIC, 2, 1, 0, 0, 2 + 2 * 32, 0, 0))
                self.assertEqual(job.resolution, index)
                self.assertEqual(job.numbers, ["0312345678", "0398765432"])
                self.assertEqual(job.image_head, (MAGIC, 2, 2, 0, 0, len(job.image), 0, 0))
                self.check_image(job.image, resolution, 2, cover=True)
                self.assertIn("escape103 1", notes)
                self.assertIn("escape101 1 0", notes)

    def test_missing_cover_file_leaves_out_only_the_cover(self):
        code, err, streams, notes = self.fax("-r", "200x200", cover="missing")
        self.assertEqual(code, 0, err)
        self.assertEqual(len(streams), 1)
        self.check_image(read_stream(streams[0]).image, "200x200", 2)

    def test_bad_info_file_cancels_and_deletes_the_job_at_the_first_page(self):
        for info in ("missing", "empty", "magic", "many", "truncated", "zero"):
            with self.subTest(info=info):
                code, err, streams, notes = self.fax("-r", "200x200", info=info)
                self.assertEqual(code, 3, err)
                self.assertIn("cancelled", err)
                self.assertEqual(streams, [])
                # deleting (4) and deleted (256), as the spooler shows the job when the second page starts
                self.assertIn("page 2 job status 260", notes)
                job = next(n.split()[1] for n in notes if n.startswith("job "))
                work = find_folder(PREFIX, "drive_c", "users", os.environ.get("USER", "root"), "AppData",
                                   "Roaming", "QUOREL", "Fax")
                self.assertFalse(os.path.exists(os.path.join(work, job + "INFO")))

    def test_image_over_12_mib_is_not_sent_and_the_size_flag_is_set(self):
        noise = os.path.join(self.work, "noise.bmp")
        write_noise_bmp(noise)
        code, err, streams, notes = self.fax("-r", "300x300", "-n", "8", document=noise)
        self.assertEqual(code, 3, err)
        self.assertEqual(streams, [])
        self.assertIn("escape101 1 1", notes)
        # Nobody cancelled it: the user reads why it was not sent.
        self.assertRegex(err, r"qoprint: the document could not be sent: the fax is \d+\.\d MB, larger than the 12 MB "
                              r"the device takes: send fewer pages or use a lower resolution\n")
        self.assertNotIn("cancelled", err)

    def test_a_failed_send_says_why_in_words(self):
        """Nothing listening, devices that reset the connection (as they accept it, after the first bytes, after
        the whole job), a device whose listen queue is full, port numbers no TCP port has, a printer without a
        port: the console tells which and where in words, and the exit code stays 3. A port known to lead
        nowhere is refused before the job starts: the printer's user interface is never asked."""
        listeners = []

        def device(handle, backlog=4):
            """A device on a port of its own that treats each connection with handle; returns the port."""
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            listener.listen(backlog)
            listeners.append(listener)

            def serve():
                while True:
                    try:
                        peer, _ = listener.accept()
                    except OSError:
                        return
                    handle(peer)
            if handle:
                threading.Thread(target=serve, daemon=True).start()
            return listener.getsockname()[1]

        def reset(peer):
            peer.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            peer.close()

        taken = []

        def reset_after_the_job(peer):
            job = b""
            while chunk := peer.recv(65536):
                job += chunk
            taken.append(job)
            reset(peer)

        # A listen queue of one, filled: the device's system drops every further connection request.
        full = device(None, backlog=0)
        fillers = [socket.create_connection(("127.0.0.1", full))]
        for _ in range(2):
            filler = socket.socket()
            filler.setblocking(False)
            filler.connect_ex(("127.0.0.1", full))
            fillers.append(filler)
        off = free_port()
        at_accept = device(reset)
        after_bytes = device(lambda peer: (peer.recv(4), reset(peer)))
        after_job = device(reset_after_the_job)
        sending = "could not be sent: the device at 127.0.0.1:%d closed the connection while the job was being sent"
        cases = [
            ("QoFax E2E Off", "QOE2E_OFF", off, "could not be sent: the device at 127.0.0.1:%d refused the connection"
             % off),
            ("QoFax E2E Reset Bytes", "QOE2E_RESET_BYTES", after_bytes, sending % after_bytes),
            # Every byte taken, then a reset instead of an orderly close: the device may not have the job.
            ("QoFax E2E Reset End", "QOE2E_RESET_END", after_job, sending % after_job),
            ("QoFax E2E Full", "QOE2E_FULL", full,
             "could not be sent: the device at 127.0.0.1:%d did not answer for 30 seconds" % full),
            ("QoFax E2E Port Text", "QOE2E_PORT_TEXT", "abc", 'cannot be sent: the port "QOE2E_PORT_TEXT" has '
             'PortNumber "abc", which is text, not a TCP port number from 1 to 65535'),
            ("QoFax E2E Port Empty", "QOE2E_PORT_EMPTY", "",
             'cannot be sent: the port "QOE2E_PORT_EMPTY" has an empty PortNumber, not a TCP port number from 1 to 65535'),
            ("QoFax E2E Port Big", "QOE2E_PORT_BIG", 70000,
             'cannot be sent: the port "QOE2E_PORT_BIG" has PortNumber 70000, not a TCP port number from 1 to 65535'),
            ("QoFax E2E No Port", None, 0, "cannot be sent: the printer has no port set up"),
        ]
        try:
            for printer, port_name, port, words in cases:
                with self.subTest(printer=printer):
                    register_printer(self.work, printer, DRIVER, port_name, port)
                    started = time.monotonic()
                    code, err, streams, notes = self.fax("-r", "200x200", printer=printer)
                    self.assertEqual(code, 3, err)
                    self.assertIn("qoprint: the document %s\n" % words, err)
                    if words.startswith("cannot"):  # known before the job: no job, no user interface asked
                        self.assertEqual([n for n in notes if n.startswith("job ")], [])
                    if port_name == "QOE2E_FULL":  # the wait the message names, not the system's two minutes
                        self.assertLess(time.monotonic() - started, 60)
            self.assertTrue(taken)  # the device that reset at the end had read the whole job
            job = read_stream(taken[-1])
            self.assertEqual(job.image_head, (MAGIC, 2, 2, 0, 0, len(job.image), 0, 0))
            # A reset as the device accepts the connection comes while connecting or while sending, as the two
            # systems' timing falls: either is told in words, neither as a number.
            register_printer(self.work, "QoFax E2E Reset Accept", DRIVER, "QOE2E_RESET_ACCEPT", at_accept)
            code, err, streams, notes = self.fax("-r", "200x200", printer="QoFax E2E Reset Accept")
            self.assertEqual(code, 3, err)
            device_at = "qoprint: the document could not be sent: the device at 127.0.0.1:%d " % at_accept
            self.assertTrue(device_at + "reset the connection as it was being made\n" in err or
                            device_at + "closed the connection while the job was being sent\n" in err, err)
            # A port without a number is the raw port 9100 (nothing listens there at this address).
            register_printer(self.work, "QoFax E2E Default", DRIVER, "QOE2E_DEFAULT", None, address="127.0.0.71")
            code, err, streams, notes = self.fax("-r", "200x200", printer="QoFax E2E Default")
            self.assertEqual(code, 3, err)
            self.assertIn("the device at 127.0.0.71:9100 refused the connection\n", err)
        finally:
            for s in listeners + fillers:
                s.close()

    def print_breaking(self, printer, copies):
        """qoprint of the sample, `copies` times, to printer (a fax job without the address book's notes or
        the simulator): (exit code, error output, standard output, seconds)."""
        started = time.monotonic()
        run = subprocess.run(
            ["wine", os.path.join(STAGE, "qoprint.exe"), "-p", printer, "-r", "200x200", "-n", str(copies),
             dos(self.pdf)],
            env=wine_env({"QO_E2E_INFO": "good", "QO_E2E_COVER": "none", "QO_E2E_NUMBERS": "0312345678",
                          "QO_E2E_RESULT": dos(os.path.join(self.work, printer + ".txt"))}),
            capture_output=True, text=True, timeout=300)
        took = time.monotonic() - started
        print("%s, %d pages: exit %d after %.1f s: %s" % (printer, 2 * copies, run.returncode, took, run.stderr.strip()),
              file=sys.stderr)
        return run.returncode, run.stderr, run.stdout, took

    def test_a_fax_is_printed_only_when_the_device_took_it(self):
        """Every way a device can break off, through the print command: the two-page job and one of 20 pages
        (the two pages, ten copies), each ending the same way every run, exit code 3 and why in words, never
        "printed". A device that never reads the job, or takes nothing more of it, is left after 30 seconds
        without progress (those two run side by side). tests/platform/spooler/RawPortTest.cpp repeats each
        behaviour more often with shorter waits."""
        broke = "qoprint: the document could not be sent: the device at 127.0.0.1:%d closed the connection while " \
                "the job was being sent\n"
        stalled = r"qoprint: the document could not be sent: the device at 127\.0\.0\.1:%d did not take the " \
                  r"(job|rest of the job) for 30 seconds( \(it took [\d,]+ of its [\d,]+ bytes\))?\n"
        rows = [
            # (device, its part or receive buffer, copies, runs, expected error output, at least, at most seconds)
            ("reads 4 bytes, resets", {}, 1, 6, broke, 0, 30),
            ("reads 4 bytes, resets", {}, 10, 1, broke, 0, 30),
            ("reads part, ends its side, closes 2 s later", {"receive_buffer": 4096}, 1, 3, broke, 0, 30),
            ("reads part, ends its side, holds", {"receive_buffer": 4096}, 1, 3, broke, 0, 30),
            ("reads part, ends its side, holds", {"part": 524288, "receive_buffer": 65536}, 10, 1, broke, 0, 30),
            ("closes at once", {}, 1, 6, broke, 0, 30),
            ("reads part, closes", {}, 1, 6, broke, 0, 30),
            ("reads part, closes", {"part": 524288}, 10, 1, broke, 0, 30),
            ("reads every byte, resets", {}, 1, 6, broke, 0, 30),
            ("reads every byte, resets", {}, 10, 1, broke, 0, 30),
            ("never reads", {}, 10, 1, stalled, 30, 50),
            ("reads a byte a second", {"receive_buffer": 4096}, 1, 1, stalled, 30, 50),
        ]
        devices, results = [], {}
        try:
            for number, (behaviour, options, copies, runs, words, least, most) in enumerate(rows):
                devices.append(BreakingDevice(behaviour, **options))
                register_printer(self.work, "QoFax E2E Breaking %d" % number, DRIVER, "QOE2E_BREAKING_%d" % number,
                                 devices[-1].port)
            slow = [n for n, row in enumerate(rows) if row[5]]
            waits = [threading.Thread(target=lambda n=n: results.__setitem__(
                (n, 0), self.print_breaking("QoFax E2E Breaking %d" % n, rows[n][2]))) for n in slow]
            for wait in waits:
                wait.start()
            for number, row in enumerate(rows):
                for run in range(row[3] if number not in slow else 0):
                    results[(number, run)] = self.print_breaking("QoFax E2E Breaking %d" % number, row[2])
            for wait in waits:
                wait.join(300)
            for (number, run), (code, err, out, took) in sorted(results.items()):
                behaviour, options, copies, runs, words, least, most = rows[number]
                with self.subTest(device=behaviour, pages=2 * copies, run=run):
                    self.assertEqual(code, 3, err)
                    port = devices[number].port
                    self.assertRegex(err, "^" + (re.escape(words % port) if words is broke else words % port) + "$")
                    self.assertNotIn("printed", out)
                    self.assertGreaterEqual(took, least, err)
                    self.assertLess(took, most, err)
                if behaviour == "reads every byte, resets":  # it had the whole job, headers and image whole
                    job = read_stream(devices[number].taken[-1])
                    self.assertEqual(job.image_head, (MAGIC, 2, 2, 0, 0, len(job.image), 0, 0))
        finally:
            for device in devices:
                device.close()

    def test_a_device_that_keeps_talking_after_the_job_is_left_after_30_seconds(self):
        """A device that takes the whole job and then sends a byte a second without closing holds the job no
        longer than a silent one: 30 seconds after the job's last byte the job ends as printed."""
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        seen = {}

        def talk():
            peer, _ = listener.accept()
            job = b""
            while chunk := peer.recv(65536):
                job += chunk
            seen["job"], seen["ended"], seen["talked"] = job, time.monotonic(), 0
            try:
                while seen["talked"] < 600:
                    peer.send(b".")
                    seen["talked"] += 1
                    time.sleep(1)
            except OSError:
                seen["closed"] = time.monotonic()
            peer.close()
        talker = threading.Thread(target=talk, daemon=True)
        talker.start()
        try:
            register_printer(self.work, "QoFax E2E Talking", DRIVER, "QOE2E_TALKING", listener.getsockname()[1])
            code, err, streams, notes = self.fax("-r", "200x200", printer="QoFax E2E Talking")
            ended = time.monotonic()
            talker.join(10)
        finally:
            listener.close()
        self.assertEqual(code, 0, err)
        self.assertIn('2 pages printed to "QoFax E2E Talking"', self.printed)
        self.assertIn("job", seen, err)
        waited = ended - seen["ended"]
        self.assertGreater(waited, 28, err)
        self.assertLess(waited, 45, err)
        self.assertGreater(seen["talked"], 25)
        self.assertIn("closed", seen)  # the job's side closed the connection as it ended
        self.check_image(read_stream(seen["job"]).image, "200x200", 2)

    def test_a_fax_job_without_a_display_says_so_before_it_starts(self):
        """The fax printer's user interface asks for the numbers in a window: without a display that can be
        opened, qoprint says so, naming the DISPLAY it tried, and starts no job."""
        register_printer(self.work, "QoFax E2E Window", "QoFax E2E Window Driver", PORT, self.port,
                         ui="qocedarfaxui.dll")
        for display, words in ((None, "DISPLAY is not set"),
                               (":4711", 'the X display ":4711" (DISPLAY) cannot be opened')):
            with self.subTest(display=display):
                env = wine_env()
                env.pop("DISPLAY", None)
                if display:
                    env["DISPLAY"] = display
                before = self.received()
                run = subprocess.run(["wine", os.path.join(STAGE, "qoprint.exe"), "-p", "QoFax E2E Window",
                                      dos(self.pdf)], env=env, capture_output=True, text=True, timeout=120)
                self.assertEqual(run.returncode, 3, run.stderr)
                self.assertIn('qoprint: the printer "QoFax E2E Window" asks for the fax numbers in a window, and '
                              "there is no display: %s (print where an X display is reachable, or set DISPLAY)\n"
                              % words, run.stderr)
                self.assertNotIn("cancelled", run.stderr)
                self.assertEqual(self.received() - before, set())

    def measured_fax(self, *documents, resolution="200x200"):
        """Prints the documents through the host (at 200x200 dpi unless told) with the print command's peak
        memory measured (its process and what it waits for, by a Python of its own); returns (run, peak in KB,
        new streams)."""
        measure = ("import resource, subprocess, sys; code = subprocess.run(sys.argv[1:]).returncode; "
                   "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, file=sys.stderr); sys.exit(code)")
        before = self.received()
        run = subprocess.run(
            [sys.executable, "-c", measure, "wine", os.path.join(STAGE, "qoprint.exe"), "-p", PRINTER,
             "-r", resolution, *map(dos, documents)],
            env=wine_env({"QO_E2E_INFO": "good", "QO_E2E_COVER": "none", "QO_E2E_NUMBERS": "0312345678",
                          "QO_E2E_RESULT": dos(os.path.join(self.work, "notes.txt"))}),
            capture_output=True, text=True, timeout=300)
        time.sleep(0.3)
        peak_kb = int(run.stderr.strip().splitlines()[-1])
        streams = []
        for name in sorted(self.received() - before):
            with open(os.path.join(self.record, name), "rb") as f:
                streams.append(f.read())
        return run, peak_kb, streams

    def check_peak(self, what, documents, pages, bound_mb):
        """The documents are faxed, one frame a page, with a peak of the print command under bound_mb."""
        run, peak_kb, streams = self.measured_fax(*documents)
        print("qoprint's peak for %s: %d KB" % (what, peak_kb), file=sys.stderr)
        self.assertIn("%d page%s printed" % (pages, "s" if pages > 1 else ""), run.stdout, run.stderr)
        self.assertLess(peak_kb, bound_mb * 1024, run.stderr)
        self.assertEqual(len(streams), 1)
        self.check_frames(read_stream(streams[0]).image, "200x200", pages)

    def test_a_huge_picture_is_printed_scaled_within_300_mb(self):
        """A PNG of 30000 x 30000 pixels (under 1 MB as a file) is read scaled down as it is read: the print
        command's peak memory stays under 300 MB and the page is faxed. A BMP that large is refused."""
        png = os.path.join(self.work, "huge.png")
        write_huge_png(png)
        self.assertLess(os.path.getsize(png), 1 << 20)
        self.check_peak("a 30000 x 30000 PNG", [png], 1, 300)
        # A BMP is decoded whole: one above 16 million pixels is refused, by its size.
        bmp = os.path.join(self.work, "large.bmp")
        write_bmp(bmp, 4100, 4000)
        code, err, streams, notes = self.fax("-r", "200x200", document=bmp)
        self.assertEqual(code, 2, err)
        self.assertIn("the picture is too large to print (4100 x 4000 pixels)", err)
        self.assertEqual(streams, [])

    def test_pictures_are_held_one_at_a_time(self):
        """Six pictures of 4000 x 4000 pixels (64 MB each once decoded) print within the peak of one, under
        150 MB; a small picture with 192 MB of private chunks before its pixels is read past them, not held."""
        pictures = [os.path.join(self.work, "picture-%d.png" % n) for n in range(6)]
        write_huge_png(pictures[0], 4000)
        for path in pictures[1:]:
            shutil.copy(pictures[0], path)
        self.check_peak("six 4000 x 4000 PNGs", pictures, 6, 150)
        private = os.path.join(self.work, "private-chunks.png")
        write_huge_png(private, 100, private=24)
        self.check_peak("a 100 x 100 PNG with 192 MB of private chunks", [private], 1, 120)

    def test_pngs_of_every_depth_print_as_the_same_picture_at_8_bits(self):
        """Each bit depth of each colour type, interlaced or not, with alpha or a transparency chunk, is printed
        in one job beside the same picture at 8 bits RGB on white as ImageMagick reads it; each page shows what
        its reference page shows."""
        table = [("gray", (1, 2, 4, 8, 16)), ("gray+alpha", (8, 16)), ("palette", (1, 2, 4, 8)), ("rgb", (8, 16)),
                 ("rgba", (8, 16)), ("palette+trns", (4, 8)), ("rgb+trns", (8, 16))]
        # Interlaced too: the depths below a byte and 16 bits, where rows are unpacked and cut down.
        interlaced = {("gray", 1), ("gray", 2), ("gray", 16), ("palette", 4), ("gray+alpha", 16), ("rgba", 16),
                      ("rgb+trns", 16)}
        pictures = os.path.join(self.work, "depths")
        os.makedirs(pictures, exist_ok=True)
        references, documents = {}, []  # a reference's page is printed once for the pictures it shows
        for kind, depths in table:
            for depth in depths:
                for interlace in (False, True) if (kind, depth) in interlaced else (False,):
                    name = "%s-%d%s" % (kind, depth, "-interlaced" if interlace else "")
                    path = os.path.join(pictures, name + ".png")
                    write_depth_png(path, depth, kind, interlace)
                    reference = os.path.join(pictures, name + "-8bit.png")
                    subprocess.run(["convert", path, "-background", "white", "-alpha", "remove", "-alpha", "off",
                                    "-depth", "8", "-type", "TrueColor", "-strip", "PNG24:" + reference], check=True)
                    with open(reference, "rb") as f:
                        reference = references.setdefault(f.read(), reference)
                    documents.append((name, reference, path))
        self.check_beside_references(documents, "its 8-bit page")

    def check_beside_references(self, documents, reference_name):
        """Prints (name, reference, picture) triples, each picture beside its reference, at 200 x 100 dpi: each
        picture's page shows what its reference's page shows, cell by cell."""
        # A dozen pictures a job: their halftoned grays make some 0.4 MB of fax a page, and the device takes 12 MB.
        for first in range(0, len(documents), 12):
            batch = documents[first:first + 12]
            pages = list(dict.fromkeys(p for _, *pair in batch for p in pair))
            run, peak_kb, streams = self.measured_fax(*pages, resolution="200x100")
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(len(streams), 1)
            inks = faxpages.frames_ink(self.check_frames(read_stream(streams[0]).image, "200x100", len(pages)))
            for name, reference, path in batch:
                with self.subTest(picture=name):
                    seen, expected = inks[pages.index(path)], inks[pages.index(reference)]
                    difference, row, column = faxpages.worst_cell(seen, expected)
                    self.assertLessEqual(difference, faxpages.INK_TOLERANCE,
                                         "%s differs from %s by %.2f in the cell at row %d, column %d"
                                         "\nink seen (%%):\n%s\nexpected (%%):\n%s" % (
                                             name, reference_name, difference, row, column,
                                             faxpages.describe(seen), faxpages.describe(expected)))

    @staticmethod
    def write_depth_bmp(path, depth, kind="rgb", top_down=False):
        """A picture of 48 x 64 pixels in blocks of 8 whose top, bottom, left and right all differ, written as a
        BMP of `depth` bits: kind "rgb" (uncompressed), "rle" (4 and 8 bits, runs and literal stretches), "565"
        (16 bits in bit fields), "alpha" (32 bits in bit fields with an alpha channel, in a version 5 header;
        its lower right quarter clear over black) or "core" (the 12-byte header of OS/2, 3-byte palette
        entries). Rows are stored from the top with top_down (a negative height), else from the bottom. Four
        grays (black and white at 1 bit) and, at more bits, a band of red, blue, black and white across the
        middle; the palette is in no natural order, white its entry 0. Returns the picture as rows of (R, G, B)
        on white."""
        width, height = 48, 64
        grays = [(0, 0, 0), (85, 85, 85), (170, 170, 170), (255, 255, 255)]
        band = [(255, 0, 0), (0, 0, 255), (0, 0, 0), (255, 255, 255)]
        rows = [[grays[3 * (s % 2)] if depth == 1 else band[s] if 24 <= y < 32 else grays[s]
                 for x in range(width) for s in [(x // 8 + (y // 8) ** 2) % 4]] for y in range(height)]

        def clear(x, y):
            return kind == "alpha" and y >= 40 and x >= 24

        palette = []
        if depth <= 8:
            palette = [(255, 255, 255), (0, 0, 0)] if depth == 1 else \
                [(255, 255, 255), (170, 170, 170), (255, 0, 0), (0, 0, 0), (85, 85, 85), (0, 0, 255)]

        def packed(y):
            row = rows[y]
            if depth <= 8:
                bits = "".join(format(palette.index(p), "0%db" % depth) for p in row)
                data = int(bits, 2).to_bytes(len(bits) // 8, "big")
            elif depth == 16:
                data = b"".join(struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 if kind == "565" else
                                            (r >> 3) << 10 | (g >> 3) << 5 | b >> 3) for r, g, b in row)
            elif depth == 24:
                data = b"".join(bytes((b, g, r)) for r, g, b in row)
            else:  # the fourth byte is 0 where there is no alpha, as Windows writes it
                data = b"".join(bytes((0, 0, 0, 0)) if clear(x, y) else
                                bytes((b, g, r, 255 if kind == "alpha" else 0)) for x, (r, g, b) in enumerate(row))
            return data + b"\0" * (-len(data) % 4)

        def encoded(y):
            """Row y in runs, but every eighth row as stretches of 16 pixels as they are."""
            indices, out, x = [palette.index(p) for p in rows[y]], b"", 0
            while x < width:
                run = 1
                while x + run < width and indices[x + run] == indices[x]:
                    run += 1
                if y % 8 != 4:
                    out += bytes((run, indices[x] * (17 if depth == 4 else 1)))
                    x += run
                    continue
                chunk = indices[x:x + 16]
                literal = bytes(chunk) if depth == 8 else bytes(a << 4 | b for a, b in zip(chunk[::2], chunk[1::2]))
                out += bytes((0, 16)) + literal
                x += 16
            return out + b"\0\0"

        order = range(height) if top_down else range(height - 1, -1, -1)
        pixels = b"".join(encoded(y) for y in order) + b"\0\1" if kind == "rle" else \
            b"".join(packed(y) for y in order)
        masks = b""
        if kind == "core":
            info = struct.pack("<IHHHH", 12, width, height, 1, depth)
            table = b"".join(bytes((b, g, r)) for r, g, b in palette)
        else:
            compression = {"rgb": 0, "rle": 3 - depth // 4, "565": 3, "alpha": 3}[kind]
            info = struct.pack("<IiiHHIIiiII", 124 if kind == "alpha" else 40, width, -height if top_down else height,
                               1, depth, compression, len(pixels), 2835, 2835, len(palette), 0)
            if kind == "565":
                masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
            if kind == "alpha":  # the masks, the colour space "sRGB", no end points or gammas, the intent
                info += struct.pack("<5I", 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x73524742) + bytes(48)
                info += struct.pack("<4I", 4, 0, 0, 0)
            table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
        offset = 14 + len(info) + len(masks) + len(table)
        with open(path, "wb") as f:
            f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + masks + table + pixels)
        return [[(255, 255, 255) if clear(x, y) else p for x, p in enumerate(row)] for y, row in enumerate(rows)]

    def test_bmps_of_every_depth_and_row_order_print_as_imagemagick_reads_them(self):
        """A BMP of each depth, stored from the bottom (the usual way) and from the top, compressed where the
        format allows, is printed in one job beside the picture as ImageMagick reads it, as an 8-bit PNG on
        white; each page shows what its reference page shows, so a picture turned upside down, mirrored, in
        the wrong colours or with rows cut short is seen. ImageMagick's reading is first checked against the
        picture the file was made to hold."""
        table = [(1, "rgb"), (4, "rgb"), (8, "rgb"), (16, "rgb"), (16, "565"), (24, "rgb"), (32, "rgb"),
                 (32, "alpha"), (4, "rle"), (8, "rle"), (8, "core"), (24, "core")]
        pictures = os.path.join(self.work, "bmps")
        os.makedirs(pictures, exist_ok=True)
        references, documents = {}, []
        for depth, kind in table:
            # Compressed rows and the OS/2 header are kept from the bottom only: the format has no other way.
            for top_down in (False,) if kind in ("rle", "core") else (False, True):
                name = "%d-bit %s %s" % (depth, kind, "top-down" if top_down else "bottom-up")
                path = os.path.join(pictures, name.replace(" ", "-") + ".bmp")
                meant = self.write_depth_bmp(path, depth, kind, top_down)
                reference = os.path.join(pictures, name.replace(" ", "-") + "-8bit.png")
                subprocess.run(["convert", path, "-background", "white", "-alpha", "remove", "-alpha", "off",
                                "-depth", "8", "-type", "TrueColor", "-strip", "PNG24:" + reference], check=True)
                read = subprocess.run(["convert", reference, "rgb:-"], capture_output=True, check=True).stdout
                worst = max(abs(a - b) for a, b in zip(read, bytes(c for row in meant for p in row for c in p)))
                # 16 bits keep 5 or 6 bits of a colour: ImageMagick widens 85 to 82.
                self.assertTrue(len(read) == 48 * 64 * 3 and worst <= 8,
                                "ImageMagick does not read %s as it was made to be (a difference of %d)" % (name, worst))
                with open(reference, "rb") as f:
                    reference = references.setdefault(f.read(), reference)
                documents.append((name, reference, path))
        self.check_beside_references(documents, "ImageMagick's reading")

    def test_a_bmp_whose_pixels_cannot_be_read_is_refused_before_the_job(self):
        """A BMP whose header is sound but whose pixels the imaging component does not decode (JPEG or PNG
        inside, Huffman-coded rows, bit fields of 4 bits a colour, 64 bits a pixel) is refused in words with
        exit code 2 before the job starts (no fax numbers asked for); nothing is sent."""
        cases = [("jpeg", 24, "rgb", 30, "<I", (4,)), ("png", 24, "rgb", 30, "<I", (5,)),
                 ("huffman", 1, "rgb", 30, "<I", (3,)), ("444-fields", 16, "565", 54, "<III", (0xF00, 0xF0, 0xF)),
                 ("64-bit", 32, "rgb", 28, "<H", (64,))]
        for name, depth, kind, at, layout, values in cases:
            with self.subTest(picture=name):
                path = os.path.join(self.work, "unread-%s.bmp" % name)
                self.write_depth_bmp(path, depth, kind)
                with open(path, "r+b") as f:
                    data = bytearray(f.read())
                    struct.pack_into(layout, data, at, *values)
                    f.seek(0)
                    f.write(data)
                notes = os.path.join(self.work, "notes.txt")  # the address book's stand-in notes what it is asked
                if os.path.exists(notes):
                    os.remove(notes)
                run, peak_kb, streams = self.measured_fax(path)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn("qoprint: %s: a BMP picture whose compression or layout of bits cannot be read\n"
                              % dos(path), run.stderr)
                self.assertFalse(os.path.exists(notes), "the job started")
                self.assertEqual(streams, [])

    def test_a_file_that_cannot_be_printed_is_named_with_why(self):
        """A damaged header or an encrypted document stops the job before it starts; a picture whose pixels
        are cut short, found only when its page is printed, stops the job there and nothing is sent."""
        damaged = os.path.join(self.work, "negative-width.bmp")
        write_bmp(damaged, -1700, 2200)
        locked = os.path.join(self.work, "locked.pdf")
        with open(self.pdf, "rb") as f:
            write_encrypted_pdf(locked, f.read())
        cut = os.path.join(self.work, "cut.png")
        write_huge_png(cut, 4000, 400)
        with open(cut, "rb") as f:
            data = f.read()
        with open(cut, "wb") as f:
            f.write(data[:len(data) // 2])
        cases = [
            ([damaged], "the picture is damaged (its header gives it an impossible size)"),
            ([locked], "the PDF document is encrypted and needs a password to open"),
            ([self.pdf, cut], "not a readable picture"),
        ]
        for documents, words in cases:
            with self.subTest(document=os.path.basename(documents[-1])):
                run, peak_kb, streams = self.measured_fax(*documents)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn("qoprint: %s: %s\n" % (dos(documents[-1]), words), run.stderr)
                self.assertEqual(streams, [])

    def test_a_pdf_the_library_finds_fault_with_is_told_in_our_words_alone(self):
        """What the PDF library says of a document goes to the trace (WINEDEBUG=+debugstr), never to the user's
        error output: a document it cannot read, a damaged page, an encrypted document, an empty file and a file
        that is no PDF are each told by the print command's own line, and a page the library can draw in part
        is printed. pdfinfo, another reader of the same files, tells which of them are readable."""
        work = os.path.join(self.work, "pdf-faults")
        os.makedirs(work, exist_ok=True)
        with open(self.pdf, "rb") as f:
            whole = f.read()
        documents = {
            "truncated.pdf": whole[:len(whole) // 2],
            "garbage.pdf": b"%PDF-1.4\n" + bytes(range(256)) * 8,
            "empty.pdf": b"",
            "text.pdf": b"Dear reader,\nthis is a letter, not a PDF document.\n",
        }
        for name, data in documents.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        # Page 1 draws a line, then names an operator and a picture that do not exist; page 2's stream is no
        # deflate data.
        write_one_page_pdfs(os.path.join(work, "damaged-page.pdf"), [
            b"4 w 72 72 m 540 720 l S qz /Im9 Do 72 600 200 100 re f",
            (b"x\x9c" + bytes(range(7, 200)), b"/Filter /FlateDecode ")])
        write_encrypted_pdf(os.path.join(work, "locked.pdf"), whole)
        cases = [  # file, exit code, the user's line (None: printed), pdfinfo reads it
            ("truncated.pdf", 2, "not a readable PDF document", False),
            ("garbage.pdf", 2, "not a readable PDF document", False),
            ("damaged-page.pdf", 0, None, True),
            ("locked.pdf", 2, "the PDF document is encrypted and needs a password to open", False),
            ("empty.pdf", 2, "the file is empty", False),
            ("text.pdf", 2, "neither a PDF document nor a PNG or BMP picture", False),
        ]
        for name, code, words, readable in cases:
            with self.subTest(document=name):
                path = os.path.join(work, name)
                info = subprocess.run(["pdfinfo", path], capture_output=True, text=True)
                self.assertEqual(info.returncode == 0, readable, info.stderr)
                run_code, err, streams, notes = self.fax(document=path, numbers="0312345678")
                self.assertEqual(run_code, code, err)
                if words:
                    self.assertEqual(err, "qoprint: %s: %s\n" % (dos(path), words))
                    self.assertEqual(streams, [])
                else:
                    self.assertEqual(err, "")
                    self.assertIn("2 pages printed", self.printed)
                    self.assertEqual(len(streams), 1)
        # The library's own words are in the trace.
        run_code, err, streams, notes = self.fax(document=os.path.join(work, "truncated.pdf"), debug="+debugstr")
        self.assertEqual(run_code, 2, err)
        self.assertRegex(err, r':debugstr:OutputDebugStringA "qoprint: poppler/error: Couldn.t find trailer dictionary')

    def test_a_job_loads_no_part_of_wines_spooler(self):
        """Wine's winspool.drv, what it imports (compstui, comctl32) and Wine's local spooler cost a one-page
        job some 0.3 s of CPU. A job to a printer kept in the registry is answered by our spooler layer alone
        (Wine's loader names every library it loads), also when it asks about a job long ended. A process the job starts inherits its error output and
        trace settings, and its loads would show in the trace too: only the job's own process counts, the one
        that loaded the fax driver."""
        # A file of a job that ended long ago, as a job killed before its end leaves one: the driver asks the
        # spooler whether that job is still there before it removes the file.
        work = find_folder(PREFIX, "drive_c", "users", os.environ.get("USER", "root"), "AppData", "Roaming",
                           "QUOREL", "Fax")
        os.makedirs(work, exist_ok=True)
        stale = os.path.join(work, "20261215083000_4000000000")
        with open(stale, "wb") as f:
            f.write(b"II*\0")
        an_hour_ago = time.time() - 3600
        os.utime(stale, (an_hour_ago, an_hour_ago))
        code, err, streams, notes = self.fax("-r", "200x200", debug="+pid,+loaddll")
        self.assertEqual(code, 0, err)
        self.assertEqual(len(streams), 1)
        self.assertFalse(os.path.exists(stale))
        by_process = {}
        for pid, path in re.findall(r'^([0-9a-f]+):[0-9a-f]+:trace:loaddll:\S+ Loaded L"([^"]+)"', err, re.M):
            by_process.setdefault(pid, set()).add(re.split(r"\\+", path)[-1].lower())
        jobs = [names for names in by_process.values() if "qocedarfaxdr.dll" in names]
        self.assertEqual(len(jobs), 1, sorted(by_process.items()))  # the trace names the job's libraries
        loaded = jobs[0]
        wines = {"winspool.drv", "compstui.dll", "comctl32.dll", "spoolss.dll", "localspl.dll"}
        self.assertEqual(loaded & wines, set())

    def test_printer_the_prefix_lacks_is_named_with_the_printers_it_has(self):
        run = subprocess.run(["wine", os.path.join(STAGE, "qoprint.exe"), "-p", "No Such Fax", dos(self.pdf)],
                             env=wine_env(), capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 3, run.stderr)
        self.assertIn('there is no printer "No Such Fax" in this Wine prefix', run.stderr)
        self.assertIn('"%s"' % PRINTER, run.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
