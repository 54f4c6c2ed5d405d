"""Reads phone-book exports with outside readers: Python's csv module and the vobject vCard reader.

    phonebook_check.py csv FILE ENCODING     prints the rows as a Python list
    phonebook_check.py vcard FILE ENCODING   prints "name|number|types" per card
"""
import csv
import sys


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
    else:
        sys.exit("unknown kind " + kind)


main()
