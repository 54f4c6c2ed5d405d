#!/usr/bin/env python3
"""An independent decoder of the 5272-byte PCL6 DEVMODE (220-byte public DEVMODEW, 5052-byte private part).

  devmode.py defaults FILE FAVORITE NOWATERMARK   checks the default record in FILE
  devmode.py hostile FILE                         writes a default-shaped record with every repaired field
                                                  out of its range (and unterminated strings)
  devmode.py repaired FILE                        checks the record the driver repaired from that
  devmode.py watermark FILE ID TYPE NAME TEXT FACE   checks the current watermark (WatermarkData) of a record
  devmode.py secure FILE ON PIN USER JOB JOBINFO  checks the secure print fields of every record in FILE (a
                                                  caller's buffer appended once per result)
  devmode.py record FILE [FIELD=VALUE ...]        checks that FILE is one whole record (5272 bytes, its own
                                                  sizes, "PRIV") with those public or private values;
                                                  FIELD may also be dmFields&MASK
  devmode.py caller FILE SIZE EXTRA [FIELD=VALUE ...]  checks that FILE (a buffer of at least the record) begins
                                                  with the record the driver gives a caller whose own record
                                                  was SIZE + EXTRA bytes: the smaller public size and the
                                                  smaller private size of the two, "PRIV" and our private part
                                                  only in our whole private size, zeros in any other, the
                                                  form name ended within the record; with those public values
"""
import struct
import sys

P = 220  # the private part follows the public DEVMODEW

# Public DEVMODEW: (name, offset, struct format)
PUBLIC = {
    "dmSpecVersion": (64, "H"), "dmDriverVersion": (66, "H"), "dmSize": (68, "H"), "dmDriverExtra": (70, "H"),
    "dmFields": (72, "I"), "dmOrientation": (76, "h"), "dmPaperSize": (78, "h"), "dmPaperLength": (80, "h"),
    "dmPaperWidth": (82, "h"), "dmScale": (84, "h"), "dmCopies": (86, "h"), "dmDefaultSource": (88, "h"),
    "dmPrintQuality": (90, "h"), "dmColor": (92, "h"), "dmDuplex": (94, "h"), "dmYResolution": (96, "h"),
    "dmTTOption": (98, "h"), "dmCollate": (100, "h"), "dmMediaType": (196, "I"), "dmDitherType": (200, "I"),
}

# Private fields with a scalar default: name -> (offset, format, default)
PRIVATE = {
    "ColorMode": (4, "h", 1), "Duplex": (6, "h", 1), "DuplexIndex": (8, "h", 0), "Opposite": (10, "h", 0),
    "OutputSize": (272, "i", 0), "ScaleFlag": (276, "i", 0), "ScaleRadio": (280, "i", 100),
    "MultipleUp": (284, "h", 1), "PageOrder": (286, "h", 0), "PageBorder": (288, "h", 0),
    "MixedOrient": (290, "h", 0), "PosterPrint": (294, "h", 0), "PosterType": (296, "h", 0),
    "CropMarks": (298, "h", 0), "SourceTray": (300, "h", 0), "Rotate": (302, "h", 0), "FeedOrient": (304, "h", 1),
    "ManualDuplex": (306, "h", 0), "Mismatch": (308, "h", 0), "BookletPrint": (310, "h", 0),
    "ImageShift": (324, "h", 0), "MarginsAutoFit": (326, "h", 1), "Side": (328, "h", 0), "Side2": (330, "h", 0),
    "PrintPosition": (332, "h", 0), "AdjustPrintPosition": (334, "h", 0), "LeftRight": (336, "h", 0),
    "UpDown": (338, "h", 0), "FavoriteIndex": (852, "h", 26), "ImageAdjustMode": (854, "h", 0),
    "ImageType0": (856, "h", 0), "ImageType1": (858, "h", 0), "ApplyElements": (860, "h", 0),
    "DocumentElement": (862, "h", 0), "AdjustBalance": (888, "h", 0), "TargetColor": (890, "h", 0),
    "Profile": (916, "h", 0), "ColorTemperature": (918, "h", 1), "GammaCorrection": (920, "h", 3),
    "ImageInputIndex": (922, "h", 0), "ScreenType": (1948, "h", 0), "TonerSavingMode": (1950, "h", 0),
    "Rotate180": (1952, "h", 0), "Mirror": (1954, "h", 0), "Thickness": (1956, "h", 1), "Negative": (1958, "h", 0),
    "Scale": (1960, "h", 100), "SimpleBookle": (1962, "h", 0), "FirstPageOnly": (1964, "h", 0),
    "OverlayFlag": (2788, "h", 0), "HeaderFontSize": (3374, "h", 9), "HeaderBold": (3376, "h", 1),
    "HeaderItalic": (3378, "h", 0), "HeaderColor": (3380, "I", 0), "HeaderColorIndex": (3384, "h", 0),
    "UseSoftFont": (4852, "i", 1), "SoftFontBMP": (4856, "i", 0), "SecurePrintOn": (4868, "i", 0),
    "SecureJobInfoOn": (5048, "i", 0),
}
for i in range(4):
    for name, base in (("Brightness", 864), ("Constrast", 872), ("Saturation", 880), ("Highlights", 892),
                       ("Midtones", 900), ("Shadows", 908)):
        PRIVATE["%s%d" % (name, i)] = (base + 2 * i, "h", 0)
for i in range(12):
    PRIVATE["PrintItems%d" % i] = (3386 + 2 * i, "h", 0)

WM = 1968  # WatermarkData
WATERMARK = {  # name -> (offset in the record, format, default of built-in record 0)
    "id": (0, "h", 0), "type": (2, "h", 0), "fontSize": (784, "h", 54), "f786": (786, "h", 0),
    "f788": (788, "h", 0), "f790": (790, "h", 0), "f792": (792, "h", 0), "angle": (794, "h", 0),
    "f796": (796, "h", 100), "position": (798, "h", 5), "f800": (800, "h", 0), "f802": (802, "h", 0),
    "color": (804, "I", 0), "f808": (808, "h", 0), "x": (810, "h", 50), "y": (812, "h", 50), "f814": (814, "h", 1),
}

# The repair table: field -> (out-of-range value written, value after the repair)
REPAIRS = {
    "Duplex": (6, 1), "DuplexIndex": (3, 0), "OutputSize": (-5, 0), "ScaleFlag": (3, 0), "ScaleRadio": (401, 100),
    "MultipleUp": (24, 1), "PageOrder": (6, 0), "PageBorder": (2, 0), "MixedOrient": (3, 0), "PosterPrint": (2, 0),
    "PosterType": (3, 0), "CropMarks": (-1, 0), "SourceTray": (3, 0), "Rotate": (4, 0), "FeedOrient": (0, 1),
    "ManualDuplex": (2, 0), "ImageShift": (9, 0), "MarginsAutoFit": (2, 1), "Side": (1182, 0), "Side2": (-1, 0),
    "PrintPosition": (5, 0), "AdjustPrintPosition": (2, 0), "LeftRight": (-1182, 0), "UpDown": (1182, 0),
    "FavoriteIndex": (31, 26), "ImageAdjustMode": (3, 0), "ImageType0": (3, 0), "ImageType1": (4, 0),
    "ApplyElements": (2, 0), "DocumentElement": (3, 0), "AdjustBalance": (2, 0), "TargetColor": (4, 0),
    "Profile": (3, 0), "ColorTemperature": (3, 1), "GammaCorrection": (5, 3), "ImageInputIndex": (3, 0),
    "ScreenType": (4, 0), "TonerSavingMode": (4, 0), "Rotate180": (2, 0), "Mirror": (2, 0), "Thickness": (3, 1),
    "Negative": (2, 0), "SimpleBookle": (2, 0), "FirstPageOnly": (2, 0), "HeaderFontSize": (25, 9),
    "HeaderBold": (2, 1), "HeaderItalic": (2, 0), "HeaderColor": (0x1000000, 0), "HeaderColorIndex": (7, 0),
    "UseSoftFont": (2, 1), "SoftFontBMP": (-1, 0), "ColorMode": (3, 1),
    # fields the repair leaves alone keep what they hold
    "Opposite": (-4, -4), "Mismatch": (77, 77), "BookletPrint": (9, 9), "Scale": (7, 7), "OverlayFlag": (5, 5),
    "SecurePrintOn": (3, 3), "SecureJobInfoOn": (4, 4),
}
for i in range(4):
    for name, bad in (("Brightness", 101), ("Constrast", -101), ("Saturation", 200), ("Highlights", 4),
                      ("Midtones", -4), ("Shadows", 9)):
        REPAIRS["%s%d" % (name, i)] = (bad, 0)
for i in range(12):
    REPAIRS["PrintItems%d" % i] = (2 if i % 2 == 0 else 6, 0)
WATERMARK_REPAIRS = {
    "id": (33, 0), "type": (3, 0), "fontSize": (5, 72), "f786": (2, 0), "f788": (-1, 0), "f790": (2, 0),
    "f792": (3, 0), "angle": (91, 0), "f796": (1001, 0), "position": (11, 0), "f800": (2, 0), "f802": (2, 0),
    "color": (0x1000000, 0x33FF), "f808": (8, 0), "x": (-7, -7), "y": (300, 300), "f814": (9, 9),
}


def get(data, offset, fmt):
    return struct.unpack_from("<" + fmt, data, offset)[0]


def wide(data, offset, chars):
    raw = data[offset:offset + 2 * chars].decode("utf-16-le")
    assert "\0" in raw, "string at %d has no terminator" % offset
    return raw.split("\0", 1)[0]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def check_defaults(path, favorite, no_watermark):
    d = open(path, "rb").read()
    check(len(d) == 5272, "size %d" % len(d))
    expected_public = {
        "dmSpecVersion": 0x401, "dmDriverVersion": 0x600, "dmSize": 220, "dmDriverExtra": 5052, "dmFields": 0xBF1F,
        "dmOrientation": 1, "dmScale": 100, "dmCopies": 1, "dmDefaultSource": 7, "dmPrintQuality": 600,
        "dmColor": 1, "dmDuplex": 1, "dmYResolution": 600, "dmTTOption": 1, "dmCollate": 0, "dmMediaType": 1,
        "dmDitherType": 0,
    }
    for name, value in expected_public.items():
        offset, fmt = PUBLIC[name]
        check(get(d, offset, fmt) == value, "%s is %r" % (name, get(d, offset, fmt)))
    check(wide(d, 0, 32) == "Quorel CedarFX Series PCL6", "dmDeviceName")
    paper = (get(d, 78, "h"), get(d, 82, "h"), get(d, 80, "h"), wide(d, 102, 32))
    check(paper in ((9, 2100, 2970, "A4"), (1, 2159, 2794, "Letter")), "paper %r" % (paper,))
    check(d[P:P + 4] == b"PRIV", "signature")
    for name, (offset, fmt, value) in PRIVATE.items():
        check(get(d, P + offset, fmt) == value, "%s is %r" % (name, get(d, P + offset, fmt)))
    check(wide(d, P + 340, 256) == favorite, "FavoriteName %r" % wide(d, P + 340, 256))
    check(wide(d, P + 3310, 32) == "Times New Roman", "HeaderFontName")
    check(wide(d, P + 924, 256) == "" and wide(d, P + 1436, 256) == "", "Monitor and InputImage empty")
    check(wide(d, P + 2790, 260) == "", "OverlayFileName empty")
    for name, (offset, fmt, value) in WATERMARK.items():
        check(get(d, P + WM + offset, fmt) == value, "watermark %s is %r" % (name, get(d, P + WM + offset, fmt)))
    check(wide(d, P + WM + 4, 33) == no_watermark, "watermark name %r" % wide(d, P + WM + 4, 33))
    check(wide(d, P + WM + 200, 32) == "Arial", "watermark face")
    for n in range(20):
        base = P + 3412 + 72 * n
        check((get(d, base, "H"), get(d, base + 2, "H")) == (4960, 7015), "custom paper %d size" % n)
        check(wide(d, base + 4, 26) == "Custom %d" % (n + 1), "custom paper %d name" % n)
    for start, end in ((12, 272), (4860, 4868), (4872, 5046)):
        check(d[P + start:P + end] == bytes(end - start), "zeros at %d..%d" % (start, end))


def hostile(path):
    d = bytearray(5272)
    struct.pack_into("<HHHHI", d, 64, 0x401, 0x600, 220, 5052, 0xBF1F)
    d[P:P + 4] = b"PRIX"
    for name, (bad, _) in REPAIRS.items():
        offset, fmt, _ = PRIVATE[name]
        struct.pack_into("<" + fmt, d, P + offset, bad)
    for name, (bad, _) in WATERMARK_REPAIRS.items():
        offset, fmt, _ = WATERMARK[name]
        struct.pack_into("<" + fmt, d, P + WM + offset, bad)
    # strings with no terminator in their fields
    for offset, chars in ((340, 256), (924, 256), (2790, 260), (3310, 32), (4872, 5), (4882, 33), (4948, 49),
                          (WM + 4, 33), (WM + 70, 65), (WM + 200, 32), (WM + 264, 260)):
        d[P + offset:P + offset + 2 * chars] = ("x" * chars).encode("utf-16-le")
    d[P + 1436:P + 1436 + 8] = "ok\0\0".encode("utf-16-le")
    for n, (width, length) in enumerate(((1799, 3000), (5101, 8400), (1800, 2999), (5100, 8401), (3000, 4000))):
        base = P + 3412 + 72 * n
        struct.pack_into("<HH", d, base, width, length)
        d[base + 4:base + 56] = ("y" * 26).encode("utf-16-le")
    open(path, "wb").write(bytes(d))


def check_repaired(path):
    d = open(path, "rb").read()
    check(d[P:P + 4] == b"PRIV", "signature set")
    for name, (_, good) in REPAIRS.items():
        offset, fmt, _ = PRIVATE[name]
        check(get(d, P + offset, fmt) == good, "%s is %r, not %r" % (name, get(d, P + offset, fmt), good))
    for name, (_, good) in WATERMARK_REPAIRS.items():
        offset, fmt, _ = WATERMARK[name]
        check(get(d, P + WM + offset, fmt) == good, "watermark %s is %r" % (name, get(d, P + WM + offset, fmt)))
    lengths = {340: 255, 2790: 259, 3310: 31, 4872: 4, 4882: 32, 4948: 48, WM + 4: 32, WM + 70: 64, WM + 200: 31,
               WM + 264: 259}
    for offset, length in lengths.items():
        text = wide(d, P + offset, 300 if offset < 4800 else 60)
        check(text == "x" * length, "string at %d has %d characters" % (offset, len(text)))
    check(wide(d, P + 924, 256) == "", "an unterminated Monitor becomes empty")
    check(wide(d, P + 1436, 256) == "ok", "a terminated InputImage stays")
    for n, size in enumerate(((4960, 3000), (4960, 8400), (1800, 7015), (5100, 7015), (3000, 4000))):
        base = P + 3412 + 72 * n
        check((get(d, base, "H"), get(d, base + 2, "H")) == size, "custom paper %d size" % n)
        check(wide(d, base + 4, 26) == "y" * 24, "custom paper %d name cut to 24" % n)


def check_watermark(path, mark_id, mark_type, name, text, face):
    d = open(path, "rb").read()
    check(len(d) == 5272 and d[P:P + 4] == b"PRIV", "a PCL6 DEVMODE")
    w = P + WM
    found = (get(d, w, "h"), get(d, w + 2, "h"), wide(d, w + 4, 33), wide(d, w + 70, 65), wide(d, w + 200, 32))
    check(found == (int(mark_id), int(mark_type), name, text, face), "WatermarkData is %r" % (found,))


def check_secure(path, on, pin, user, job, job_info):
    data = open(path, "rb").read()
    check(len(data) > 0 and len(data) % 5272 == 0, "size %d" % len(data))
    for at in range(0, len(data), 5272):
        d = data[at:at + 5272]
        found = (get(d, P + 4868, "i"), wide(d, P + 4872, 5), wide(d, P + 4882, 33), wide(d, P + 4948, 49),
                 get(d, P + 5048, "i"))
        expected = (int(on), pin, user, job, int(job_info))
        check(found == expected, "record at %d: %r, not %r" % (at, found, expected))


def field_at(name):
    """(offset in the record, struct format) of a public or private field."""
    if name in PUBLIC:
        return PUBLIC[name]
    offset, fmt, _ = PRIVATE[name]
    return P + offset, fmt


def check_record(path, pairs):
    data = open(path, "rb").read()
    check(len(data) == 5272, "%d bytes, not 5272" % len(data))
    check(get(data, 68, "H") == 220 and get(data, 70, "H") == 5052, "sizes %d + %d" % (get(data, 68, "H"),
                                                                                    get(data, 70, "H")))
    check(data[P:P + 4] == b"PRIV", "no PRIV signature")
    for pair in pairs:
        name, value = pair.split("=", 1)
        value = int(value, 0)
        if name.startswith("dmFields&"):
            mask = int(name.split("&", 1)[1], 0)
            got = get(data, 72, "I") & mask
        else:
            got = get(data, *field_at(name))
        check(got == value, "%s is %d, not %d" % (name, got, value))


def check_caller(path, size, extra, pairs):
    data = open(path, "rb").read()
    size, extra = int(size, 0), int(extra, 0)
    want_size, want_extra = min(size, P), min(extra, 5052)
    check(len(data) >= want_size + want_extra, "%d bytes, fewer than %d" % (len(data), want_size + want_extra))
    got = (get(data, 68, "H"), get(data, 70, "H"))
    check(got == (want_size, want_extra), "sizes %d + %d, not %d + %d" % (got + (want_size, want_extra)))
    private = data[want_size:want_size + want_extra]
    if want_extra == 5052:
        check(private[:4] == b"PRIV", "no PRIV signature in our whole private part")
    else:
        check(private == bytes(want_extra), "a private part of %d bytes that is not zeros" % want_extra)
    if want_size >= 104:
        chars = min((want_size - 102) // 2, 32)
        check("\0" in data[102:102 + 2 * chars].decode("utf-16-le"), "the form name does not end in the record")
    for pair in pairs:
        name, value = pair.split("=", 1)
        offset, fmt = PUBLIC[name]
        check(offset + struct.calcsize(fmt) <= want_size, "%s lies beyond the record" % name)
        check(get(data, offset, fmt) == int(value, 0), "%s is %d, not %s" % (name, get(data, offset, fmt), value))


def main():
    if len(sys.argv) < 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        raise SystemExit(0 if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help") else 2)
    command = sys.argv[1]
    if command == "defaults":
        check_defaults(sys.argv[2], sys.argv[3], sys.argv[4])
    elif command == "hostile":
        hostile(sys.argv[2])
    elif command == "repaired":
        check_repaired(sys.argv[2])
    elif command == "watermark":
        check_watermark(*sys.argv[2:8])
    elif command == "secure":
        check_secure(*sys.argv[2:8])
    elif command == "record":
        check_record(sys.argv[2], sys.argv[3:])
    elif command == "caller":
        check_caller(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    else:
        raise SystemExit("unknown command " + command)
    print("devmode.py %s: ok" % command)


if __name__ == "__main__":
    main()
