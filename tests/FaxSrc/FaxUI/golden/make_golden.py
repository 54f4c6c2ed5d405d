#!/usr/bin/env python3
"""Writes the default fax DEVMODEs of the driver "Quorel CedarFX Fax" for a Letter country and an A4
country, built field by field from the documented DEVMODEW layout (not from the library's code):
default-letter.bin and default-a4.bin, 5064 bytes each."""
import struct
import sys

DRIVER = "Quorel CedarFX Fax"
FIELDS = 0x12D0F


def default(paper, length, width, form):
    dm = bytearray(5064)
    name = DRIVER[:31].encode("utf-16-le")
    dm[0:len(name)] = name
    struct.pack_into("<HHHHI", dm, 64, 0x0401, 0x0500, 220, 4844, FIELDS)
    # orientation, paper, length, width, scale, copies, source, quality, color, duplex, y resolution
    struct.pack_into("<hhhhhhhhhhh", dm, 76, 1, paper, length, width, 0, 1, 0, 200, 1, 0, 200)
    f = form.encode("utf-16-le")
    dm[102:102 + len(f)] = f
    return bytes(dm)


out = sys.argv[1] if len(sys.argv) > 1 else "."
with open(out + "/default-letter.bin", "wb") as fh:
    fh.write(default(1, 2794, 2159, "Letter"))
with open(out + "/default-a4.bin", "wb") as fh:
    fh.write(default(9, 2970, 2100, "A4"))
