#!/usr/bin/env python3
"""Draws the pictures of the PCL6 property pages.

    pcl6art.py OUTDIR

writes b<id>.bmp for every picture of the picture library qorowanPCL6UIResBmp.dll (page layouts, two-sided
and orientation pictures, collation, paper feed), named in resources/include/Pcl6PictureRes.h, the picture
paper-sheet.bmp and the information icon page-info.ico of the language libraries, and pictures.rci, the list
of the picture library's bitmaps by name; rtl-b<id>.bmp and pictures-rtl.rci, the same pictures turned left
to right for the Arabic library. The drawing helpers and
the BMP and ICO encoders are those of the status programs' pictures.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "qocedarsmenus"))
from statusart import Canvas, bmp_bytes, ico_bytes  # noqa: E402

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
INK = (40, 40, 40)
LINE = (150, 150, 150)
SHADOW = (190, 190, 190)
BLUE = (40, 96, 180)
PALE = (225, 235, 248)
KEY = (255, 0, 255)

# Digits 3 wide and 5 high.
DIGITS = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
}


def number(c, x, y, text, scale, colour=INK):
    for i, ch in enumerate(text):
        for row, bits in enumerate(DIGITS[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    c.rect(x + (4 * i + col) * scale, y + row * scale, x + (4 * i + col + 1) * scale,
                           y + (row + 1) * scale, colour)


def number_width(text, scale):
    return (4 * len(text) - 1) * scale


def page(c, x0, y0, x1, y1, label, framed=True, lines=True):
    """One printed page: white paper, a few grey text lines and its number."""
    c.rect(x0, y0, x1, y1, WHITE)
    if framed:
        c.frame(x0, y0, x1, y1, INK)
    w, h = x1 - x0, y1 - y0
    if lines and h >= 12 and w >= 10:
        step = max(3, h // 8)
        for y in range(y0 + max(2, step // 2), y1 - 2, step):
            c.rect(x0 + max(2, w // 8), y, x1 - max(2, w // 8), y + 1, LINE)
    if label:
        scale = max(1, min(w // (number_width(label, 1) + 4), h // 9, 4))
        nx = x0 + (w - number_width(label, scale)) // 2
        ny = y0 + (h - 5 * scale) // 2
        c.rect(nx - scale, ny - scale, nx + number_width(label, scale) + scale, ny + 6 * scale, WHITE)
        number(c, nx, ny, label, scale)


def sheet(width, height, landscape):
    """The canvas and the sheet's rectangle inside it, with a shadow."""
    c = Canvas(width, height)
    sw, sh = (int(width * 0.84), int(height * 0.6)) if landscape else (int(width * 0.7), int(height * 0.86))
    x0, y0 = (width - sw) // 2, (height - sh) // 2
    c.rect(x0 + 3, y0 + 3, x0 + sw + 3, y0 + sh + 3, SHADOW)
    c.rect(x0, y0, x0 + sw, y0 + sh, WHITE)
    c.frame(x0, y0, x0 + sw, y0 + sh, BLACK)
    return c, (x0, y0, x0 + sw, y0 + sh)


# Grid of pages on a sheet: (columns, rows) for portrait and landscape sheets.
GRIDS = {2: ((1, 2), (2, 1)), 4: ((2, 2), (2, 2)), 8: ((2, 4), (4, 2)), 16: ((4, 4), (4, 4)), 22: ((2, 11), (11, 2))}


def cell_order(columns, rows, position, multiple_up):
    """The cells (column, row) in the order the pages fill them."""
    if multiple_up == 2:
        cells = [(0, 0), (0, 1)] if columns == 1 else [(0, 0), (1, 0)]
        return cells if position == 0 else list(reversed(cells))
    across = [(col, row) for row in range(rows) for col in range(columns)]
    down = [(col, row) for col in range(columns) for row in range(rows)]
    if position == 0:
        return across
    if position == 1:
        return down
    if position == 2:
        return [(columns - 1 - col, row) for col, row in across]
    return [(columns - 1 - col, row) for col, row in down]


def layout_preview(multiple_up, position, framed, landscape):
    c, (x0, y0, x1, y1) = sheet(150, 180, landscape)
    if multiple_up == 1:
        page(c, x0 + 8, y0 + 8, x1 - 8, y1 - 8, "1", framed=False)
        return c
    columns, rows = GRIDS[multiple_up][1 if landscape else 0]
    gap = 2 if multiple_up >= 16 else 4
    cw = (x1 - x0 - gap * (columns + 1)) // columns
    ch = (y1 - y0 - gap * (rows + 1)) // rows
    for index, (col, row) in enumerate(cell_order(columns, rows, position, multiple_up)):
        px = x0 + gap + col * (cw + gap)
        py = y0 + gap + row * (ch + gap)
        label = str(index + 1) if multiple_up != 22 or index < 9 else ""
        page(c, px, py, px + cw, py + ch, label, framed=framed, lines=multiple_up <= 8)
    return c


# The pictures' ids, by their names in Pcl6PictureRes.h.
HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "include", "Pcl6PictureRes.h")


def picture_ids(path=HEADER):
    ids = {}
    with open(path) as f:
        for line in f:
            words = line.split()
            if len(words) >= 3 and words[0] == "#define" and words[1].startswith("IDB_"):
                ids[words[1]] = int(words[2])
    return ids


IDS = picture_ids()
ORDERS = {2: ("FORWARD", "BACKWARD"), 4: ("ACROSS", "DOWN", "ACROSS_LEFT", "DOWN_LEFT")}


def layout_names(multiple_up, framed, landscape):
    """The names of a layout's pictures by order position, as the Layout page picks them."""
    orientation = "LANDSCAPE" if landscape else "PORTRAIT"
    if multiple_up == 22:
        return ["IDB_LAYOUT_22UP_" + orientation]
    orders = ORDERS[2 if multiple_up == 2 else 4]
    return ["IDB_LAYOUT_%dUP_%s%s_%s" % (multiple_up, orientation, "_FRAMED" if framed else "", order)
            for order in orders]


def duplex_picture(landscape, mode):
    """Orientation and two-sided mode: a sheet with the next sheet behind it, turned along its binding edge."""
    c = Canvas(128, 128)
    w, h = (84, 60) if landscape else (60, 84)
    x0, y0 = (128 - w) // 2 + (6 if mode else 0), (128 - h) // 2 + (6 if mode else 0)
    if mode:
        c.rect(x0 - 12, y0 - 12, x0 - 12 + w, y0 - 12 + h, PALE)
        c.frame(x0 - 12, y0 - 12, x0 - 12 + w, y0 - 12 + h, LINE)
        number(c, x0 - 12 + 4, y0 - 12 + 4, "2", 2, LINE)
    page(c, x0, y0, x0 + w, y0 + h, "1")
    if mode:
        # The binding edge: long edge or short edge of the sheet.
        long_edge_vertical = not landscape
        vertical = long_edge_vertical if mode == 1 else not long_edge_vertical
        if vertical:
            c.rect(x0 - 4, y0, x0 - 1, y0 + h, BLUE)
        else:
            c.rect(x0, y0 - 4, x0 + w, y0 - 1, BLUE)
    return c


def collate_picture(collated, opposite):
    c = Canvas(60, 48)
    sets = [["1", "2", "3"], ["1", "2", "3"]] if collated else [["1", "1", "2"], ["2", "3", "3"]]
    for s, labels in enumerate(sets):
        for i, label in enumerate(labels):
            x = 4 + s * 28 + i * 4
            y = 4 + i * 5
            page(c, x, y, x + 18, y + 26, label if i == 2 else "", lines=False)
    if opposite:
        c.rect(2, 42, 58, 45, BLUE)
    return c


def feed_picture(long_edge_first):
    c = Canvas(75, 57)
    w, h = (40, 28) if long_edge_first else (28, 40)
    x0, y0 = (75 - w) // 2, 57 - h - 6
    page(c, x0, y0, x0 + w, y0 + h, "", lines=True)
    for i in range(3):  # the arrow of the feed direction
        c.rect(37 - 1 - i, 4 + i, 37 + 2 + i, 5 + i, BLUE)
    c.rect(36, 7, 39, 14, BLUE)
    return c


def paper_picture(kind):
    c = Canvas(40, 50)
    page(c, 6, 4, 34, 44, "", lines=True)
    if kind == 1:
        c.frame(4, 2, 36, 46, BLUE)
    return c


def info_icon(size):
    """The information icon at one of its sizes: a blue disc with a white letter i, drawn on an 18-pixel grid
    (the size the pages load) and scaled to the others."""
    c = Canvas(size, size, KEY)
    centre = (size - 1) / 2
    for y in range(size):
        for x in range(size):
            d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
            if d <= size / 2 - 0.3:
                c.put(x, y, BLUE if d > size / 2 - 1.3 else (70, 130, 215))

    def cell(x0, y0, x1, y1):
        c.rect(round(x0 * size / 18), round(y0 * size / 18), round(x1 * size / 18), round(y1 * size / 18), WHITE)
    cell(8, 3.5, 10, 5.5)   # the dot
    cell(8, 7, 10, 14)      # the stem
    cell(7, 7, 8, 8)        # its serif
    cell(7, 13, 11, 14)     # its foot
    return c


def ico_file(canvases):
    """One icon file holding an image of every size given."""
    images = [ico_bytes(c, KEY) for c in canvases]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for image in images:
        entry = bytearray(image[6:22])
        struct.pack_into("<I", entry, 12, offset)
        directory += bytes(entry)
        offset += len(image) - 22
    return directory + b"".join(image[22:] for image in images)


def watermark_page(kind):
    """A page with a watermark across it: kind "text" (slanted letters) or "bitmap" (a small picture)."""
    c = Canvas(36, 36)
    page(c, 7, 2, 29, 34, "", lines=True)
    if kind == "text":
        for i, y in enumerate(range(25, 9, -4)):
            c.line(11 + 4 * i, y, 14 + 4 * i, y - 3, BLUE, 2)
    else:
        c.rect(11, 11, 25, 25, PALE)
        c.frame(11, 11, 25, 25, BLUE)
        for i in range(6):  # a hill
            c.rect(13 + i, 22 - i, 23 - i, 23 - i + 1, BLUE)
        c.disc(21, 14, 1, BLUE)
    return c


def letter_picture():
    """The letter of the text's style (text watermark dialog)."""
    c = Canvas(24, 22)
    c.text(4, 4, "A", INK, 2)
    c.rect(16, 16, 22, 18, BLUE)
    return c


def angle_picture():
    c = Canvas(36, 30)
    c.rect(4, 25, 32, 26, INK)
    c.line(4, 25, 26, 5, BLUE, 2)
    for i in range(6):  # the arc of the angle
        c.put(15 + i // 2, 24 - i, INK)
    return c


def position_picture():
    """The nine places of a mark on a page."""
    c = Canvas(36, 36)
    page(c, 8, 2, 28, 34, "", framed=True, lines=False)
    for row in range(3):
        for col in range(3):
            x, y = 11 + 6 * col, 6 + 10 * row
            c.rect(x, y, x + 3, y + 3, BLUE if (row, col) == (1, 1) else LINE)
    return c


def bitmap_file_picture(lightened):
    c = Canvas(36, 36)
    c.rect(6, 4, 30, 32, WHITE)
    c.frame(6, 4, 30, 32, INK)
    ink = (170, 190, 225) if lightened else BLUE
    for i in range(8):
        c.rect(9 + i, 26 - i, 27 - i, 27 - i, ink)
    c.disc(23, 11, 2, ink)
    return c


def pictures():
    """The pictures by name."""
    found = {}
    for block in range(4):
        framed, landscape = block >= 2, block % 2 == 1
        for multiple_up in (2, 4, 8, 16, 22):
            for position, name in enumerate(layout_names(multiple_up, framed, landscape)):
                found[name] = layout_preview(multiple_up, position, framed, landscape)
    found["IDB_LAYOUT_1UP_PORTRAIT"] = layout_preview(1, 0, False, False)
    found["IDB_LAYOUT_1UP_LANDSCAPE"] = layout_preview(1, 0, False, True)
    for landscape, orientation in ((False, "PORTRAIT"), (True, "LANDSCAPE")):
        for mode, kind in enumerate(("ONE_SIDED", "LONG_EDGE", "SHORT_EDGE")):
            found["IDB_DUPLEX_%s_%s" % (orientation, kind)] = duplex_picture(landscape, mode)
    found["IDB_DUPLEX_LANDSCAPE_LONG_EDGE_SPARE"] = duplex_picture(True, 1)
    found["IDB_DUPLEX_PORTRAIT_SHORT_EDGE_SPARE"] = duplex_picture(False, 2)
    found["IDB_UNCOLLATED"] = collate_picture(False, False)
    found["IDB_COLLATED"] = collate_picture(True, False)
    found["IDB_COLLATED_OPPOSITE"] = collate_picture(True, True)
    found["IDB_UNCOLLATED_OPPOSITE"] = collate_picture(False, True)
    found["IDB_FEED"] = feed_picture(False)
    found["IDB_WATERMARK_TEXT_PAGE"] = watermark_page("text")
    found["IDB_WATERMARK_BITMAP_PAGE"] = watermark_page("bitmap")
    found["IDB_WATERMARK_LETTER"] = letter_picture()
    found["IDB_WATERMARK_ANGLE"] = angle_picture()
    found["IDB_WATERMARK_POSITION"] = position_picture()
    found["IDB_WATERMARK_BITMAP_FILE"] = bitmap_file_picture(False)
    found["IDB_WATERMARK_BITMAP_FILE_LIGHTENED"] = bitmap_file_picture(True)
    found["IDB_PAPER"] = paper_picture(0)
    found["IDB_PAPER_ADJUSTED"] = paper_picture(1)
    missing = set(IDS) - set(found)
    if missing:
        raise SystemExit("pcl6art.py: no picture drawn for " + ", ".join(sorted(missing)))
    return found


def mirrored(canvas):
    """The picture turned left to right."""
    other = canvas.copy()
    other.pixels = [row[::-1] for row in canvas.pixels]
    return other


def write_pictures(out, found, prefix, listing):
    """Writes the bitmaps as PREFIXb<id>.bmp and their list as LISTING."""
    lines = ["// The picture library's bitmaps, written by pcl6art.py.\n", '#include "Pcl6PictureRes.h"\n']
    for name, canvas in sorted(found.items(), key=lambda item: IDS[item[0]]):
        picture = "%sb%d.bmp" % (prefix, IDS[name])
        with open(os.path.join(out, picture), "wb") as f:
            f.write(bmp_bytes(canvas))
        lines.append('%s BITMAP "%s"\n' % (name, picture))
    with open(os.path.join(out, listing), "w") as f:
        f.writelines(lines)


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    found = pictures()
    write_pictures(out, found, "", "pictures.rci")
    # A right-to-left page mirrors what it draws: the pictures of the Arabic library are stored turned, so
    # that their pages, digits and slants read as on the printed sheet.
    write_pictures(out, {name: mirrored(c) for name, c in found.items()}, "rtl-", "pictures-rtl.rci")
    with open(os.path.join(out, "paper-sheet.bmp"), "wb") as f:
        f.write(bmp_bytes(paper_picture(1)))
    with open(os.path.join(out, "page-info.ico"), "wb") as f:
        f.write(ico_file([info_icon(18), info_icon(16), info_icon(32)]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
