#!/usr/bin/env python3
"""src/unicode_data.cc held to what tools/unicode_data.py writes from this
machine's Python and python3-idna.

Where that data has the Unicode version the file was made for, the file
must be the generator's output byte for byte: a table that lost, gained or
moved an entry, or a comment that names another version, fails.

Where it has another (Debian's next release), each table is compared on
the code points both versions assign, by Unicode's DerivedAge.txt (Debian's
unicode-data): a code point assigned in the file's version must have the
value the newer data gives it, but for the few whose property Unicode has
changed since, which CHANGED_SINCE lists. A code point assigned later is
not compared (the file's version cannot know it). A table this data cannot
be read for fails.

usage: unicode_tables_test.py SOURCE_DIR
"""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import unicode_data  # noqa: E402

DERIVED_AGE = "/usr/share/unicode/DerivedAge.txt"

# Code points whose property a later Unicode version changed, by table:
# they are not compared under such a version.
CHANGED_SINCE = {
    # UTS #46 15.1 dropped its STD3 statuses: the not-equal and
    # not-less/greater signs (NFD holds "=", "<", ">") and U+1806 became
    # valid.
    "uts46_valid": {0x1806, 0x2260, 0x226E, 0x226F},
    # Later versions made U+1171E AHOM CONSONANT SIGN MEDIAL RA a spacing
    # mark (Bidi_Class L, no longer joining T), and the mathematical
    # nablas' Bidi_Class ON.
    "bidi_classes": {0x1171E, 0x1D6C1, 0x1D6FB, 0x1D735, 0x1D76F, 0x1D7A9},
    "joining_types": {0x1171E},
}


def entries(source, name, kind):
    """The entries of table `name` (of C++ type `kind`) in `source`, as the
    generator's derivation gives them."""
    match = re.search(r"const \w+ %s\[\] = \{(.*?)\n\};" % name, source, re.S)
    if match is None:
        raise AssertionError("src/unicode_data.cc has no table %s" % name)
    found = set() if kind == "code_point_range" else {}
    for row in re.findall(r"\{([^{}]*)\}", match.group(1)):
        fields = [field.strip() for field in row.split(",")]
        numbers = [int(field, 16) for field in fields if field.startswith("0x")]
        if kind == "code_point_range":
            found.update(range(numbers[0], numbers[1] + 1))
        elif kind == "code_point_value":
            found.update({cp: fields[2] for cp in range(numbers[0], numbers[1] + 1)})
        elif kind == "decomposition":
            found[numbers[0]] = (numbers[1], numbers[2])
        else:
            found[(numbers[0], numbers[1])] = numbers[2]
    return found


def stated_version(source):
    """The Unicode version the file's first comment names."""
    return re.search(r"\(Unicode (\d+\.\d+)\)", source.split("\n#include", 1)[0]).group(1)


def assigned_by(version):
    """The code points DerivedAge.txt says were assigned in `version` or
    before (noncharacters and surrogates count as assigned)."""
    wanted = tuple(int(part) for part in version.split("."))
    points = set()
    with open(DERIVED_AGE, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            span, age = (field.strip() for field in line.split(";"))
            if tuple(int(part) for part in age.split(".")) > wanted:
                continue
            first, _, last = span.partition("..")
            points.update(range(int(first, 16), int(last or first, 16) + 1))
    return points


def code_points_of(kind):
    """The code points an entry's key speaks of: both of a composition's
    pair, or the one code point."""
    return (lambda key: key) if kind == "composition" else (lambda key: (key,))


class UnicodeTablesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(SOURCE_DIR, "src", "unicode_data.cc"), encoding="utf-8") as f:
            cls.source = f.read()
        cls.made_for = stated_version(cls.source)
        cls.same_version = (unicode_data.unicode_version() == cls.made_for
                            and unicode_data.idna_version() == cls.made_for)

    def test_file_is_the_generators_output(self):
        if not self.same_version:
            self.skipTest("the data here is Unicode %s (idna %s), the file's %s: compared table by table"
                          % (unicode_data.unicode_version(), unicode_data.idna_version(), self.made_for))
        self.assertEqual(self.source, unicode_data.source())

    def test_tables_on_the_code_points_both_versions_assign(self):
        # Under the file's own version, this is the byte comparison above
        # again, table by table, which names the table that differs.
        assigned = None if self.same_version else assigned_by(self.made_for)
        for name, kind, _, _ in unicode_data.TABLES:
            with self.subTest(table=name):
                found = entries(self.source, name, kind)
                expected = unicode_data.derive(name)
                if assigned is not None:
                    changed = CHANGED_SINCE.get(name, set())
                    points = code_points_of(kind)
                    keep = lambda key: all(cp in assigned and cp not in changed for cp in points(key))  # noqa: E731
                    if isinstance(found, set):
                        found, expected = {k for k in found if keep(k)}, {k for k in expected if keep(k)}
                    else:
                        found = {k: v for k, v in found.items() if keep(k)}
                        expected = {k: v for k, v in expected.items() if keep(k)}
                if isinstance(found, dict):
                    differ = sorted(key for key in set(found) | set(expected) if found.get(key) != expected.get(key))
                else:
                    differ = sorted(found ^ expected)
                self.assertEqual(differ, [], "%s: %d entries differ from this data" % (name, len(differ)))


if __name__ == "__main__":
    SOURCE_DIR = sys.argv.pop(1)
    unittest.main()
