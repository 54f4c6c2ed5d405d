"""Reads phone-book exports with outside readers: Python's csv module and the vobject vCard reader.

    phonebook_check.py csv FILE ENCODING     prints the rows as a Python list (UTF-8)
    phonebook_check.py vcard FILE ENCODING   prints "name|number|types" per card
    phonebook_check.py count DIR ENCODING    prints "FILE RECORDS" per .csv and .vcf file of DIR: the CSV rows
                                             that are not blank, or the cards (nested ones too); "error"
                                             in place of the number where the reader refuses the file
    phonebook_check.py fields DIR ENCODING   what the phone book may hold from each .csv and .vcf file of
                                             DIR, by Python's csv (lenient and strict) and vobject: per
                                             file and reader a line "FILE READER COUNT" ("FILE READER COUNT
                                             error" when the reader stops at a fault after COUNT records;
                                             "header" last when the first CSV row names the columns),
                                             then per record, in file order, a line "\tNAME\tNUMBER": the
                                             record's name and fax fields after the address book's filters,
                                             or "\t-" when the record has no field the reader knows as the
                                             fax number (such a record may only be refused)

ENCODING is the code page of text without a byte order mark that is not UTF-8 (cp1252, gbk, ...).
"""
import csv
import io
import os
import re
import sys


def decode(data, encoding):
    """Text by the byte order mark, else in the given encoding."""
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    if data.startswith((b"\xff\xfe\x00\x00", b"\x00\x00\xfe\xff")):
        return data.decode("utf-32", "replace")
    if data.startswith((b"\xff\xfe", b"\xfe\xff")):
        return data.decode("utf-16", "replace")
    return data.decode(encoding)


def decode_as_found(data, encoding):
    """Text by the byte order mark, else UTF-16 when it is ASCII text in UTF-16 (every other byte zero), else
    UTF-8 when the bytes are UTF-8, else in the given encoding (bytes it does not know replaced)."""
    if data.startswith((b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff", b"\x00\x00\xfe\xff")):
        return decode(data, encoding)
    if len(data) >= 4 and len(data) % 2 == 0:
        for order, high in (("utf-16-le", data[1::2]), ("utf-16-be", data[0::2])):
            if high == bytes(len(high)):
                return data.decode(order)
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode(encoding, "replace")


# The address book's filters: a name keeps letters A-Z and a-z, digits, blanks and # & ' * + , - . / @ (a line
# break in it reads as one blank) and at most 32 characters; a number keeps digits and # * + -, once the "(0)"
# written after a country code is gone.
def name_filter(text):
    text = re.sub(r"\r\n|\r|\n", " ", text)
    return "".join(c for c in text if c.isascii() and (c.isalnum() or c in " #&'*+,-./@"))[:32]


def number_filter(text):
    text = re.sub(r"^(\+|00)([0-9]{1,3})([ \t-]*)\(0\)", r"\1\2\3", text.strip())
    return "".join(c for c in text if c in "0123456789#*+-")


# The address book's own header line as a file exported in a code page shows it in another ("??,????").
OWN_HEADER = "\u59d3\u540d,\u4f20\u771f\u53f7\u7801"
OWN_HEADER_PAGES = ("gbk", "big5", "cp932", "cp949", "cp874") + tuple("cp%d" % n for n in range(1250, 1259))


def is_placeholder(text):
    """A fax column value that stands for no number: punctuation only, or one of the usual words."""
    word = text.strip().lower()
    return (not any(c.isalnum() or not c.isascii() for c in word)
            or word in ("n/a", "n.a.", "na", "none", "tbd", "tba", "unknown", "null", "nil"))


def is_own_header(row, encoding):
    return len(row) == 2 and any(OWN_HEADER.encode(page, "replace").decode(encoding, "replace") == ",".join(row)
                                 for page in OWN_HEADER_PAGES)


def is_header(row, encoding):
    """The first row names the columns: the name column's word, the address book's own header in any code page,
    a second column named as the fax number, or column names (no digit after the first field, and a name that
    is no placeholder in the second). A row with nothing in its second column is a record. A row with
    semicolons or tabs is judged by the columns they separate."""
    if any(c in "".join(row) for c in ";\t"):
        row = re.split("[,;\t]", ",".join(row))
    if row[0] == "Name" or (len(row) > 1 and fax_column(row[:2]) == 1):
        return True
    if is_own_header(row, encoding):
        return True
    return (len(row) > 1 and not any(c.isdigit() for c in "".join(row[1:])) and row[1].strip() != ""
            and not is_placeholder(row[1]))


def fax_column(header):
    """The column whose name says fax number; None when there is none or it is the first (the name)."""
    for i, name in enumerate(header):
        if "fax" in name.lower() or "\u4f20\u771f" in name:
            return i if i > 0 else None
    return None


def csv_fields(text, strict, encoding):
    """(records, error, header): each record (name, number) of a CSV text, or (name, None) where no field is
    known as the fax number; the header row, when the first row is one, is listed as a record with no
    number."""
    records, error, column, first, header = [], False, None, True, False
    try:
        for row in csv.reader(io.StringIO(text, newline=""), strict=strict):
            if not row:
                continue
            if first and is_header(row, encoding):
                column = 1 if is_own_header(row, encoding) else fax_column(row)
                first, header = False, True
                records.append((name_filter(row[0]), None))
                continue
            first = False
            if header:
                number = row[column] if column is not None and column < len(row) else None
            else:
                # No header: a record of two fields (empty ones after them aside) is a name and a fax number.
                filled = len(row)
                while filled > 2 and row[filled - 1] == "":
                    filled -= 1
                number = row[1] if filled == 2 else None
            records.append((name_filter(row[0]), None if number is None else number_filter(number)))
    except csv.Error:
        error = True
    return records, error, header


def vcard_fields(text):
    """(records, error) of a vCard text: per card (nested ones too, in the order they begin) the name (blanks
    before it dropped) and the number of its work fax line, else of its first fax line; lines outside every
    card (the reader gathers them, and the cards after them, in a component without a name) count as one
    record with no number."""
    import vobject

    records, error = [], False

    def walk(component):
        if component.name.strip() == "VCARD":  # the reader keeps blanks after the marker in the name
            fn = component.contents.get("fn")
            faxes = []
            for tel in component.contents.get("tel", []):
                types = [t.upper() for t in tel.singletonparams + tel.params.get("TYPE", [])]
                if "FAX" in types:
                    faxes.append((sorted(types) != ["FAX", "WORK"] or tel.params.keys() - {"TYPE"}, tel.value))
            faxes.sort(key=lambda f: bool(f[0]))
            name = name_filter(fn[0].value.lstrip()) if fn else ""
            records.append((name, number_filter(faxes[0][1]) if faxes else None))
        for child in component.getChildren():
            if isinstance(child, vobject.base.Component):
                walk(child)
        # A card has one VERSION and one FN: more are the lines of another card whose BEGIN is missing.
        if component.name.strip() == "VCARD" and max(len(component.contents.get(p, [])) for p in ("version", "fn")) > 1:
            records.append(("", None))
    try:
        for component in vobject.readComponents(text, allowQP=True):
            if component.name.strip() != "VCARD":  # the reader's holder of lines outside every card
                records.append(("", None))
            walk(component)
    except Exception:  # the reader's own refusal of a damaged file
        error = True
    return records, error


def print_fields(folder, encoding):
    for name in sorted(os.listdir(folder)):
        if not name.endswith((".csv", ".vcf")):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            text = decode_as_found(f.read(), encoding)
        readers = ([("lenient", lambda: csv_fields(text, False, encoding)),
                    ("strict", lambda: csv_fields(text, True, encoding))]
                   if name.endswith(".csv") else [("vobject", lambda: vcard_fields(text) + (False,))])
        for reader, read in readers:
            records, error, header = read()
            print(name, reader, len(records), *(["error"] if error else []), *(["header"] if header else []))
            for record_name, number in records:
                print("\t" + record_name + "\t" + number if number is not None else "\t-")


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
    sys.stdout.reconfigure(encoding="utf-8")
    if kind == "csv":
        with open(path, "rb") as f:
            print(repr(list(csv.reader(io.StringIO(decode(f.read(), encoding), newline="")))))
    elif kind == "vcard":
        import vobject
        with open(path, encoding=encoding) as f:
            for card in vobject.readComponents(f.read()):
                tel = card.tel
                types = tel.params.get("TYPE", tel.singletonparams)
                print(card.fn.value + "|" + tel.value + "|" + ",".join(types))
    elif kind == "fields":
        print_fields(path, encoding)
    elif kind == "count":
        for name in sorted(os.listdir(path)):
            if name.endswith((".csv", ".vcf")):
                print(name, count_records(os.path.join(path, name), encoding))
    else:
        sys.exit("unknown kind " + kind)


main()
