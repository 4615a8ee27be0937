#!/usr/bin/env python3
"""The code point tables of src/unicode.cc derived again and compared:
- white_space: the White_Space code points above U+007F, from Python's
  unicodedata;
- uts46_valid: the code points above U+007F whose UTS #46 status is valid
  (not mapped, ignored, deviation or disallowed), from the UTS #46 data of
  the idna package (Debian's python3-idna).

Each table was made for one Unicode version, which src/unicode.cc states.
Where the data here has that version, a table that lost, gained or moved a
code point fails. Where it has another (a newer Python, as in Debian's
next release), the test reports how many code points differ, and that the
versions differ, and passes: a new Unicode version assigns code points,
which a table made for the older one cannot know.

usage: unicode_tables_test.py SOURCE_DIR
       unicode_tables_test.py --print white_space|uts46_valid   (the table's rows, from this data)
"""

import os
import re
import sys
import unicodedata
import unittest

import idna.idnadata
import idna.uts46data


def table(source, name):
    """The code points of the range table `name` in `source`."""
    body = re.search(r"const code_point_range %s\[\] = \{(.*?)\n\};" % name, source, re.S).group(1)
    points = set()
    for first, last in re.findall(r"\{0x([0-9A-F]+), 0x([0-9A-F]+)\}", body):
        points.update(range(int(first, 16), int(last, 16) + 1))
    return points


def stated_version(source, name):
    """The Unicode version the comment before table `name` states."""
    comment = source[:source.index("const code_point_range %s[]" % name)].rsplit("\n\n", 1)[-1]
    return re.search(r"Unicode (\d+\.\d+)", comment).group(1)


def major_minor(version):
    return ".".join(version.split(".")[:2])


def white_space():
    # str.isspace above U+007F is exactly White_Space.
    return {cp for cp in range(0x80, 0x110000) if not 0xD800 <= cp <= 0xDFFF and chr(cp).isspace()}


def uts46_rows():
    """(first code point, status) of each run of the UTS #46 data, in
    either layout the idna package has had: rows of tuples (up to 3.x), or
    arrays of starts and statuses (later)."""
    data = idna.uts46data
    if hasattr(data, "uts46data"):
        return [(row[0], row[1]) for row in data.uts46data]
    return list(zip(data.uts46_starts, data.uts46_statuses.decode("ascii")))


def uts46_valid():
    rows = uts46_rows()
    points = set()
    for i, (first, status) in enumerate(rows):
        end = rows[i + 1][0] if i + 1 < len(rows) else 0x110000
        if status == "V":
            points.update(range(max(first, 0x80), end))
    return points


# Each table: how it is derived here, and the Unicode version of that data.
TABLES = {
    "white_space": (white_space, unicodedata.unidata_version),
    "uts46_valid": (uts46_valid, idna.idnadata.__version__),
}


def ranges(points):
    """`points` as sorted (first, last) ranges."""
    found = []
    for cp in sorted(points):
        if found and found[-1][1] + 1 == cp:
            found[-1][1] = cp
        else:
            found.append([cp, cp])
    return found


class UnicodeTablesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(SOURCE_DIR, "src", "unicode.cc"), encoding="utf-8") as f:
            cls.source = f.read()

    def compare(self, name):
        derive, version = TABLES[name]
        made_for = stated_version(self.source, name)
        expected, found = derive(), table(self.source, name)
        if major_minor(version) == made_for:
            self.assertEqual(found, expected)
            return
        differ = found ^ expected
        print("%s: made for Unicode %s, this data is Unicode %s; %d code points differ (%d only in the table, "
              "%d only in the data), which the versions explain: not compared"
              % (name, made_for, version, len(differ), len(found - expected), len(expected - found)),
              file=sys.stderr)

    def test_white_space(self):
        self.compare("white_space")

    def test_uts46_valid(self):
        self.compare("uts46_valid")


if __name__ == "__main__":
    if sys.argv[1] == "--print":
        rows = ["{0x%04X, 0x%04X}," % tuple(r) for r in ranges(TABLES[sys.argv[2]][0]())]
        for start in range(0, len(rows), 5):
            print("    " + " ".join(rows[start:start + 5]))
        sys.exit(0)
    SOURCE_DIR = sys.argv.pop(1)
    unittest.main()
