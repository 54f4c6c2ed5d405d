#!/usr/bin/env python3
"""Writes a small PDF document for trying the print command and the fax path: A4 pages with a heading,
lines of text, a black bar, a mid-gray panel and a frame, so every tone of a fax page shows.

    sample-pdf.py OUT.pdf [--pages N] [--title TEXT]
"""
import argparse


def page_content(number, count, title):
    ops = [
        "0 g 36 780 523 4 re f",                                   # black bar under the top margin
        "BT /F1 28 Tf 56 730 Td (%s) Tj ET" % escape(title),
        "BT /F1 14 Tf 56 700 Td (Page %d of %d) Tj ET" % (number, count),
        "0.5 g 56 420 240 200 re f",                               # mid-gray panel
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


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def build(pages, title):
    objects = []  # bodies; object n is objects[n - 1]

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(b"")
    tree = add(b"")
    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    kids = []
    for n in range(1, pages + 1):
        content = page_content(n, pages, title)
        stream = add(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                        b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (tree, stream, font)))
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
    args = parser.parse_args()
    if not 1 <= args.pages <= 500:
        parser.error("--pages must be 1 to 500")
    with open(args.out, "wb") as f:
        f.write(build(args.pages, args.title))


if __name__ == "__main__":
    main()
