#!/usr/bin/env python3
"""The code point tables of src/unicode.cc against Python's unicodedata:
the White_Space code points above U+007F, and every code point that NFKC,
or IDNA's dot mapping (U+3002, U+FF0E, U+FF61), turns into ASCII other
than a letter, digit or hyphen. A table that lost, gained or moved a code
point fails here.

usage: unicode_tables_test.py SOURCE_DIR
"""

import os
import re
import sys
import unicodedata
import unittest

IDNA_DOTS = {0x3002, 0xFF0E, 0xFF61}


def table(source, name):
    """The code points of the range table `name` in `source`."""
    body = re.search(r"const code_point_range %s\[\] = \{(.*?)\n\};" % name, source, re.S).group(1)
    points = set()
    for first, last in re.findall(r"\{0x([0-9A-F]+), 0x([0-9A-F]+)\}", body):
        points.update(range(int(first, 16), int(last, 16) + 1))
    return points


def code_points():
    return (cp for cp in range(0x80, 0x110000) if not 0xD800 <= cp <= 0xDFFF)


def folds_to_ascii_punctuation(cp):
    if cp in IDNA_DOTS:
        return True
    return any(ord(c) < 0x80 and not c.isalnum() and c != "-" for c in unicodedata.normalize("NFKC", chr(cp)))


class UnicodeTablesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(SOURCE_DIR, "src", "unicode.cc"), encoding="utf-8") as f:
            cls.source = f.read()

    def test_unicode_version(self):
        # The table was made from this version; another Python may know more.
        self.assertIn("Unicode %s" % ".".join(unicodedata.unidata_version.split(".")[:2]), self.source)

    def test_white_space(self):
        # str.isspace above U+007F is exactly White_Space there.
        self.assertEqual(table(self.source, "white_space"), {cp for cp in code_points() if chr(cp).isspace()})

    def test_folds_to_ascii_punctuation(self):
        self.assertEqual(table(self.source, "folds_to_ascii_punctuation"),
                         {cp for cp in code_points() if folds_to_ascii_punctuation(cp)})


if __name__ == "__main__":
    SOURCE_DIR = sys.argv.pop(1)
    unittest.main()
