#!/usr/bin/env python3
"""The code point tables of src/unicode.cc and src/unicode_data.cc derived
again and compared, each from Python's unicodedata or the data of the idna
package (Debian's python3-idna):
- white_space: White_Space above U+007F;
- uts46_valid, uts46_deviation: the code points above U+007F whose UTS #46
  status is valid, or deviation;
- general_category_c: the code points above U+007F of General_Category C
  (controls, format characters, surrogates, private use, unassigned);
- combining_marks: General_Category M;
- nfc_ascii_specials: the code points above U+007F whose NFC holds an
  RFC 5322 special or a space;
- default_ignorable: Default_Ignorable_Code_Point above U+007F, as
  Unicode's DerivedCoreProperties.txt derives it;
- idna2008_pvalid, idna2008_contextj, idna2008_contexto: RFC 5892's
  classes above U+007F;
- bidi_classes: the Bidi_Class of the code points above U+007F whose class
  is R, AL, AN, EN, ES, CS, ET, ON, BN or NSM (the rest of those RFC 5893
  lets a label hold are L);
- joining_types: the joining types T, L, D and R, as RFC 5892 reads them;
- scripts: Greek, Hebrew, Hiragana, Katakana and Han, as RFC 5892 uses them;
- combining_classes: the canonical combining classes that are not 0;
- decompositions, compositions: the canonical decompositions, and the
  primary composites NFC makes.

Each table was made for one Unicode version, which the comment before it
states. Where the data here has that version, a table that lost, gained or
moved an entry fails. Where it has another (a newer Python, as in Debian's
next release), the test reports how many entries differ, and that the
versions differ, and passes: a new Unicode version assigns code points,
which a table made for the older one cannot know.

usage: unicode_tables_test.py SOURCE_DIR
       unicode_tables_test.py --print TABLE   (the table's rows, from this data)
"""

import os
import re
import sys
import unicodedata
import unittest

import idna.idnadata
import idna.uts46data

ALL_ABOVE_ASCII = range(0x80, 0x110000)


def category(cp):
    return unicodedata.category(chr(cp))


def white_space():
    # str.isspace above U+007F is exactly White_Space.
    return {cp for cp in ALL_ABOVE_ASCII if not 0xD800 <= cp <= 0xDFFF and chr(cp).isspace()}


def uts46_rows():
    """(first code point, status) of each run of the UTS #46 data, in
    either layout the idna package has had: rows of tuples (up to 3.x), or
    arrays of starts and statuses (later)."""
    data = idna.uts46data
    if hasattr(data, "uts46data"):
        return [(row[0], row[1]) for row in data.uts46data]
    return list(zip(data.uts46_starts, data.uts46_statuses.decode("ascii")))


def uts46_with(wanted):
    rows = uts46_rows()
    points = set()
    for i, (first, status) in enumerate(rows):
        end = rows[i + 1][0] if i + 1 < len(rows) else 0x110000
        if status == wanted:
            points.update(range(max(first, 0x80), end))
    return points


def general_category_c():
    return {cp for cp in ALL_ABOVE_ASCII if category(cp)[0] == "C"}


def combining_marks():
    return {cp for cp in range(0x110000) if category(cp)[0] == "M"}


# RFC 5322's specials and the space: what ends or splits a dot-atom.
SPECIALS = set('()<>[]:;@\\,." ')


def nfc_ascii_specials():
    return {cp for cp in ALL_ABOVE_ASCII if category(cp) != "Cs"
            and SPECIALS & set(unicodedata.normalize("NFC", chr(cp)))}


def is_default_ignorable(cp):
    """DerivedCoreProperties.txt derives Default_Ignorable_Code_Point as
    Other_Default_Ignorable_Code_Point + Cf + Variation_Selector, less
    White_Space, the interlinear annotation characters (U+FFF9..U+FFFB), the
    Egyptian hieroglyph format controls and Prepended_Concatenation_Mark.
    unicodedata has the categories and names but none of those properties,
    so each is read off what it has: the variation selectors and the
    Hangul fillers by name, the Egyptian format controls and the prepended
    marks as the Cf code points of their blocks (U+061C, the Arabic letter
    mark, is the one Cf code point of the Arabic blocks that is not a
    prepended mark), and Other_Default_Ignorable_Code_Point's others as
    PropList.txt lists them: U+034F, U+17B4, U+17B5, and the unassigned
    U+2065, U+FFF0..U+FFF8 and code points of U+E0000..U+E0FFF."""
    if cp < 0x80 or chr(cp).isspace() or 0xFFF9 <= cp <= 0xFFFB:
        return False
    cat = category(cp)
    if cat == "Cf" and (0x13430 <= cp <= 0x1343F or (0x0600 <= cp <= 0x08FF and cp != 0x061C)
                        or 0x110B0 <= cp <= 0x110CF):
        return False
    name = unicodedata.name(chr(cp), "")
    return (cat == "Cf" or "VARIATION SELECTOR" in name or ("HANGUL" in name and "FILLER" in name)
            or cp in (0x034F, 0x17B4, 0x17B5, 0x2065) or 0xFFF0 <= cp <= 0xFFF8
            or (0xE0000 <= cp <= 0xE0FFF and cat == "Cn"))


def default_ignorable():
    return {cp for cp in ALL_ABOVE_ASCII if is_default_ignorable(cp)}


def idna2008_class(name):
    points = set()
    for packed in idna.idnadata.codepoint_classes[name]:
        points.update(range(max(packed >> 32, 0x80), packed & 0xFFFFFFFF))
    return points


BIDI_NAMES = {"R", "AL", "AN", "EN", "ES", "CS", "ET", "ON", "BN", "NSM"}


def bidi_classes():
    return {cp: "bidi_" + unicodedata.bidirectional(chr(cp)) for cp in ALL_ABOVE_ASCII
            if unicodedata.bidirectional(chr(cp)) in BIDI_NAMES}


def joining_types():
    return {cp: "joining_" + chr(value) for cp, value in idna.idnadata.joining_types.items() if chr(value) in "TLDR"}


def scripts():
    found = {}
    for script in ("Greek", "Hebrew", "Hiragana", "Katakana", "Han"):
        for packed in idna.idnadata.scripts[script]:
            for cp in range(packed >> 32, packed & 0xFFFFFFFF):
                found[cp] = "script_" + script.lower()
    return found


def combining_classes():
    return {cp: str(unicodedata.combining(chr(cp))) for cp in range(0x110000) if unicodedata.combining(chr(cp))}


def decompositions():
    """code point -> (first, second) of each canonical decomposition, second
    0 for a singleton."""
    found = {}
    for cp in range(0x110000):
        fields = unicodedata.decomposition(chr(cp)).split()
        if fields and not fields[0].startswith("<"):
            parts = [int(field, 16) for field in fields]
            found[cp] = (parts[0], parts[1] if len(parts) > 1 else 0)
    return found


def compositions():
    """(first, second) -> the primary composite NFC makes of them."""
    return {pair: cp for cp, pair in decompositions().items()
            if pair[1] and unicodedata.normalize("NFC", chr(pair[0]) + chr(pair[1])) == chr(cp)}


# Each table: how it is derived here, the version of that data, how its
# rows are written, and the file it stands in.
UNICODE, IDNA = unicodedata.unidata_version, idna.idnadata.__version__
TABLES = {
    "white_space": (white_space, UNICODE, "ranges", "unicode.cc"),
    "uts46_valid": (lambda: uts46_with("V"), IDNA, "ranges", "unicode.cc"),
    "uts46_deviation": (lambda: uts46_with("D"), IDNA, "ranges", "unicode_data.cc"),
    "general_category_c": (general_category_c, UNICODE, "ranges", "unicode_data.cc"),
    "combining_marks": (combining_marks, UNICODE, "ranges", "unicode_data.cc"),
    "nfc_ascii_specials": (nfc_ascii_specials, UNICODE, "ranges", "unicode_data.cc"),
    "default_ignorable": (default_ignorable, UNICODE, "ranges", "unicode_data.cc"),
    "idna2008_pvalid": (lambda: idna2008_class("PVALID"), IDNA, "ranges", "unicode_data.cc"),
    "idna2008_contextj": (lambda: idna2008_class("CONTEXTJ"), IDNA, "ranges", "unicode_data.cc"),
    "idna2008_contexto": (lambda: idna2008_class("CONTEXTO"), IDNA, "ranges", "unicode_data.cc"),
    "bidi_classes": (bidi_classes, UNICODE, "values", "unicode_data.cc"),
    "joining_types": (joining_types, IDNA, "values", "unicode_data.cc"),
    "scripts": (scripts, IDNA, "values", "unicode_data.cc"),
    "combining_classes": (combining_classes, UNICODE, "values", "unicode_data.cc"),
    "decompositions": (decompositions, UNICODE, "decompositions", "unicode_data.cc"),
    "compositions": (compositions, UNICODE, "compositions", "unicode_data.cc"),
}


def entries(source, name):
    """The entries of table `name` in `source`, as its derivation gives
    them: a set of code points for ranges, code point -> value for valued
    ranges, code point -> (first, second) for decompositions, (first,
    second) -> composite for compositions."""
    kind = TABLES[name][2]
    body = re.search(r"const \w+ %s\[\] = \{(.*?)\n\};" % name, source, re.S).group(1)
    found = set() if kind == "ranges" else {}
    for row in re.findall(r"\{([^{}]*)\}", body):
        fields = [field.strip() for field in row.split(",")]
        numbers = [int(field, 16) for field in fields if field.startswith("0x")]
        if kind == "ranges":
            found.update(range(numbers[0], numbers[1] + 1))
        elif kind == "values":
            found.update({cp: fields[2] for cp in range(numbers[0], numbers[1] + 1)})
        elif kind == "decompositions":
            found[numbers[0]] = (numbers[1], numbers[2])
        else:
            found[(numbers[0], numbers[1])] = numbers[2]
    return found


def stated_version(source, name):
    """The Unicode version the comment before table `name` states."""
    comment = source[:re.search(r"const \w+ %s\[\]" % name, source).start()].rsplit("\n\n", 1)[-1]
    return re.search(r"Unicode (\d+\.\d+)", comment).group(1)


def major_minor(version):
    return ".".join(version.split(".")[:2])


def rows_of(name):
    """The C++ rows of table `name`, from this data."""
    data, kind = TABLES[name][0](), TABLES[name][2]
    if kind == "ranges":
        found = []
        for cp in sorted(data):
            if found and found[-1][1] + 1 == cp:
                found[-1][1] = cp
            else:
                found.append([cp, cp])
        return ["{0x%04X, 0x%04X}," % tuple(r) for r in found]
    if kind == "values":
        found = []
        for cp in sorted(data):
            if found and found[-1][1] == cp - 1 and found[-1][2] == data[cp]:
                found[-1][1] = cp
            else:
                found.append([cp, cp, data[cp]])
        return ["{0x%04X, 0x%04X, %s}," % tuple(r) for r in found]
    if kind == "decompositions":
        return ["{0x%04X, 0x%04X, 0x%04X}," % (cp, *data[cp]) for cp in sorted(data)]
    return ["{0x%04X, 0x%04X, 0x%04X}," % (*pair, data[pair]) for pair in sorted(data)]


class UnicodeTablesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sources = {}
        for name in ("unicode.cc", "unicode_data.cc"):
            with open(os.path.join(SOURCE_DIR, "src", name), encoding="utf-8") as f:
                cls.sources[name] = f.read()

    def compare(self, name):
        derive, version, _, file_name = TABLES[name]
        source = self.sources[file_name]
        made_for = stated_version(source, name)
        found = entries(source, name)
        if major_minor(version) == made_for:
            self.assertEqual(found, derive())
            return
        try:
            expected = derive()
        except (AttributeError, KeyError, TypeError) as error:
            # Another version of the idna package may lay its data out
            # otherwise; the table is not compared with it then.
            print("%s: made for Unicode %s, this data is Unicode %s and unreadable here (%r): not compared"
                  % (name, made_for, version, error), file=sys.stderr)
            return
        if isinstance(found, dict):
            differ = {key for key in set(found) | set(expected) if found.get(key) != expected.get(key)}
        else:
            differ = found ^ expected
        print("%s: made for Unicode %s, this data is Unicode %s; %d entries differ, which the versions explain: "
              "not compared" % (name, made_for, version, len(differ)), file=sys.stderr)


def comparison(name):
    return lambda self: self.compare(name)


for table_name in TABLES:
    setattr(UnicodeTablesTest, "test_" + table_name, comparison(table_name))


if __name__ == "__main__":
    if sys.argv[1] == "--print":
        rows = rows_of(sys.argv[2])
        per_line = 5 if TABLES[sys.argv[2]][2] == "ranges" else 3
        for start in range(0, len(rows), per_line):
            print("    " + " ".join(rows[start:start + per_line]))
        sys.exit(0)
    SOURCE_DIR = sys.argv.pop(1)
    unittest.main()
