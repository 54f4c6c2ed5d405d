"""Writes two address-book exports of 200 contacts each into DIR, as other programs write them, and what the
phone book must hold after importing them:

    make_import_exports.py DIR

    DIR/contacts.vcf   vCard 3.0: N, ORG, voice and fax numbers, addresses, notes naming other numbers,
                       long lines folded
    DIR/contacts.csv   a header line, then name, fax number and a quoted address over three lines (a file of
                       another shape than the address book's: none of it may be imported)
    DIR/own.csv        the same contacts as the address book writes them: a header line, then name and fax
                       number
    DIR/expected.txt   "name|fax number" per contact, as the phone book stores them (blanks, dots and
                       brackets of the numbers gone; quotes of the names gone)

The files are the same on every run. Before writing, each is read back with vobject and Python's csv, and
the fax numbers found there must be the ones written.
"""
import csv
import io
import os
import re
import sys

import vobject


def contact(i):
    style = i % 4
    if style == 0:
        fax = "+49 30 5550 %04d" % i
    elif style == 1:
        fax = "(021) 555-%04d" % i
    elif style == 2:
        fax = "0311.555.%03d" % i
    else:
        fax = "0322555%03d" % i
    name = "Contact %03d O'Neil" % i if i % 3 else "Dr. Kim-%03d & Co" % i
    return name, fax


def stored_number(fax):
    return re.sub(r"[ .()]", "", fax)


def fold(line):
    """Folds a line every 40 characters, as vCard writers do: CR LF and one blank before each further piece."""
    return "\r\n ".join(line[k:k + 40] for k in range(0, len(line), 40))


def vcard(i):
    name, fax = contact(i)
    lines = [
        "BEGIN:VCARD",
        "VERSION:3.0",
        "N:O'Neil;Contact %03d;;;" % i,
        fold("FN:" + name) if i % 5 else "FN:" + name[:6] + "\r\n " + name[6:],
        "ORG:Acme Trading Company Limited Partnership Number %d" % i,
        "TEL;TYPE=WORK,VOICE:0399 000 %03d" % i,
        fold("NOTE:old fax TEL;WORK;FAX:0399999999 replaced on 2024-01-%02d by the number below" % (i % 28 + 1)),
        # Some numbers are folded in the middle.
        "TEL;WORK;FAX:" + (fax if i % 7 else fax[:5] + "\r\n " + fax[5:]),
        "ADR;TYPE=WORK:;;Street %d;City;;%05d;Country" % (i, i),
        "END:VCARD",
    ]
    return "\r\n".join(lines) + "\r\n"


def csv_row(i):
    name, fax = contact(i)
    if i % 10 == 0:
        name = 'Bob "B" %03d' % i
    if i % 6 == 0:
        name = "Smith, J. %03d" % i
    quoted = '"' + name.replace('"', '""') + '"' if any(c in name for c in ',"') else name
    return "%s,%s,\"Street %d\r\nCity, %05d\r\nCountry\"\r\n" % (quoted, fax, i, i), name


def main():
    folder = sys.argv[1]
    ids = range(1, 201)
    cards = "".join(vcard(i) for i in ids)
    rows = [csv_row(i) for i in ids]
    table = "Name,Fax Number,Address\r\n" + "".join(row for row, _ in rows)
    own = "Name,Fax Number\r\n" + "".join(row[:row.index(',"Street')] + "\r\n" for row, _ in rows)

    found = []
    for card in vobject.readComponents(cards):
        faxes = [t.value for t in card.contents["tel"] if "FAX" in t.singletonparams]
        found.append((card.fn.value, faxes))
    assert found == [(contact(i)[0], [contact(i)[1]]) for i in ids], "vobject reads other numbers"
    records = list(csv.reader(io.StringIO(table, newline=""), strict=True))
    assert records[1:] == [[name, contact(i)[1], "Street %d\r\nCity, %05d\r\nCountry" % (i, i)]
                           for i, (_, name) in zip(ids, rows)], "csv reads other fields"
    records = list(csv.reader(io.StringIO(own, newline=""), strict=True))
    assert records[1:] == [[name, contact(i)[1]] for i, (_, name) in zip(ids, rows)], "csv reads other fields"

    with open(os.path.join(folder, "contacts.vcf"), "w", newline="", encoding="ascii") as f:
        f.write(cards)
    with open(os.path.join(folder, "contacts.csv"), "w", newline="", encoding="ascii") as f:
        f.write(table)
    with open(os.path.join(folder, "own.csv"), "w", newline="", encoding="ascii") as f:
        f.write(own)
    with open(os.path.join(folder, "expected.txt"), "w", newline="", encoding="ascii") as f:
        for i, (_, name) in zip(ids, rows):
            f.write("%s|%s|%s\n" % (contact(i)[0], name.replace('"', ""), stored_number(contact(i)[1])))


main()
