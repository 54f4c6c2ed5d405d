#!/usr/bin/env python3
"""The Arabic resources are written only from translations that fit the English resources.

    arabic_translations.py ARABIC_PY

Runs the writer of the Arabic library on a small English resource file with translation tables: one that
fits it is written; a line whose English text the resources no longer hold, or whose Arabic text lost or
gained a placeholder, stops the writer with the line named and nothing written.
"""
import os
import subprocess
import sys
import tempfile

ENGLISH = '''STRINGTABLE
BEGIN
    IDS_FIRST_PAGE_ONLY "Print the watermark on the first page only"
    IDS_TYPE_NOT_TWO_SIDED "%s cannot be printed on both sides."
    IDS_SCALE "Available at 100% scale only."
END
'''
FITTING = [
    "Print the watermark on the first page only\tطباعة العلامة المائية على الصفحة الأولى فقط",
    "%s cannot be printed on both sides.\tلا يمكن طباعة %s على الوجهين.",
    "Available at 100% scale only.\tمتاح بمقياس 100% فقط.",
]
CASES = [
    ("every line fits", FITTING, None),
    ("a text the resources no longer hold", FITTING + ["Print on the first page only\tالطباعة على الصفحة الأولى فقط"],
     "'Print on the first page only'"),
    ("a placeholder lost", [FITTING[0], "%s cannot be printed on both sides.\tلا يمكن طباعته على الوجهين."],
     "'%s cannot be printed on both sides.'"),
    ("a placeholder more", [FITTING[0], "%s cannot be printed on both sides.\t%s لا يمكن طباعة %d على الوجهين."],
     "'%s cannot be printed on both sides.'"),
]


def main(argv):
    writer = argv[1]
    failures = 0
    for what, lines, named in CASES:
        with tempfile.TemporaryDirectory() as work:
            english = os.path.join(work, "english")
            os.mkdir(english)
            with open(os.path.join(english, "pages.rci"), "w", encoding="utf-8") as f:
                f.write(ENGLISH)
            table = os.path.join(work, "translations.txt")
            with open(table, "w", encoding="utf-8") as f:
                f.write("# test table\n" + "\n".join(lines) + "\n")
            out = os.path.join(work, "out")
            run = subprocess.run([sys.executable, writer, english, out, table], capture_output=True, text=True)
            written = os.path.exists(os.path.join(out, "qorowanPCL6UIar.rc"))
            if named is None:
                ok = run.returncode == 0 and written
            else:
                ok = run.returncode != 0 and not written and named in run.stderr
            if not ok:
                failures += 1
                print("FAIL %s: exit %d, %s written, stderr: %s" %
                      (what, run.returncode, "resources" if written else "nothing", run.stderr.strip()))
            else:
                print("ok   %s" % what)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
