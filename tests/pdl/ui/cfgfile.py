#!/usr/bin/env python3
"""An independent reader and writer of the PCL6 user settings file ("sprucesettings.dat").

Written from the file format alone: an object is the header
"<object:NAME,type:TYPE,len:N,childobjs:M>" (followed by LF only when N <= 0), N raw data bytes, M child
objects, then "<endobj>" and LF. Names are UTF-8.

  cfgfile.py check-stores FILE   checks the records the C++ test stored, and that writing the parsed tree
                                 gives the file's bytes back
  cfgfile.py add-records FILE    adds records of its own (replacing the file through a temporary file)
  cfgfile.py check-profiles FILE COUNT   checks that FILE parses and holds profiles P00..P(COUNT-1)
  cfgfile.py check-watermarks FILE ID|NAME[|TEXT] ...   checks that the watermark records are exactly these,
                                 in this order (an 816-byte record each, named as its record says)
  cfgfile.py check-paper FILE NAME ID UNIT WIDTH LENGTH   checks the custom paper NAME: its 72-byte record
                                 names it and holds the id, the unit and the size in 600-dpi dots
  cfgfile.py add-profile FILE NAME FROM [FIELD=VALUE ...]   stores a copy of profile FROM as NAME with the
                                 fields changed (FIELD one of PROFILE_FIELDS)
  cfgfile.py check-profile FILE NAME [FIELD=VALUE ...]      checks that profile NAME is a whole record with
                                 those values
  cfgfile.py check-shelf FILE SHELF NAME ... [...]   checks that the records of SHELF are exactly NAME ... in
                                 this order (with a last "...", that they begin so), each of its shelf's length
"""
import os
import re
import struct
import sys

HEADER = re.compile(rb"<object:(.*?),type:([^,]*),len:(-?\d+),childobjs:(\d+)>", re.S)


class Obj:
    def __init__(self, name, type_, data=b"", children=None):
        self.name, self.type, self.data, self.children = name, type_, data, children or []

    def child(self, name):
        found = [c for c in self.children if c.name == name]
        if not found:
            raise AssertionError("no child %r under %r (has %r)" % (name, self.name, [c.name for c in self.children]))
        return found[0]


def parse(data):
    """Strict parse: the whole file is one object and nothing follows it."""
    def obj_at(pos):
        m = HEADER.match(data, pos)
        if not m:
            raise AssertionError("no object header at %d: %r" % (pos, data[pos:pos + 60]))
        name, type_, n, m_children = m.group(1).decode("utf-8"), m.group(2).decode(), int(m.group(3)), int(m.group(4))
        pos = m.end()
        body = b""
        if n > 0:
            body = data[pos:pos + n]
            if len(body) != n:
                raise AssertionError("data of %r cut short" % name)
            pos += n
        else:
            assert data[pos:pos + 1] == b"\n", "LF after an empty header"
            pos += 1
        children = []
        for _ in range(m_children):
            child, pos = obj_at(pos)
            children.append(child)
        assert data[pos:pos + 9] == b"<endobj>\n", "footer of %r at %d" % (name, pos)
        return Obj(name, type_, body, children), pos + 9

    root, end = obj_at(0)
    assert end == len(data), "bytes after the root object"
    return root


def serialize(obj):
    out = b"<object:%s,type:%s,len:%d,childobjs:%d>" % (obj.name.encode("utf-8"), obj.type.encode(), len(obj.data),
                                                        len(obj.children))
    if not obj.data:
        out += b"\n"
    out += obj.data
    for child in obj.children:
        out += serialize(child)
    return out + b"<endobj>\n"


def wide(data, offset, chars):
    raw = data[offset:offset + 2 * chars]
    text = raw.decode("utf-16-le")
    return text.split("\0", 1)[0]


def put_wide(buf, offset, chars, text, terminate=True):
    raw = text.encode("utf-16-le")
    assert len(raw) <= 2 * chars
    buf[offset:offset + len(raw)] = raw
    if terminate and len(raw) < 2 * chars:
        buf[offset + len(raw):offset + 2 * chars] = bytes(2 * chars - len(raw))


PRIV = 5052          # private part first in a profile record, then the 220-byte public part, then 512 zeros
DM_COPIES = PRIV + 86
DM_DEVICE = PRIV + 0
MULTIPLE_UP = 284
PASSWORD = 4872
SECURE_ON = 4868


# Fields of a profile record by name: (offset, struct format)
PROFILE_FIELDS = {
    "copies": (DM_COPIES, "h"), "collate": (PRIV + 100, "h"), "duplex": (PRIV + 94, "h"),
    "quality": (PRIV + 90, "h"), "papersize": (PRIV + 78, "h"), "paperlength": (PRIV + 80, "h"),
    "paperwidth": (PRIV + 82, "h"), "dmsize": (PRIV + 68, "H"), "driverextra": (PRIV + 70, "H"),
    "multipleup": (MULTIPLE_UP, "h"), "opposite": (10, "h"), "qualitycheck": (268, "H"),
}


def field_values(pairs):
    values = {}
    for pair in pairs:
        name, value = pair.split("=", 1)
        assert name in PROFILE_FIELDS, "unknown field " + name
        values[name] = int(value, 0)
    return values


def write_tree(path, root):
    temp = path + ".py-tmp"
    with open(temp, "wb") as f:
        f.write(serialize(root))
    os.replace(temp, path)


def add_profile(path, name, source, pairs):
    root = parse(open(path, "rb").read())
    profiles = containers(root, ("savesetting",)).child("savesetting")
    record = bytearray(profiles.child(source).data)
    for field, value in field_values(pairs).items():
        offset, fmt = PROFILE_FIELDS[field]
        struct.pack_into("<" + fmt, record, offset, value)
    profiles.children = [c for c in profiles.children if c.name != name] + [Obj(name, "binary", bytes(record))]
    write_tree(path, root)


def check_profile(path, name, pairs):
    root = parse(open(path, "rb").read())
    record = containers(root, ("savesetting",)).child("savesetting").child(name)
    assert record.type == "binary" and len(record.data) == 5784, (record.type, len(record.data))
    assert record.data[:4] == b"PRIV"
    assert record.data[PASSWORD:PASSWORD + 10] == bytes(10), "the PIN is never stored"
    for field, value in field_values(pairs).items():
        offset, fmt = PROFILE_FIELDS[field]
        got = struct.unpack_from("<" + fmt, record.data, offset)[0]
        assert got == value, "%s of %r is %d, not %d" % (field, name, got, value)


def containers(root, needed=("savesetting", "cursetting", "cuspapersetting", "watermarksetting")):
    assert root.name == "cfgobj" and root.type == "null"
    version = root.child("version")
    assert version.type == "string" and version.data == b"1.001\0", version.data
    params = root.child("UIParam")
    names = [c.name for c in params.children]
    for name in needed:
        assert name in names, names
    return params


def check_stores(path):
    data = open(path, "rb").read()
    root = parse(data)
    assert serialize(root) == data, "writing the parsed tree gives other bytes"
    params = containers(root)
    profiles = params.child("savesetting")
    draft = profiles.child("Draft ü")
    assert draft.type == "binary" and len(draft.data) == 5784
    assert draft.data[:4] == b"PRIV"
    assert struct.unpack_from("<h", draft.data, DM_COPIES)[0] == 3
    assert struct.unpack_from("<h", draft.data, MULTIPLE_UP)[0] == 4
    assert draft.data[PASSWORD:PASSWORD + 10] == bytes(10), "the PIN is never stored"
    assert draft.data[5272:] == bytes(512)
    assert wide(draft.data, DM_DEVICE, 32) == "Quorel CedarFX Series PCL6"
    current = params.child("cursetting")
    assert [c.name for c in current.children] == ["Draft ü"]
    paper = params.child("cuspapersetting").child("Photo")
    assert len(paper.data) == 72
    width, length = struct.unpack_from("<HH", paper.data, 0)
    paper_id, _, unit = struct.unpack_from("<HHI", paper.data, 56)
    fw, fl = struct.unpack_from("<ff", paper.data, 64)
    assert (width, length, paper_id, unit) == (2400, 3600, 290, 1), (width, length, paper_id, unit)
    assert abs(fw - 2400.4) < 0.01 and abs(fl - 3599.6) < 0.01
    assert wide(paper.data, 4, 26) == "Photo"
    mark = params.child("watermarksetting").child("Secret")
    assert len(mark.data) == 816
    wid, wtype = struct.unpack_from("<hh", mark.data, 0)
    assert (wid, wtype) == (5, 1)
    assert wide(mark.data, 4, 33) == "Secret"
    assert wide(mark.data, 70, 65) == "Top <endobj>\n secret>"
    assert struct.unpack_from("<h", mark.data, 794)[0] == -45
    assert struct.unpack_from("<I", mark.data, 804)[0] == 0x0000FF


def add_records(path):
    root = parse(open(path, "rb").read())
    params = containers(root)
    profiles = params.child("savesetting")
    record = bytearray(profiles.child("Draft ü").data)
    struct.pack_into("<h", record, DM_COPIES, 42)
    struct.pack_into("<h", record, MULTIPLE_UP, 16)
    struct.pack_into("<i", record, SECURE_ON, 1)
    put_wide(record, PASSWORD, 5, "9999")
    profiles.children.append(Obj("PyProfile", "binary", bytes(record)))

    paper = bytearray(72)
    struct.pack_into("<HH", paper, 0, 3000, 4000)
    put_wide(paper, 4, 26, "PyPaper")
    struct.pack_into("<HHIff", paper, 56, 300, 0, 1, 3000.25, 3999.75)
    papers = params.child("cuspapersetting")
    papers.children.append(Obj("PyPaper", "binary", bytes(paper)))
    long_name = bytearray(paper)
    put_wide(long_name, 4, 26, "N" * 26, terminate=False)  # no terminator in the field
    struct.pack_into("<H", long_name, 56, 301)
    papers.children.append(Obj("Unterminated", "binary", bytes(long_name)))

    mark = bytearray(816)
    struct.pack_into("<hh", mark, 0, 7, 1)
    put_wide(mark, 4, 33, "PyMark")
    put_wide(mark, 70, 65, "from <endobj>\n python >")
    put_wide(mark, 200, 32, "Arial")
    struct.pack_into("<hhhhhhhhhhIhhhh", mark, 784, 48, 0, 0, 1, 0, 30, 0, 5, 0, 1, 0xFF00, 0, 50, 50, 1)
    marks = params.child("watermarksetting")
    marks.children.append(Obj("PyMark", "binary", bytes(mark)))
    wild = bytearray(mark)
    put_wide(wild, 4, 33, "W" * 33, terminate=False)
    put_wide(wild, 70, 65, "T" * 65, terminate=False)
    struct.pack_into("<h", wild, 0, 8)
    marks.children.append(Obj("Wild", "binary", bytes(wild)))

    write_tree(path, root)


def check_profiles(path, count):
    root = parse(open(path, "rb").read())
    names = [c.name for c in containers(root, ("savesetting",)).child("savesetting").children]
    for i in range(count):
        assert "P%02d" % i in names, names


def check_watermarks(path, expected):
    root = parse(open(path, "rb").read())
    marks = containers(root).child("watermarksetting").children
    found = []
    for mark in marks:
        assert mark.type == "binary" and len(mark.data) == 816, (mark.name, mark.type, len(mark.data))
        assert wide(mark.data, 4, 33) == mark.name, (mark.name, wide(mark.data, 4, 33))
        found.append((struct.unpack_from("<h", mark.data, 0)[0], mark.name, wide(mark.data, 70, 65)))
    for item, (mark_id, name, text) in zip(expected, found):
        parts = item.split("|", 2)
        assert (int(parts[0]), parts[1]) == (mark_id, name), (expected, found)
        if len(parts) == 3:
            assert parts[2] == text, (parts[2], text)
    assert len(expected) == len(found), (expected, found)


RECORD_LENGTHS = {"savesetting": 5784, "cursetting": 5784, "cuspapersetting": 72, "watermarksetting": 816}


def check_shelf(path, shelf, names):
    root = parse(open(path, "rb").read())
    records = containers(root).child(shelf).children
    for record in records:
        assert record.type == "binary" and len(record.data) == RECORD_LENGTHS[shelf], (record.name, len(record.data))
    found = [record.name for record in records]
    if names and names[-1] == "...":
        names = names[:-1]
        found = found[:len(names)]
    assert found == names, (shelf, found, names)


def check_paper(path, name, paper_id, unit, width, length):
    root = parse(open(path, "rb").read())
    paper = containers(root, ("cuspapersetting",)).child("cuspapersetting").child(name)
    assert paper.type == "binary" and len(paper.data) == 72, (paper.type, len(paper.data))
    assert wide(paper.data, 4, 26) == name, wide(paper.data, 4, 26)
    got_width, got_length = struct.unpack_from("<HH", paper.data, 0)
    got_id, _, got_unit = struct.unpack_from("<HHI", paper.data, 56)
    float_width, float_length = struct.unpack_from("<ff", paper.data, 64)
    assert (got_id, got_unit, got_width, got_length) == (paper_id, unit, width, length), \
        (got_id, got_unit, got_width, got_length)
    assert abs(float_width - width) <= 0.5 and abs(float_length - length) <= 0.5, (float_width, float_length)


def main():
    if len(sys.argv) < 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        raise SystemExit(0 if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help") else 2)
    command, path = sys.argv[1], sys.argv[2]
    if command == "check-stores":
        check_stores(path)
    elif command == "add-records":
        add_records(path)
    elif command == "check-profiles":
        check_profiles(path, int(sys.argv[3]))
    elif command == "check-watermarks":
        check_watermarks(path, sys.argv[3:])
    elif command == "check-paper":
        check_paper(path, sys.argv[3], *(int(arg) for arg in sys.argv[4:8]))
    elif command == "add-profile":
        add_profile(path, sys.argv[3], sys.argv[4], sys.argv[5:])
    elif command == "check-profile":
        check_profile(path, sys.argv[3], sys.argv[4:])
    elif command == "check-shelf":
        check_shelf(path, sys.argv[3], sys.argv[4:])
    else:
        raise SystemExit("unknown command " + command)
    print("cfgfile.py %s: ok" % command)


if __name__ == "__main__":
    main()
