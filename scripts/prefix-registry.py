#!/usr/bin/env python3
"""Writes the registry settings every prefix of the package gets, as a .reg file (UTF-16LE) for regedit:
no crash debugger (a crash must end the process, never wait in winedbg) and the fonts: font links so that
Tahoma, MS Shell Dlg and SimSun show Chinese, Japanese, Arabic and Hebrew text, SimSun itself, and a face
with Arabic and Hebrew letters for the script fallback of right-to-left text."""
import sys

# WenQuanYi Micro Hei draws every stroke of a Chinese or Japanese character at dialog sizes (WenQuanYi Zen
# Hei's small sizes lose strokes); DejaVu Sans has the Arabic, Hebrew and Turkish letters it lacks. On an
# Arabic system the dialog face asked for in the system's character set is DejaVu Sans (Tahoma has no Arabic
# character set), so DejaVu Sans is linked to the Chinese face as well.
CJK_FACE = "WenQuanYi Micro Hei"
FONT_LINKS = "wqy-microhei.ttc,WenQuanYi Micro Hei\0DejaVuSans.ttf,DejaVu Sans\0"
LINKED_FACES = ("Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "\u5b8b\u4f53", "SimSun", "Microsoft Sans Serif",
                CJK_FACE, "DejaVu Sans")
# Faces the programs ask for by name that no Debian package has.
SUBSTITUTES = {
    "\u5b8b\u4f53": CJK_FACE,  # SimSun's Chinese name
    "SimSun": CJK_FACE,
    # Uniscribe's fallback face for Arabic and Hebrew.
    "Microsoft Sans Serif": "DejaVu Sans",
}
# Faces of the built-in watermarks, replaced inside Wine's font list (HKCU Software\Wine\Fonts\Replacements):
# a replaced face is listed as a TrueType family of its own name, which a substitute is not.
REPLACEMENTS = {
    "Arial": "DejaVu Sans",
    "\u5fae\u8f6f\u96c5\u9ed1": CJK_FACE,  # the Chinese default face of a new text watermark
}


if sys.argv[1:] == ["--replaced-faces"]:
    # The faces Wine lists as families of their own (scripts/screenshots' font check).
    sys.stdout.buffer.write(("\n".join(REPLACEMENTS) + "\n").encode("utf-8"))
    sys.exit(0)


def multi_sz(text):
    data = (text + "\0").encode("utf-16-le")
    return "hex(7):" + ",".join("%02x" % b for b in data)


lines = [
    "Windows Registry Editor Version 5.00",
    "",
    r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]",
    '"Debugger"=-',
    '"Auto"="0"',
    "",
    r"[HKEY_CURRENT_USER\Software\Wine\WineDbg]",
    '"ShowCrashDialog"=dword:00000000',
    "",
    r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]",
]
for face in LINKED_FACES:
    lines.append('"%s"=%s' % (face, multi_sz(FONT_LINKS)))
lines += ["", r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]"]
for face, real in SUBSTITUTES.items():
    lines.append('"%s"="%s"' % (face, real))
lines += ["", r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]"]
for face, real in REPLACEMENTS.items():
    lines.append('"%s"="%s"' % (face, real))
lines.append("")
with open(sys.argv[1], "w", encoding="utf-16") as f:
    f.write("\r\n".join(lines) + "\r\n")
