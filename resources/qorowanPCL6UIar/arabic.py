#!/usr/bin/env python3
"""Writes the Arabic resource library's sources from the English ones.

    arabic.py ENGLISH_DIR OUT_DIR [TRANSLATIONS]

Every .rci file of ENGLISH_DIR is copied into OUT_DIR with its texts replaced by those of TRANSLATIONS
(translations.txt beside this script; a text without a translation stays English) and its dialogs laid out
right to left. A translation whose English text none of the files holds, or whose placeholders (%s, %d) are
not those of its English text, is an error: nothing is written.
OUT_DIR/qorowanPCL6UIar.rc includes them all, in Arabic, with the pages' pictures turned left to right
(pictures-rtl.rci): with the Arabic library the pages take their pictures from it, and its mirrored pages
turn them back. The fields where a user types text of his own (a watermark's text, the names of watermarks
and the user and job names of secure printing) are aligned to the right, where an Arabic reader starts; paths, PINs and numbers stay at the left.
"""
import glob
import os
import re
import sys

QUOTED = re.compile(r'L?"((?:[^"\\]|\\.|"")*)"')
PLACEHOLDER = re.compile(r"%[-+#0]*[0-9]*(?:\.[0-9]+)?(?:l?[cdiuxXfs]|%)")
# Edits that hold text the user types in his own language.
RIGHT_ALIGNED_EDITS = {"IDC_TEXTWM_TEXT", "IDC_TEXTWM_NAME", "IDC_BMPWM_NAME", "IDC_SECURE_USER_EDIT",
                       "IDC_SECURE_JOB_EDIT"}


def load_translations(path):
    table = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#") or "\t" not in line:
                continue
            english, arabic = line.split("\t", 1)
            table[english] = arabic
    return table


def check(table, english_texts):
    """The translations that cannot be used, each with why."""
    faults = []
    for english, arabic in table.items():
        if english not in english_texts:
            faults.append("no English text is %r" % english)
        elif PLACEHOLDER.findall(english) != PLACEHOLDER.findall(arabic):
            faults.append("the placeholders of %r are not those of its English text" % english)
    return faults


def translate(text, table):
    # windres reads a plain "..." text in the code page of the file (UTF-8); an L"..." text byte by byte.
    def replace(match):
        english = match.group(1)
        arabic = table.get(english)
        if arabic is None:
            return match.group(0)
        return '"%s"' % arabic.replace('"', '""')
    return QUOTED.sub(replace, text)


def right_to_left(lines):
    """Adds the right-to-left layout to every dialog template and right-aligns the users' own texts."""
    out = []
    in_dialog = False
    for line in lines:
        words = line.split()
        if len(words) >= 2 and words[1] in ("DIALOGEX", "DIALOG"):
            in_dialog = True
        if len(words) >= 2 and words[0] == "EDITTEXT" and words[1].rstrip(",") in RIGHT_ALIGNED_EDITS:
            line = line.rstrip("\n") + " | ES_RIGHT\n"
        out.append(line)
        if in_dialog and words and words[0] == "STYLE":
            out.append("EXSTYLE WS_EX_LAYOUTRTL\n")
            in_dialog = False
    return out


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__)
        return 2
    english_dir, out_dir = argv[1], argv[2]
    translations = argv[3] if len(argv) > 3 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                "translations.txt")
    table = load_translations(translations)
    sources = {}
    for path in sorted(glob.glob(os.path.join(english_dir, "*.rci"))):
        with open(path, encoding="utf-8") as f:
            sources[os.path.basename(path)] = f.readlines()
    english_texts = {match.group(1) for lines in sources.values() for line in lines
                     for match in QUOTED.finditer(line)}
    faults = check(table, english_texts)
    for fault in faults:
        print("%s: %s" % (translations, fault), file=sys.stderr)
    if faults:
        return 1
    os.makedirs(out_dir, exist_ok=True)
    parts = []
    for name, english in sources.items():
        lines = [translate(line, table) for line in english]
        with open(os.path.join(out_dir, name), "w", encoding="utf-8") as f:
            f.writelines(right_to_left(lines))
        parts.append(name)
    with open(os.path.join(out_dir, "qorowanPCL6UIar.rc"), "w", encoding="utf-8") as f:
        f.write("// Arabic resources of the PCL6 user-interface library, written by arabic.py.\n")
        f.write("#pragma code_page(65001)\n#include <windows.h>\n#define QO_ARABIC_TEXTS 1\n\n")
        f.write("LANGUAGE LANG_ARABIC, SUBLANG_ARABIC_SAUDI_ARABIA\n\n")
        for name in parts + ["pictures-rtl.rci"]:
            f.write('#include "%s"\n' % name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
