#!/usr/bin/env python3
"""An independent reader of the fax job hand-off files and the cover defaults file, for the tests.

    jobfiles.py info FILE            the info file's fields, one per line
    jobfiles.py cover FILE W H       checks a cover page of W x H pixels holding only 0x00 and 0xFF
    jobfiles.py defaults FILE        the fields of "phonebook.dat"
"""
import struct
import sys


def info(path):
    data = open(path, "rb").read()
    print("size=%d" % len(data))
    if len(data) == 0:
        return
    magic, count = struct.unpack_from("<20sB", data, 0)
    print("magic=%s" % magic.decode("ascii"))
    print("count=%d" % count)
    for i in range(count):
        (slot,) = struct.unpack_from("<32s", data, 21 + 32 * i)
        terminated = b"\0" in slot
        print("number%d=%s%s" % (i, slot.split(b"\0")[0].decode("latin-1"), "" if terminated else " (full slot)"))
    flag, name = struct.unpack_from("<B32s", data, 21 + 32 * count)
    print("cover=%d" % flag)
    print("name=%s" % name.split(b"\0")[0].decode("latin-1"))
    print("tail=%d" % (len(data) - (54 + 32 * count)))


def cover(path, w, h):
    data = open(path, "rb").read()
    if len(data) != w * h:
        print("size %d, expected %d" % (len(data), w * h))
        return
    others = set(data) - {0, 255}
    ink = data.count(0)
    print("ok ink=%d others=%d" % (ink, len(others)))


def defaults(path):
    data = open(path, "rb").read()
    print("size=%d" % len(data))
    magic, flag, style, lang = struct.unpack_from("<21siii", data, 0)
    print("magic=%s" % magic.decode("ascii"))
    print("save=%d style=%d language=%d" % (flag, style, lang))
    for name, off, size in (("recipient", 33, 258), ("sender", 291, 258), ("subject", 549, 258), ("remarks", 807, 1502)):
        (raw,) = struct.unpack_from("<%ds" % size, data, off)
        print("%s=%s" % (name, raw.split(b"\0")[0].decode("cp1252", "replace")))
    print("nonzero=%d" % sum(1 for b in data[21:] if b))


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "info":
        info(sys.argv[2])
    elif kind == "cover":
        cover(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif kind == "defaults":
        defaults(sys.argv[2])
