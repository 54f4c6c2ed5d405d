#!/usr/bin/env python3
"""Draws the pictures of the status programs' resource libraries.

    statusart.py bitmaps OUTDIR   backgrounds, picture-button bitmaps (.bmp) and icons (.ico) of the
                                  language library qocedarsm<suffix>.dll
    statusart.py gifs OUTDIR      the animated status pictures p<id>.gif of qocedarsmgifrc.dll

Everything is drawn here from rectangles, circles and a small built-in 5x7 letter set, and written by the
encoders below (BMP, ICO, GIF89a with LZW), so the build needs nothing beyond Python itself.
"""
import os
import struct
import sys

# ---------------------------------------------------------------------------------------------- drawing


class Canvas:
    """An RGB image as rows of (r, g, b) tuples."""

    def __init__(self, width, height, fill=(255, 255, 255)):
        self.width = width
        self.height = height
        self.pixels = [[fill] * width for _ in range(height)]

    def copy(self):
        other = Canvas(self.width, self.height)
        other.pixels = [row[:] for row in self.pixels]
        return other

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        """Fills the rectangle [x0, x1) x [y0, y1)."""
        for y in range(max(0, y0), min(self.height, y1)):
            row = self.pixels[y]
            for x in range(max(0, x0), min(self.width, x1)):
                row[x] = colour

    def frame(self, x0, y0, x1, y1, colour, width=1):
        self.rect(x0, y0, x1, y0 + width, colour)
        self.rect(x0, y1 - width, x1, y1, colour)
        self.rect(x0, y0, x0 + width, y1, colour)
        self.rect(x1 - width, y0, x1, y1, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def line(self, x0, y0, x1, y1, colour, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i // steps
            y = y0 + (y1 - y0) * i // steps
            self.rect(x - width // 2, y - width // 2, x - width // 2 + width, y - width // 2 + width, colour)

    def vgradient(self, x0, y0, x1, y1, top, bottom):
        span = max(1, y1 - y0 - 1)
        for y in range(y0, y1):
            t = (y - y0) / span
            colour = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
            self.rect(x0, y, x1, y + 1, colour)

    def text(self, x, y, text, colour, scale=1):
        for ch in text:
            glyph = FONT.get(ch.upper(), FONT["?"])
            for row, bits in enumerate(glyph):
                for col in range(5):
                    if bits & (0x10 >> col):
                        self.rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, colour)
            x += 6 * scale

    @staticmethod
    def text_width(text, scale=1):
        return (6 * len(text) - 1) * scale


# A 5x7 letter set: one byte per row, bit 4 is the leftmost column.
FONT = {
    " ": [0, 0, 0, 0, 0, 0, 0],
    "?": [0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04],
    "!": [0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04],
    "%": [0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03],
    "A": [0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11],
    "B": [0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E],
    "C": [0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E],
    "D": [0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E],
    "E": [0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F],
    "F": [0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10],
    "H": [0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11],
    "I": [0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E],
    "K": [0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11],
    "L": [0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F],
    "M": [0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11],
    "O": [0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E],
    "P": [0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10],
    "Q": [0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D],
    "R": [0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11],
    "S": [0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E],
    "T": [0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04],
    "U": [0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E],
    "X": [0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11],
    "Z": [0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F],
}

# ---------------------------------------------------------------------------------------------- encoders


def bmp_bytes(canvas):
    """A bottom-up 24-bit Windows bitmap file."""
    stride = (canvas.width * 3 + 3) & ~3
    rows = []
    for row in reversed(canvas.pixels):
        data = bytearray()
        for r, g, b in row:
            data += bytes((b, g, r))
        data += b"\0" * (stride - len(data))
        rows.append(bytes(data))
    image = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(image), 0, 0, 14 + len(info))
    return header + info + image


def ico_bytes(canvas, transparent):
    """An icon file with one 32-bit image; pixels of the colour `transparent` are clear."""
    w, h = canvas.width, canvas.height
    xor = bytearray()
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(canvas.pixels):
        bits = bytearray(mask_stride)
        for x, (r, g, b) in enumerate(row):
            clear = (r, g, b) == transparent
            xor += bytes((b, g, r, 0 if clear else 255))
            if clear:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(image), 22)
    return directory + image


def lzw_encode(indices, min_code_size):
    """GIF's variable-length LZW: the code stream of one image, packed least significant bit first."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bit_buffer = 0
    bit_count = 0

    def emit(code, size):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += size
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    code_size = min_code_size + 1
    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    emit(clear, code_size)
    current = ()
    for index in indices:
        candidate = current + (index,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current], code_size)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code - 1 == (1 << code_size) and code_size < 12:
                code_size += 1
        else:
            emit(clear, code_size)
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            code_size = min_code_size + 1
        current = (index,)
    if current:
        emit(table[current], code_size)
    emit(end, code_size)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def gif_bytes(frames):
    """An animated GIF89a. frames: list of (canvas, delay in hundredths, disposal); every canvas has the
    logical screen's size; together they use at most 256 colours (the global colour table)."""
    width, height = frames[0][0].width, frames[0][0].height
    palette = sorted({p for canvas, _, _ in frames for row in canvas.pixels for p in row})
    bits = max(1, (len(palette) - 1).bit_length())
    table_size = 1 << bits
    lookup = {colour: i for i, colour in enumerate(palette)}
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | 0x70 | (bits - 1), 0, 0)
    for colour in palette + [(0, 0, 0)] * (table_size - len(palette)):
        out += bytes(colour)
    # Loop forever.
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    min_code_size = max(2, bits)
    for canvas, delay, disposal in frames:
        out += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, (disposal & 7) << 2, delay, 0, 0)
        out += struct.pack("<BHHHHB", 0x2C, 0, 0, width, height, 0)
        indices = [lookup[p] for row in canvas.pixels for p in row]
        out.append(min_code_size)
        out += sub_blocks(lzw_encode(indices, min_code_size))
    out.append(0x3B)
    return bytes(out)

# ---------------------------------------------------------------------------------------------- colours


WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
KEY = (255, 0, 255)             # colour key of the picture buttons and clear colour of the icons
FACE = (240, 240, 240)          # button face (the pictures' background)
BODY = (196, 202, 212)
BODY_DARK = (120, 128, 140)
PANEL = (60, 66, 78)
PAPER = (250, 250, 246)
BLUE = (33, 105, 196)
BLUE_LIGHT = (196, 222, 248)
GREEN = (40, 170, 80)
ORANGE = (240, 150, 20)
RED = (210, 40, 40)
GREY = (150, 150, 150)
TONER = (40, 40, 48)


# ---------------------------------------------------------------------------------------------- pictures

SIZE = 96


def printer(c, lamp=GREEN, open_front=False, open_rear=False, tray_out=False):
    """The printer: body, output tray, control panel with a lamp."""
    c.rect(14, 30, 82, 74, BODY)
    c.frame(14, 30, 82, 74, BODY_DARK)
    c.rect(18, 24, 78, 31, BODY_DARK)          # output tray slot
    c.rect(60, 36, 78, 46, PANEL)              # control panel
    c.disc(72, 41, 3, lamp)
    c.rect(18, 60, 78, 70, (90, 96, 108))      # paper drawer
    c.rect(42, 64, 54, 66, BODY)               # its handle
    if open_front:
        c.rect(18, 50, 58, 58, PANEL)
        c.line(18, 58, 8, 76, BODY_DARK, 3)
        c.line(58, 58, 48, 76, BODY_DARK, 3)
        c.line(8, 76, 48, 76, BODY_DARK, 3)
    if open_rear:
        c.line(78, 30, 90, 14, BODY_DARK, 3)
        c.line(82, 30, 92, 18, BODY_DARK, 2)
    if tray_out:
        c.rect(14, 60, 82, 72, FACE)
        c.rect(6, 64, 74, 76, (90, 96, 108))
        c.rect(34, 68, 46, 70, BODY)


def badge(c, colour, symbol):
    c.disc(76, 78, 13, WHITE)
    c.disc(76, 78, 11, colour)
    c.text(76 - Canvas.text_width(symbol) // 2, 75 - 3 + 3, symbol, WHITE)


def sheet(c, y, x=30, lines=True):
    c.rect(x, y, x + 36, y + 14, PAPER)
    c.frame(x, y, x + 36, y + 14, GREY)
    if lines:
        for i in range(3):
            c.rect(x + 4, y + 3 + 3 * i, x + 30 - 6 * (i % 2), y + 4 + 3 * i, GREY)


def cartridge(c, x, y, colour=TONER):
    c.rect(x, y, x + 30, y + 12, colour)
    c.rect(x + 30, y + 3, x + 34, y + 9, BODY_DARK)
    c.frame(x, y, x + 30, y + 12, BLACK)


def drum(c, x, y, colour=(40, 120, 60)):
    c.rect(x, y, x + 32, y + 10, colour)
    c.disc(x, y + 5, 5, BODY_DARK)
    c.disc(x + 32, y + 5, 5, BODY_DARK)


def chip(c, x, y, colour=BLUE):
    c.rect(x, y, x + 22, y + 14, colour)
    for i in range(5):
        c.rect(x + 2 + 4 * i, y - 3, x + 4 + 4 * i, y, GREY)
        c.rect(x + 2 + 4 * i, y + 14, x + 4 + 4 * i, y + 17, GREY)


def base(**kwargs):
    c = Canvas(SIZE, SIZE, FACE)
    printer(c, **kwargs)
    return c


def blinking(draw, colour, symbol, lamp=None, delays=(60, 40)):
    """Two frames: the picture with and without its badge (an error that asks for attention)."""
    on = base(lamp=lamp or colour)
    draw(on)
    badge(on, colour, symbol)
    off = base(lamp=FACE)
    draw(off)
    return [(on, delays[0], 1), (off, delays[1], 1)]


def jam(x_from, y):
    def draw(c):
        c.line(x_from, y, x_from + 18, y - 8, PAPER, 5)
        c.line(x_from, y, x_from + 18, y - 8, GREY, 1)
        c.line(x_from + 18, y - 8, x_from + 26, y + 2, PAPER, 5)
    return draw


def printing_frames():
    frames = []
    for step in range(5):
        c = base(lamp=GREEN)
        if step:
            sheet(c, 24 - step * 5)
        frames.append((c, 25, 1))
    return frames


def cancelling_frames():
    frames = []
    for step in range(4):
        c = base(lamp=ORANGE)
        sheet(c, 12 + step * 3)
        c.rect(18, 24, 78, 31, BODY_DARK)
        c.line(26, 6, 70, 30, RED, 4)
        c.line(70, 6, 26, 30, RED, 4)
        frames.append((c, 30, 1))
    return frames


def warming_frames():
    frames = []
    for step in range(4):
        c = base(lamp=ORANGE)
        for i in range(step + 1):
            c.rect(22 + 14 * i, 6, 32 + 14 * i, 20, ORANGE if i < 3 else RED)
        frames.append((c, 40, 1))
    return frames


def sleeping_frames():
    frames = []
    for step in range(3):
        c = base(lamp=BLUE)
        for i in range(step + 1):
            c.text(40 + 10 * i, 18 - 6 * i, "Z", BLUE, 1 + (i > 0))
        frames.append((c, 60, 1))
    return frames


def ready_frames():
    on = base(lamp=GREEN)
    badge(on, GREEN, "OK")
    off = base(lamp=(120, 220, 140))
    badge(off, GREEN, "OK")
    return [(on, 150, 1), (off, 50, 1)]


def processing_frames():
    frames = []
    for step in range(4):
        c = base(lamp=BLUE)
        for i in range(4):
            c.disc(30 + 12 * i, 14, 4, BLUE if i == step else BLUE_LIGHT)
        frames.append((c, 25, 1))
    return frames


def paused_frames():
    on = base(lamp=ORANGE)
    on.rect(38, 4, 46, 22, ORANGE)
    on.rect(52, 4, 60, 22, ORANGE)
    off = base(lamp=FACE)
    return [(on, 80, 1), (off, 40, 1)]


def offline_frames():
    frames = []
    for step in range(2):
        c = base(lamp=GREY)
        c.line(82, 50, 92, 50, GREY, 3)
        c.line(2, 88, 30, 88, GREY, 3)
        c.rect(30, 84, 38, 92, BODY_DARK)
        c.rect(44 + 4 * step, 84, 52 + 4 * step, 92, BODY_DARK)
        c.line(52 + 4 * step, 88, 94, 88, GREY, 3)
        if step == 0:
            badge(c, GREY, "X")
        frames.append((c, 70, 1))
    return frames


def default_frames():
    on = base(lamp=GREY)
    badge(on, BLUE, "?")
    off = base(lamp=GREY)
    return [(on, 80, 1), (off, 40, 1)]


def cartridge_picture(colour, symbol, cart_colour=TONER):
    return blinking(lambda c: cartridge(c, 20, 6, cart_colour), colour, symbol)


def mismatch(c):
    sheet(c, 4, 16, False)
    sheet(c, 10, 34, False)
    c.text(58, 12, "A4", BLUE)


def manual_feed(c):
    for i in range(2):
        sheet(c, 8 + i * 3, 26 + i * 4, False)
    c.line(48, 2, 48, 10, BLUE, 3)


def data_error(c):
    c.rect(26, 4, 56, 24, PAPER)
    c.frame(26, 4, 56, 24, GREY)
    c.text(30, 8, "%?!", RED)


def fax_memory(c):
    chip(c, 20, 6)
    c.text(50, 9, "FAX", BLUE)


PICTURES = {
    1200: lambda: cartridge_picture(RED, "?", (200, 200, 200)),                    # cartridge missing
    1201: lambda: rear_cover(),                                                     # rear cover open
    1203: lambda: blinking(data_error, RED, "!"),                                   # print data error
    1204: lambda: blinking(mismatch, ORANGE, "!"),                                  # paper size mismatch
    1205: lambda: blinking(manual_feed, ORANGE, "!"),                               # manual feed
    1206: lambda: blinking(lambda c: chip(c, 30, 6, RED), RED, "!"),                # memory full
    1207: default_frames,                                                           # no picture of its own
    1208: lambda: front_cover(),                                                    # front cover open
    1209: lambda: cartridge_picture(RED, "!", (230, 230, 230)),                     # out of toner
    1210: lambda: blinking(lambda c: drum(c, 24, 10), RED, "!"),                    # drum end of life
    1211: sleeping_frames,                                                          # asleep (state 0)
    1212: processing_frames,
    1213: lambda: blinking(lambda c: drum(c, 24, 10, (160, 170, 60)), ORANGE, "!"), # replace drum
    1214: lambda: cartridge_picture(RED, "X"),                                      # cartridge not supported
    1215: lambda: tray_frames(),                                                    # out of paper / jam
    1216: lambda: blinking(jam(8, 66), RED, "!"),                                   # jam at the feeder
    1217: paused_frames,
    1218: offline_frames,
    1219: ready_frames,                                                             # ready (state 1)
    1220: warming_frames,
    1221: printing_frames,
    1222: lambda: blinking(fax_memory, ORANGE, "!"),                                # fax memory full
    1223: lambda: blinking(jam(36, 52), RED, "!"),                                  # jam inside
    1224: lambda: blinking(jam(36, 24), RED, "!"),                                  # jam at the output
    1225: cancelling_frames,
}


def rear_cover():
    on = base(lamp=ORANGE, open_rear=True)
    badge(on, ORANGE, "!")
    off = base(lamp=FACE, open_rear=True)
    return [(on, 60, 1), (off, 40, 1)]


def front_cover():
    on = base(lamp=ORANGE, open_front=True)
    badge(on, ORANGE, "!")
    off = base(lamp=FACE, open_front=True)
    return [(on, 60, 1), (off, 40, 1)]


def tray_frames():
    frames = []
    for step in range(3):
        c = base(lamp=ORANGE if step != 2 else FACE, tray_out=step > 0)
        if step == 0:
            badge(c, ORANGE, "!")
        frames.append((c, 60, 1))
    return frames


def write_gifs(out):
    for pid, make in sorted(PICTURES.items()):
        with open(os.path.join(out, "p%d.gif" % pid), "wb") as f:
            f.write(gif_bytes(make()))

# ---------------------------------------------------------------------------------------------- bitmaps


def text_button(width, height, label, face, edge, ink, glow=None):
    c = Canvas(width, height, KEY)
    c.rect(1, 0, width - 1, height, edge)
    c.rect(0, 1, width, height - 1, edge)
    c.vgradient(1, 1, width - 1, height - 1, glow or WHITE, face)
    c.rect(1, 1, 2, 2, edge)
    c.text((width - Canvas.text_width(label)) // 2, (height - 7) // 2, label, ink)
    return c


def glyph_button(size, draw, face, ink):
    c = Canvas(size, size, KEY)
    c.rect(1, 1, size - 1, size - 1, face)
    draw(c, size, ink)
    return c


def minimise_glyph(c, size, ink):
    c.rect(4, size - 6, size - 4, size - 4, ink)


def close_glyph(c, size, ink):
    c.line(4, 4, size - 5, size - 5, ink, 2)
    c.line(size - 5, 4, 4, size - 5, ink, 2)


def background(width, height, top, bottom, band):
    c = Canvas(width, height)
    c.vgradient(0, 0, width, height, top, bottom)
    c.rect(0, 0, width, 22, band)
    c.rect(0, 22, width, 23, BLUE_LIGHT)
    c.frame(0, 0, width, height, band)
    return c


def icon(lamp):
    c = Canvas(32, 32, KEY)
    c.rect(3, 10, 29, 26, BODY)
    c.frame(3, 10, 29, 26, BODY_DARK)
    c.rect(8, 4, 24, 11, PAPER)
    c.frame(8, 4, 24, 11, GREY)
    c.rect(6, 20, 26, 24, (90, 96, 108))
    c.disc(24, 14, 2, lamp)
    if lamp == RED:
        c.disc(24, 24, 7, WHITE)
        c.disc(24, 24, 6, RED)
        c.rect(23, 20, 25, 26, WHITE)
        c.rect(23, 27, 25, 29, WHITE)
    return c


def write_bitmaps(out):
    navy = (22, 62, 120)
    bitmaps = {
        131: background(440, 260, (250, 252, 255), (214, 228, 246), navy),           # monitor window
        139: background(300, 160, (250, 252, 255), (214, 228, 246), navy),           # about and device boxes
        143: background(330, 212, (255, 255, 255), (220, 233, 250), navy),           # pop-up
        132: text_button(64, 20, "ABOUT", BLUE_LIGHT, BLUE, navy),
        133: text_button(64, 20, "ABOUT", (160, 200, 245), BLUE, navy),
        134: text_button(64, 20, "ABOUT", BLUE, navy, WHITE, BLUE),
        152: text_button(64, 20, "HIDE", BLUE_LIGHT, BLUE, navy),
        153: text_button(64, 20, "HIDE", (160, 200, 245), BLUE, navy),
        154: text_button(64, 20, "HIDE", BLUE, navy, WHITE, BLUE),
        140: text_button(64, 20, "OK", BLUE_LIGHT, BLUE, navy),
        141: text_button(64, 20, "OK", (160, 200, 245), BLUE, navy),
        142: text_button(64, 20, "OK", BLUE, navy, WHITE, BLUE),
        135: text_button(64, 20, "CLOSE", BLUE_LIGHT, BLUE, navy),
        136: text_button(64, 20, "CLOSE", (160, 200, 245), BLUE, navy),
        137: text_button(64, 20, "CLOSE", BLUE, navy, WHITE, BLUE),
        147: glyph_button(18, minimise_glyph, navy, WHITE),
        146: glyph_button(18, minimise_glyph, BLUE, WHITE),
        145: glyph_button(18, close_glyph, navy, WHITE),
        144: glyph_button(18, close_glyph, RED, WHITE),
        158: glyph_button(18, close_glyph, navy, WHITE),
        157: glyph_button(18, close_glyph, RED, WHITE),
    }
    for bid, canvas in bitmaps.items():
        with open(os.path.join(out, "b%d.bmp" % bid), "wb") as f:
            f.write(bmp_bytes(canvas))
    for iid, lamp in ((128, GREEN), (130, GREEN), (155, RED)):
        with open(os.path.join(out, "i%d.ico" % iid), "wb") as f:
            f.write(ico_bytes(icon(lamp), KEY))


def main(argv):
    if len(argv) != 3 or argv[1] not in ("bitmaps", "gifs"):
        sys.stderr.write("usage: statusart.py bitmaps|gifs OUTDIR\n")
        return 2
    os.makedirs(argv[2], exist_ok=True)
    (write_bitmaps if argv[1] == "bitmaps" else write_gifs)(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
