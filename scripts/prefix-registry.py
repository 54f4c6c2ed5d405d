#!/usr/bin/env python3
"""Writes the registry settings every prefix of the package gets, as a .reg file (UTF-16LE) for regedit:
no crash debugger (a crash must end the process, never wait in winedbg), undecorated unmanaged windows
for screenshots, and font links so that Tahoma, MS Shell Dlg and SimSun show Chinese and other scripts."""
import sys

FONT_LINKS = "wqy-zenhei.ttc,WenQuanYi Zen Hei\0DejaVuSans.ttf,DejaVu Sans\0"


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
    r"[HKEY_CURRENT_USER\Software\Wine\X11 Driver]",
    '"Decorated"="N"',
    '"Managed"="N"',
    "",
    r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]",
]
for face in ("Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "\u5b8b\u4f53", "SimSun", "Microsoft Sans Serif", "WenQuanYi Zen Hei"):
    lines.append('"%s"=%s' % (face, multi_sz(FONT_LINKS)))
lines.append("")
with open(sys.argv[1], "w", encoding="utf-16") as f:
    f.write("\r\n".join(lines) + "\r\n")
