#!/usr/bin/env python3
"""Reference of the Layout page's preview drawing at scale 100, independent of the C++ code.

  preview.py check IN.bmp OUT.bmp DENSITY ROTATE

IN is the picture (24-bit BMP), OUT what the library drew from it; the exit code is 0 when OUT is the picture
with the density applied to its inner pixels (0 lighter by 120, 1 unchanged, 2 darker by 40; white pixels
stay white) and, with ROTATE 1, turned by 180 degrees.
"""
import struct
import sys


def read_bmp(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise SystemExit("%s: not a BMP" % path)
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, planes, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24:
        raise SystemExit("%s: %d bits per pixel, 24 expected" % (path, bits))
    stride = (3 * width + 3) // 4 * 4
    rows = []  # top row first
    for r in range(abs(height)):
        row = r if height < 0 else abs(height) - 1 - r
        start = offset + row * stride
        rows.append([tuple(data[start + 3 * x:start + 3 * x + 3]) for x in range(width)])
    return width, abs(height), rows


def expected(width, height, rows, density, rotate):
    stride = (3 * width + 3) // 4 * 4
    out = [list(row) for row in rows]
    amount = {0: 120, 2: -40}.get(density)
    if amount is not None:
        # Inner rows 2 < r < h - 2 counted from the bottom row (the DIB's first), inner byte offsets 6 < j < stride - 6.
        for r in range(height):
            if not (2 < r and r + 2 < height):
                continue
            y = height - 1 - r
            for x in range(width):
                j = 3 * x
                if not (6 < j < stride - 6):
                    continue
                b0, b1, b2 = out[y][x]
                if (30 * b0 + 59 * b1 + 11 * b2 + 50) // 100 == 255:
                    continue
                out[y][x] = tuple(max(0, min(255, c + amount)) for c in (b0, b1, b2))
    if rotate:
        out = [list(reversed(row)) for row in reversed(out)]
    return out


def main(argv):
    if len(argv) != 6 or argv[1] != "check":
        print(__doc__)
        return 2
    width, height, picture = read_bmp(argv[2])
    w2, h2, drawn = read_bmp(argv[3])
    if (w2, h2) != (width, height):
        print("size %dx%d, expected %dx%d" % (w2, h2, width, height))
        return 1
    want = expected(width, height, picture, int(argv[4]), int(argv[5]))
    bad = [(x, y) for y in range(height) for x in range(width) if tuple(drawn[y][x]) != tuple(want[y][x])]
    if bad:
        x, y = bad[0]
        print("%d pixels differ; first at (%d, %d): %s, expected %s" % (len(bad), x, y, drawn[y][x], want[y][x]))
        return 1
    print("preview matches: %dx%d density %s rotate %s" % (width, height, argv[4], argv[5]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
