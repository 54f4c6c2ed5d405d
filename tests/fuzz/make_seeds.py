#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz harnesses into seeds/<harness>/ (kept in the repository; run again
only to renew them). Each seed is a small well-formed input of its format, built from the format alone."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def put(harness, name, data):
    folder = os.path.join(HERE, "seeds", harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def head(command, subtype, length, status=0):
    return struct.pack("<8I", 0x4D465031, command, subtype, 0, status, length, 0, 0)


def main():
    put("vcard", "two-cards.vcf", b"BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Alice\r\nTEL;WORK;FAX:123\r\nEND:VCARD\r\n\r\n"
        b"BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bob Smith\r\nTEL;WORK;FAX:+49-30-555\r\nEND:VCARD\r\n\r\n")
    put("vcard", "version3.vcf", b"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nFN:Jane Doe\r\n"
        b"TEL;TYPE=WORK,FAX:+1-555-0100\r\nEND:VCARD\r\n")
    put("csv", "exported.csv", "姓名,传真号码\r\nAlice,123\r\n\"Smith, John\",456\r\n".encode("gbk"))
    put("csv", "quoted.csv", b"Name,Fax Number\r\n\"Say \"\"hi\"\"\",1\r\nPlain,2\r\n\r\nlast,3")
    put("csv", "multiline.csv", b"Name,Fax Number\r\n\"Acme Corp\r\nAttn: Billing, 0399\",0311 111 111\r\nBob,032\r\n")
    put("vcard", "folded.vcf", b"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Alice\r\n  Smith\r\nTEL;WORK;FAX:0311\r\n 111111\r\n"
        b"NOTE:TEL;WORK;FAX:0399\r\nEND:VCARD\r\n")
    put("vcard", "quoted-printable.vcf", b"BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:old=0D=0A=\r\n"
        b"FN:Old=0D=0A=\r\nTEL;WORK;FAX:0399\r\nfn:Alice\r\ntel;work;fax:+44 (0)20 7946 0000\r\nend:vcard\r\n")
    put("csv", "columns.csv", b"Name,Fax,Notes\r\nAlice,0311 111 111,\r\nKunde;Fax;Umsatz\r\nMeier;0711;12,50\r\n")
    put("csv", "semicolon.csv", b"Name;Fax\r\nMeier;0711 123456\r\n")
    put("csv", "own-numbers.csv", b"??,????\r\nAlice ,123+456\r\nB,*\r\nC,-\r\n")
    put("csv", "utf16.csv", "Name,Fax\r\nA,0311111111\r\n".encode("utf-16-le"))
    put("vcard", "agent.vcf", b"BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Boss\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
        b"FN:Agent\r\nTEL;WORK;FAX:032\r\nEND:VCARD\r\nTEL;WORK;FAX:031\r\nEND:VCARD\r\n")
    numbers = [b"0215550101", b"+49 30 555"]
    info = b"000000-FAXINFO-00001" + bytes([len(numbers)]) + b"".join(n.ljust(32, b"\0") for n in numbers)
    put("jobinfo", "cover", info + b"\x01" + b"1Cover".ljust(32, b"\0"))
    put("jobinfo", "no-cover", info + b"\x00" + bytes(32))
    put("jobinfo", "cancelled", b"")
    speed = bytes([1, 2]) + bytes([1]) + b"Alice".ljust(32, b"\0") + b"123".ljust(32, b"\0") + \
        bytes([7]) + b"B" * 32 + b"4" * 32
    put("devicepayload", "speeddials", speed)
    groups = bytes([2, 1, 201]) + b"Team".ljust(32, b"\0") + bytes([2, 1, 7]) + bytes(97)
    put("devicepayload", "groups", groups)
    put("devicepayload", "reply-with-head", head(15, 1, len(speed)) + speed)
    # What the device sends back, as the link receives it: a read (its two replies back to back), a write,
    # a device message ahead of a reply, and a failed read with no payload.
    put("deviceframing", "read", head(15, 1, len(speed)) + speed + head(15, 2, len(groups)) + groups)
    put("deviceframing", "write", head(16, 1, 0) + head(16, 2, 0))
    put("deviceframing", "device-message", head(17, 0, 0, status=2) + head(15, 1, 2) + bytes([1, 0]))
    put("deviceframing", "read-failed", head(15, 1, 0, status=1))
    record = struct.pack("<3i", 1, 14, 5) + b"Bob".ljust(258, b"\0") + b"Alice".ljust(258, b"\0") + \
        b"Quarterly report".ljust(258, b"\0") + b"Two pages follow.".ljust(1502, b"\0")
    put("phonebookdat", "phonebook.dat", b"000000-PHONEBOOK-0010" + record)
    settings = (b"<object:cfgobj,type:null,len:0,childobjs:2>\n"
                b"<object:Favorites,type:string,len:5,childobjs:0>Hello<endobj>\n"
                b"<object:Papers,type:binary,len:4,childobjs:1>\x01\x02\x03\x04"
                b"<object:P00,type:null,len:0,childobjs:0>\n<endobj>\n<endobj>\n<endobj>\n")
    put("pcl6settings", "tree", settings)

    # A settings file's shape: shelves under "UIParam" with custom paper records (72 bytes), whole and with
    # the second record's header damaged, so that the reader goes on past damage to the next whole record.
    def obj(name, type_, body=b"", children=()):
        out = b"<object:%s,type:%s,len:%d,childobjs:%d>" % (name, type_, len(body), len(children))
        return out + (body if body else b"\n") + b"".join(children) + b"<endobj>\n"
    papers = [obj(n, b"binary", bytes([i]) * 60 + b"<>\n" + bytes(9)) for i, n in enumerate([b"A", b"B", b"C"])]
    shelves = obj(b"cfgobj", b"null", children=[obj(b"version", b"string", b"1.001\0"), obj(b"UIParam", b"null", children=[
        obj(b"savesetting", b"null"), obj(b"cuspapersetting", b"null", children=papers), obj(b"watermarksetting", b"null")])])
    put("pcl6settings", "shelves", shelves)
    at = shelves.index(b"<object:B,")
    put("pcl6settings", "shelves-damaged", shelves[:at + 3] + b"\xff" + shelves[at + 4:])
    # Records where no shelf is read: one directly under the root, two that lost their names.
    moved = obj(b"cfgobj", b"null", children=[obj(b"version", b"string", b"1.001\0"), obj(b"UIParam", b"null", children=[
        obj(b"cuspapersetting", b"null", children=[papers[0], papers[1].replace(b"<object:B,", b"<object:,")]),
        obj(b"cursetting", b"null", children=[papers[2].replace(b"<object:C,", b"<object:,")])]), papers[2]])
    put("pcl6settings", "moved-unnamed", moved)
    entry = "Arial".encode("utf-16-le").ljust(512, b"\0") + struct.pack("<H", 3) + bytes(512)
    put("fontfile", "two", struct.pack("<I", 2) + entry + entry)
    put("fontfile", "count-too-large", struct.pack("<I", 9) + entry)
    golden = os.path.join(ROOT, "tests", "FaxSrc", "FaxUI", "golden", "default-a4.bin")
    with open(golden, "rb") as f:
        fax = f.read()
    put("faxdevmode", "default-a4", fax)
    put("faxdevmode", "public-only", fax[:68] + struct.pack("<HH", 220, 0) + fax[72:220])
    # The PCL6 record: the public part with the printer's name, then "PRIV" and zeros.
    pub = bytearray(220)
    pub[0:64] = "Quorel CedarFX Series PCL6".encode("utf-16-le").ljust(64, b"\0")
    struct.pack_into("<HHHH", pub, 64, 0x401, 0x600, 220, 5052)
    put("pcl6devmode", "private", bytes(pub) + b"PRIV" + bytes(5048))
    put("pcl6devmode", "public-only", bytes(pub[:68]) + struct.pack("<HH", 220, 0) + bytes(pub[72:]))
    # An older version's record: 156 bytes, spec 0x320, no private part; landscape, 7 copies, Legal, and a
    # form name cut by the record's end.
    old = bytearray(pub[:156])
    struct.pack_into("<HHHHIhhhh", old, 64, 0x320, 0x600, 156, 0, 0x103, 2, 5, 0, 0)
    struct.pack_into("<h", old, 86, 7)
    old[102:156] = "X".encode("utf-16-le") * 27
    put("pcl6devmode", "older-156", bytes(old))
    with open(os.path.join(ROOT, "FaxSrc", "FaxUI", "qocedarfaxuicfg.xml"), "rb") as f:
        put("faxxml", "qocedarfaxuicfg.xml", f.read())
    frame = b"\x21\xf9\x04\x04\x0a\x00\x00\x00" + b"\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00"
    put("gif", "two-frames.gif", b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
        b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00" + frame + frame + b"\x3b")
    put("gif", "plain.gif", b"GIF87a\x01\x00\x01\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"
        b"\x02\x02\x44\x01\x00\x3b")
    ready = bytes([0, 10, 80, 0]) + "HOST".encode("utf-16-le").ljust(32, b"\0") + b"\xff\xff\xff\xff" + bytes(20)
    error = bytes([5, 10, 80, 2]) + bytes(32) + struct.pack("<I", 0xFFFFFFFB) + bytes([0, 0, 2, 0, 0, 0, 0, 2]) + bytes(12)
    put("statusblock", "ready", ready)
    put("statusblock", "error", error)
    oid = bytes([0x2B, 0x06, 0x01, 0x04, 0x01, 0x83, 0x9C, 0x51, 0x01, 0x01, 0x03, 0x10, 0x02])

    def tlv(tag, body):
        return bytes([tag, len(body)]) if len(body) < 128 else bytes([tag, 0x81, len(body)])

    def ber(tag, body):
        return tlv(tag, body) + body
    binding = ber(0x30, ber(0x30, ber(0x06, oid) + ber(0x04, ready)))
    pdu = ber(0xA2, ber(0x02, b"\0") + ber(0x02, b"\0") + ber(0x02, b"\0") + binding)
    put("snmp", "reply", ber(0x30, ber(0x02, b"\0") + ber(0x04, b"public") + pdu))
    ini = "[Quorel CedarFX Series PCL6]\r\nPortType=1\r\nStatus=128\r\nValueCode=128\r\nJobOwner=HOST\r\n" \
          "DeviceName=\\\\?\\usb#vid_f0c3&pid_ce0f#1\r\n[A]\r\nTonerLow=2\r\n"
    put("statusfile", "two-printers", b"\xff\xfe" + ini.encode("utf-16-le"))
    put("cmdline", "address-book", " -Quorel CedarFX Fax -1 -0 -12 -USB001".encode("utf-16-le"))
    put("cmdline", "monitor-hidden", "-KV8261".encode("utf-16-le"))
    put("cmdline", "model", "CedarFX 4100".encode("utf-16-le"))
    put("cmdline", "fax-monitor", 'C:\\windows\\system32\\spool\\drivers\\x64\\3\\qocedarfaxmon.exe '
        '-"Quorel CedarFX Fax" -49'.encode("utf-16-le"))
    put("cmdline", "popup", ' "Quorel CedarFX Series PCL6" '.encode("utf-16-le"))


if __name__ == "__main__":
    sys.exit(main())
