#!/usr/bin/env python3
"""Writes the font files of the font substitution tests into a folder.

    fontfixtures.py FOLDER

Made from the DejaVu fonts of the machine: a collection of three of them, an OpenType ("OTTO") file, files cut
short, a collection that claims 0xFFFFFFFF fonts, and small fonts of our own whose 'name' table holds exactly
the records a case needs (a table or a string past the end of the file or of its table, a Macintosh-only name, an
odd UTF-16 length).
"""
import os
import struct
import sys

DEJAVU = "/usr/share/fonts/truetype/dejavu/"


def tables_of(data):
    """The table records of a TrueType file: (tag, checksum, offset, length)."""
    count = struct.unpack_from(">H", data, 4)[0]
    return [struct.unpack_from(">4sIII", data, 12 + 16 * i) for i in range(count)]


def collection(paths):
    """A TrueType collection of the fonts: each font's offset table and records, its tables copied after them."""
    fonts = [open(p, "rb").read() for p in paths]
    header = 12 + 4 * len(fonts)
    directory_sizes = [12 + 16 * len(tables_of(f)) for f in fonts]
    at = header + sum(directory_sizes)
    offsets, directories, bodies = [], [], []
    position = header
    for font, size in zip(fonts, directory_sizes):
        offsets.append(position)
        position += size
        records = []
        for tag, checksum, offset, length in tables_of(font):
            body = font[offset:offset + length]
            records.append(struct.pack(">4sIII", tag, checksum, at, length))
            padded = body + b"\0" * (-len(body) % 4)
            bodies.append(padded)
            at += len(padded)
        directories.append(font[:12] + b"".join(records))
    head = b"ttcf" + struct.pack(">HHI", 1, 0, len(fonts)) + b"".join(struct.pack(">I", o) for o in offsets)
    return head + b"".join(directories) + b"".join(bodies)


def name_table(records):
    """records: (platform, encoding, language, name id, bytes); a bytes of None points past the strings, an int
    is the length of a string that starts right where the table ends."""
    strings = b"".join(r[4] for r in records if isinstance(r[4], bytes))
    end = 6 + 12 * len(records) + len(strings)
    strings = b""
    entries = []
    for platform, encoding, language, name_id, text in records:
        if text is None:
            entries.append(struct.pack(">6H", platform, encoding, language, name_id, 8, 0x7000))
            continue
        if isinstance(text, int):
            entries.append(struct.pack(">6H", platform, encoding, language, name_id, text,
                                       end - (6 + 12 * len(records))))
            continue
        entries.append(struct.pack(">6H", platform, encoding, language, name_id, len(text), len(strings)))
        strings += text
    head = struct.pack(">3H", 0, len(records), 6 + 12 * len(records))
    return head + b"".join(entries) + strings


def sfnt(name, name_length=None, name_offset=None):
    """A one-table TrueType file: its 'name' table, whose record may claim another length or offset."""
    offset = 12 + 16
    record = struct.pack(">4sIII", b"name", 0, offset if name_offset is None else name_offset,
                         len(name) if name_length is None else name_length)
    return struct.pack(">IHHHH", 0x00010000, 1, 16, 0, 0) + record + name


def utf16(text):
    return text.encode("utf-16-be")


def main(folder):
    os.makedirs(folder, exist_ok=True)

    def write(file, data):
        with open(os.path.join(folder, file), "wb") as f:
            f.write(data)

    sans = open(DEJAVU + "DejaVuSans.ttf", "rb").read()
    write("three.ttc", collection([DEJAVU + f for f in ("DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf")]))
    write("otto.ttf", b"OTTO" + sans[4:])
    write("cut-records.ttf", sans[:40])
    name = [r for r in tables_of(sans) if r[0] == b"name"][0]
    write("cut-name.ttf", sans[:name[2] + 20])
    write("huge.ttc", b"ttcf" + struct.pack(">HHI", 1, 0, 0xFFFFFFFF) + struct.pack(">I", 16) + sans[:64])
    write("offset-past-end.ttc", b"ttcf" + struct.pack(">HHI", 1, 0, 2) + struct.pack(">II", 20, 0x7FFFFFF0) +
          sans[:200])
    us = (3, 1, 0x409, 4, utf16("Fixture Regular"))
    write("table-past-end.ttf", sfnt(name_table([us]), name_offset=0x10000))
    write("table-longer.ttf", sfnt(name_table([us]), name_length=0x10000))
    write("string-past-end.ttf", sfnt(name_table([us, (3, 1, 0x409, 4, None)])))
    # A string inside the file but past its table: the bytes after the table are not the font's name.
    outside = utf16("Outside")
    write("string-past-table.ttf", sfnt(name_table([us, (3, 1, 0x409, 4, len(outside))])) + outside)
    write("mac-only.ttf", sfnt(name_table([(1, 0, 0, 4, b"Mac Fixture")])))
    write("odd-length.ttf", sfnt(name_table([(3, 1, 0x409, 4, utf16("Odd") + b"\x41")])))
    write("later-wins.ttf", sfnt(name_table([(1, 0, 0, 4, b"First"), (3, 1, 0x409, 1, utf16("Family")),
                                             (3, 1, 0x409, 4, utf16("Second"))])))
    write("german-only.ttf", sfnt(name_table([(3, 1, 0x407, 4, utf16("Nur Deutsch"))])))
    write("long.ttf", sfnt(name_table([(3, 1, 0x409, 4, utf16("L" * 400))])))
    write("not-a-font.txt", b"hello")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
