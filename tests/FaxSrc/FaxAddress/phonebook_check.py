"""Reads phone-book exports with outside readers: Python's csv module and the vobject vCard reader.

    phonebook_check.py csv FILE ENCODING     prints the rows as a Python list
    phonebook_check.py vcard FILE ENCODING   prints "name|number|types" per card
    phonebook_check.py count DIR ENCODING    prints "FILE RECORDS" per .csv and .vcf file of DIR: the CSV rows
                                             that are not blank, or the cards (nested ones too); "error"
                                             in place of the number where the reader refuses the file
"""
import csv
import io
import os
import sys


def decode(data, encoding):
    """Text by the byte order mark, else in the given encoding."""
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    if data.startswith((b"\xff\xfe", b"\xfe\xff")):
        return data.decode("utf-16")
    return data.decode(encoding)


def count_records(path, encoding):
    with open(path, "rb") as f:
        text = decode(f.read(), encoding)
    try:
        if path.endswith(".csv"):
            return str(sum(1 for row in csv.reader(io.StringIO(text, newline=""), strict=True) if row))
        import vobject

        def cards(component):
            return (component.name == "VCARD") + sum(cards(c) for c in component.getChildren()
                                                      if isinstance(c, vobject.base.Component))
        return str(sum(cards(c) for c in vobject.readComponents(text)))
    except Exception:  # the reader's own refusal of a damaged file
        return "error"


def main():
    kind, path, encoding = sys.argv[1:4]
    if kind == "csv":
        with open(path, newline="", encoding=encoding) as f:
            print(repr(list(csv.reader(f))))
    elif kind == "vcard":
        import vobject
        with open(path, encoding=encoding) as f:
            for card in vobject.readComponents(f.read()):
                tel = card.tel
                types = tel.params.get("TYPE", tel.singletonparams)
                print(card.fn.value + "|" + tel.value + "|" + ",".join(types))
    elif kind == "count":
        for name in sorted(os.listdir(path)):
            if name.endswith((".csv", ".vcf")):
                print(name, count_records(os.path.join(path, name), encoding))
    else:
        sys.exit("unknown kind " + kind)


main()
