"""What a received fax page shows, against an outside rendering of the same document: the page's ink (the
share of black pixels) in each cell of a grid over the fax frame, compared with the darkness poppler's
pdftoppm gives the same cells when it renders the PDF page in gray at the fax resolution and the page lies
centred on the frame, as the print command lays a document out. Halftoning turns a gray into the same share
of black dots, so the two agree cell by cell within INK_TOLERANCE; a page shifted, mirrored, turned or
another page does not.

Frames are read with ImageMagick (libtiff underneath) as PBM, renderings with pdftoppm as PGM.
"""
import os
import re
import struct
import subprocess
import tempfile

COLUMNS, ROWS = 12, 16
# Largest difference allowed in a cell between the fax page's ink and the rendering's darkness (shares of
# the cell). Measured on the sample pages: at most 0.09 at 200 x 100 dpi, 0.07 at 200 x 200, 0.06 at
# 200 x 400 and 0.05 at 300 x 300, in the cells of the gray panel, whose halftone the driver makes a little
# darker than the mean gray. The same pages mirrored differ by 0.5 in some cell, turned upside down by 0.76.
INK_TOLERANCE = 0.12


def _netpbm(data):
    """(magic, width, height, maxval, pixels) of one binary PBM (P4) or PGM (P5) image."""
    fields, at = [], 0
    want = 3
    while len(fields) < want:
        m = re.compile(rb"\s*(#[^\n]*\n\s*)*(\S+)").match(data, at)
        fields.append(m.group(2))
        at = m.end()
        if fields[0] == b"P5":
            want = 4
    return fields[0], int(fields[1]), int(fields[2]), int(fields[3]) if want == 4 else 1, data[at + 1:]


def frame_ink(tiff, index):
    """The share of black pixels in each cell of frame `index` of a bilevel TIFF: ROWS lists of COLUMNS."""
    pbm = subprocess.run(["convert", "%s[%d]" % (tiff, index), "pbm:-"], capture_output=True, check=True).stdout
    magic, width, height, _, bits = _netpbm(pbm)
    assert magic == b"P4", magic
    return _ink(width, height, bits)


def frames_ink(tiff):
    """frame_ink of every frame of a bilevel TIFF, for many frames: libtiff's tiffcp writes them uncompressed,
    whose strips are read here (ImageMagick takes a second or two a frame)."""
    with tempfile.TemporaryDirectory() as work:
        plain = os.path.join(work, "plain.tif")
        subprocess.run(["tiffcp", "-c", "none", tiff, plain], check=True)
        with open(plain, "rb") as f:
            data = f.read()
    order = {b"II": "<", b"MM": ">"}[data[:2]]
    kinds = {3: "H", 4: "I"}
    inks = []
    ifd = struct.unpack_from(order + "I", data, 4)[0]
    while ifd:
        count = struct.unpack_from(order + "H", data, ifd)[0]
        tags = {}
        for n in range(count):
            tag, kind, number, value = struct.unpack_from(order + "HHI4s", data, ifd + 2 + 12 * n)
            code = kinds.get(kind)
            if not code:
                continue
            size = struct.calcsize(code) * number
            raw = value if size <= 4 else data[struct.unpack(order + "I", value)[0]:][:size]
            tags[tag] = struct.unpack_from(order + code * number, raw)
        width, height = tags[256][0], tags[257][0]
        assert tags.get(259, (1,))[0] == 1 and tags.get(258, (1,))[0] == 1, "not an uncompressed bilevel frame"
        bits = b"".join(data[o:o + n] for o, n in zip(tags[273], tags[279]))
        if tags.get(262, (0,))[0] == 1:  # min-is-black: a set bit is white
            bits = bytes(b ^ 0xFF for b in bits)
        if tags.get(266, (1,))[0] == 2:  # the lowest bit first
            bits = bits.translate(bytes(int(format(b, "08b")[::-1], 2) for b in range(256)))
        inks.append(_ink(width, height, bits))
        ifd = struct.unpack_from(order + "I", data, ifd + 2 + 12 * count)[0]
    return inks


def _ink(width, height, bits):
    """The share of black pixels in each cell of a PBM image's bits."""
    stride = (width + 7) // 8
    masks = []
    for c in range(COLUMNS):
        left, right = width * c // COLUMNS, width * (c + 1) // COLUMNS
        masks.append(((1 << (right - left)) - 1) << (stride * 8 - right))
    sums = [[0] * COLUMNS for _ in range(ROWS)]
    for y in range(height):
        row = int.from_bytes(bits[y * stride:(y + 1) * stride], "big")
        if row:
            cells = sums[y * ROWS // height]
            for c, mask in enumerate(masks):
                cells[c] += (row & mask).bit_count()
    return _shares(sums, width, height)


def rendered_darkness(pdf, page, xdpi, ydpi, width, height):
    """The darkness (0 white .. 1 black) in each cell of a width x height fax frame of PDF page `page`
    (from 1), rendered by pdftoppm at xdpi x ydpi and centred on the frame."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "page")
        subprocess.run(["pdftoppm", "-gray", "-singlefile", "-f", str(page), "-l", str(page), "-rx", str(xdpi),
                        "-ry", str(ydpi), pdf, out], check=True)
        with open(out + ".pgm", "rb") as f:
            magic, w, h, maxval, gray = _netpbm(f.read())
    assert magic == b"P5" and maxval == 255, (magic, maxval)
    left, top = (width - w) // 2, (height - h) // 2
    sums = [[0] * COLUMNS for _ in range(ROWS)]
    edges = [width * c // COLUMNS for c in range(COLUMNS + 1)]
    for y in range(max(0, -top), min(h, height - top)):
        row = gray[y * w:(y + 1) * w]
        cells = sums[(y + top) * ROWS // height]
        for c in range(COLUMNS):
            a, b = max(edges[c] - left, 0), min(edges[c + 1] - left, w)
            if a < b:
                cells[c] += 255 * (b - a) - sum(row[a:b])
    return _shares([[v / 255 for v in cells] for cells in sums], width, height)


def rectangle_darkness(width, height, box):
    """The darkness in each cell of a width x height frame that is white but for one black rectangle, given as
    (left, top, right, bottom) in shares of the frame's width and height."""
    left, top, right, bottom = int(width * box[0]), int(height * box[1]), int(width * box[2]), int(height * box[3])
    sums = [[0] * COLUMNS for _ in range(ROWS)]
    for r in range(ROWS):
        rows = max(0, min(bottom, height * (r + 1) // ROWS) - max(top, height * r // ROWS))
        for c in range(COLUMNS):
            sums[r][c] = rows * max(0, min(right, width * (c + 1) // COLUMNS) - max(left, width * c // COLUMNS))
    return _shares(sums, width, height)


def _shares(sums, width, height):
    shares = []
    for r, cells in enumerate(sums):
        rows = (height * (r + 1) // ROWS) - (height * r // ROWS)
        shares.append([cells[c] / (rows * (width * (c + 1) // COLUMNS - width * c // COLUMNS))
                       for c in range(COLUMNS)])
    return shares


def worst_cell(seen, expected):
    """(difference, row, column) of the cell where the two grids differ most."""
    return max((abs(a - b), r, c) for r, (sr, er) in enumerate(zip(seen, expected))
               for c, (a, b) in enumerate(zip(sr, er)))


def describe(grid):
    """A grid as rows of percentages, for a failure message."""
    return "\n".join(" ".join("%3d" % round(100 * v) for v in row) for row in grid)
