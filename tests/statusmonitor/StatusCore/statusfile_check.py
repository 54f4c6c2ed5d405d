#!/usr/bin/env python3
"""Reads and writes the status file the way an outside INI reader does (configparser, case kept, no
interpolation, UTF-16 with its byte-order mark).

    statusfile_check.py dump FILE          prints {section: {key: value}} as JSON (UTF-8)
    statusfile_check.py write FILE JSON    writes the sections of the JSON object into FILE
    statusfile_check.py bom FILE           prints the first two bytes in hex
"""
import configparser
import json
import sys


def parser():
    p = configparser.RawConfigParser(interpolation=None)
    p.optionxform = str
    return p


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "dump":
        p = parser()
        with open(path, encoding="utf-16") as f:
            p.read_file(f)
        out = {s: dict(p.items(s)) for s in p.sections()}
        sys.stdout.buffer.write(json.dumps(out, ensure_ascii=False, sort_keys=True).encode("utf-8"))
    elif mode == "write":
        p = parser()
        for section, keys in json.loads(sys.argv[3]).items():
            p.add_section(section)
            for k, v in keys.items():
                p.set(section, k, v)
        with open(path, "w", encoding="utf-16", newline="\r\n") as f:
            p.write(f, space_around_delimiters=False)
    elif mode == "bom":
        with open(path, "rb") as f:
            print(f.read(2).hex())
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
