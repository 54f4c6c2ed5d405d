"""Reading a fax job stream as the device receives it ("@FAX", a settings message, an image message, each
message behind a 32-byte header of eight little-endian 32-bit fields) and listing a TIFF's frames with
libtiff's tiffinfo. Written from the stream's description, independently of the programs that produce or
receive it; used by the end-to-end test and the demo."""
import re
import struct
import subprocess

MAGIC = 0x4D465031  # "1PFM"
HEAD = struct.Struct("<8I")


class FaxJob:
    def __init__(self, settings_head, settings, image_head, image):
        self.settings_head, self.settings, self.image_head, self.image = settings_head, settings, image_head, image
        self.resolution = settings[0]
        self.numbers = [settings[2 + 32 * i:34 + 32 * i].split(b"\0", 1)[0].decode("cp1252")
                        for i in range(settings[1])]


def read_stream(data):
    """Splits one fax job stream; raises ValueError when it is not exactly one."""
    if data[:4] != b"@FAX":
        raise ValueError("no fax mark at the start (%r)" % data[:4])
    if len(data) < 36:
        raise ValueError("stream of %d bytes ends inside the first header" % len(data))
    first = HEAD.unpack_from(data, 4)
    settings = data[36:36 + first[5]]
    if 68 + first[5] > len(data):
        raise ValueError("stream of %d bytes ends inside the settings or the second header" % len(data))
    second = HEAD.unpack_from(data, 36 + first[5])
    start = 68 + first[5]
    image = data[start:start + second[5]]
    if start + second[5] != len(data):
        raise ValueError("stream of %d bytes, its headers account for %d" % (len(data), start + second[5]))
    if len(settings) < 2 or len(settings) != 2 + 32 * settings[1]:
        raise ValueError("settings of %d bytes for %d numbers" % (len(settings), settings[1] if settings else 0))
    return FaxJob(first, settings, second, image)


def tiff_frames(path):
    """tiffinfo's view of every directory of a TIFF file: a list of dicts."""
    out = subprocess.run(["tiffinfo", path], capture_output=True, text=True, check=True).stdout
    frames = []
    for block in re.split(r"TIFF Directory at offset", out)[1:]:
        size = re.search(r"Image Width: (\d+) Image Length: (\d+)", block)
        res = re.search(r"Resolution: ([\d.]+), ([\d.]+)", block)
        frames.append({
            "width": int(size.group(1)), "height": int(size.group(2)),
            "xres": float(res.group(1)), "yres": float(res.group(2)),
            "compression": re.search(r"Compression Scheme: (.+)", block).group(1).strip(),
            "photometric": re.search(r"Photometric Interpretation: (.+)", block).group(1).strip(),
        })
    return frames
