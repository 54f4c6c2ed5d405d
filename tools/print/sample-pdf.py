#!/usr/bin/env python3
"""Writes a small PDF document for trying the print command and the fax path: A4 pages with a heading,
lines of text, a black bar, a mid-gray panel and a frame, so every tone of a fax page shows, and a black
square in the panel whose place tells the page (pages in the wrong order show even where only ink is
compared). With --text the pages are full of running text instead (a letter-like page, the usual fax;
scripts/bench prints these); with --photo each page is one gray photograph-like picture over the whole page
(smooth shades, edges and fine texture, the same for the same page number; scripts/bench measures the fax
image of such pages).

    sample-pdf.py OUT.pdf [--pages N] [--title TEXT] [--text | --photo]
"""
import argparse
import math
import random
import zlib

WORDS = ("the of and to in is that for it as was with be by on not he this are or his from at which but have an "
         "they you were her all she there would their we him been has when who will more no if out so said what "
         "up its about into than them can only other new some could time these two may then do first any my now "
         "such like our over man me even most made after also did many before must through back years where much "
         "your way well down should because each just those people how too little state good very make world "
         "still own see men work long get here between both life being under never day same another know while "
         "last might us great old year off come since against go came right used take three invoice delivery "
         "order printer quarterly schedule meeting transmission resolution department warehouse").split()


def page_content(number, count, title):
    ops = [
        "0 g 36 780 523 4 re f",                                   # black bar under the top margin
        "BT /F1 28 Tf 56 730 Td (%s) Tj ET" % escape(title),
        "BT /F1 14 Tf 56 700 Td (Page %d of %d) Tj ET" % (number, count),
        "0.5 g 56 420 240 200 re f",                               # mid-gray panel
        # The page's own mark, a black square in the panel, left on odd pages and right on even ones: wider than a
        # cell of a 12 x 16 grid over the page, and as near the page's middle as the frame's square.
        "0 g %d 440 80 80 re f" % (70 + (number - 1) % 2 * 130),
        "0 G 3 w 320 420 220 200 re S",                            # frame
        "0 g 340 440 80 80 re f",                                  # black square inside the frame
    ]
    y = 380
    for line in ("The quick brown fox jumps over the lazy dog.",
                 "0123456789 - fax page imaging: black, white and gray.",
                 "Sent through the print host to the fax printer."):
        ops.append("BT /F1 16 Tf 56 %d Td (%s) Tj ET" % (y, escape(line)))
        y -= 28
    ops.append("0 g 56 %d 483 2 re f" % (y - 10))                 # rule under the text
    return "\n".join(ops).encode("latin-1")


def text_page_content(number, count, title):
    """About sixty lines of 10-point running text under a 14-point heading, the same for the same page number."""
    rng = random.Random(number)
    ops = ["BT /F1 14 Tf 56 780 Td (%s - page %d of %d) Tj ET" % (escape(title), number, count)]
    y = 750
    while y > 60:
        words, width = [], 0
        while True:
            word = rng.choice(WORDS)
            if width + len(word) + 1 > 92:
                break
            words.append(word)
            width += len(word) + 1
        line = " ".join(words)
        ops.append("BT /F1 10 Tf 56 %d Td (%s) Tj ET" % (y, escape(line[0].upper() + line[1:] + ".")))
        y -= 12 if rng.random() > 0.12 else 24  # now and then a paragraph break
    return "\n".join(ops).encode("latin-1")


PHOTO_SIZE = (620, 877)  # pixels of the picture: about 75 dpi over an A4 page


def photo_pixels(number):
    """8-bit gray rows of a photograph-like picture: a lit sky-to-ground shade, soft round shapes with edges,
    and grain, so that the fax image is halftoned almost everywhere."""
    rng = random.Random(1000 + number)
    width, height = PHOTO_SIZE
    shapes = [(rng.uniform(0, width), rng.uniform(0, height), rng.uniform(40, 220), rng.uniform(-90, 90))
              for _ in range(9)]
    rows = bytearray()
    for y in range(height):
        row = bytearray(width)
        base = 200 - 120 * y / height
        for x in range(width):
            v = base + 25 * math.sin(x / 47.0 + number) * math.cos(y / 61.0)
            for cx, cy, r, shade in shapes:
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d < r * r:
                    v += shade * (1 - d / (r * r)) ** 0.5
            v += rng.randint(-12, 12)
            row[x] = 0 if v < 0 else 255 if v > 255 else int(v)
        rows += row
    return bytes(rows)


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def build(pages, title, text=False, photo=False):
    objects = []  # bodies; object n is objects[n - 1]

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(b"")
    tree = add(b"")
    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    kids = []
    for n in range(1, pages + 1):
        if photo:  # the picture over the page inside a 20-point margin
            data = zlib.compress(photo_pixels(n), 9)
            image = add(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                        b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % (*PHOTO_SIZE, len(data))
                        + data + b"\nendstream")
            content = b"q 555 0 0 802 20 20 cm /Im1 Do Q"
            resources = b"/XObject << /Im1 %d 0 R >>" % image
        else:
            content = (text_page_content if text else page_content)(n, pages, title)
            resources = b"/Font << /F1 %d 0 R >>" % font
        stream = add(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                        b"/Resources << %s >> >>" % (tree, stream, resources)))
    objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % tree
    objects[tree - 1] = (b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) +
                         b"] /Count %d >>" % len(kids))
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
    return bytes(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("--pages", type=int, default=2)
    parser.add_argument("--title", default="Quorel CedarFX fax")
    kind = parser.add_mutually_exclusive_group()
    kind.add_argument("--text", action="store_true", help="pages of running text")
    kind.add_argument("--photo", action="store_true", help="pages of one gray photograph-like picture each")
    args = parser.parse_args()
    if not 1 <= args.pages <= 500:
        parser.error("--pages must be 1 to 500")
    with open(args.out, "wb") as f:
        f.write(build(args.pages, args.title, args.text, args.photo))


if __name__ == "__main__":
    main()
