#!/usr/bin/python3
"""Writes src/unicode_data.cc, every code point table velmora decides by,
from this machine's Python (unicodedata) and python3-idna (idnadata and the
UTS #46 data), in one run:

    tools/unicode_data.py > src/unicode_data.cc

The tables, and the data each comes from:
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

The data's versions are written once, in the file's first comment; the
tables test (tests/unicode_tables_test.py) runs this generator and holds
the file to its output.
"""

import sys
import unicodedata

import idna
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
    """In either layout python3-idna has had: code point -> the type's
    letter (up to 3.6), or the type's letter -> packed ranges (later)."""
    found = {}
    for key, value in idna.idnadata.joining_types.items():
        if isinstance(key, int):
            found[key] = chr(value)
        else:
            for packed in value:
                found.update(dict.fromkeys(range(packed >> 32, packed & 0xFFFFFFFF), key))
    return {cp: "joining_" + kind for cp, kind in found.items() if kind in "TLDR"}


def scripts():
    found = {}
    for script in ("Greek", "Hebrew", "Hiragana", "Katakana", "Han"):
        for packed in idna.idnadata.scripts[script]:
            for cp in range(packed >> 32, packed & 0xFFFFFFFF):
                found[cp] = "script_" + script.lower()
    return found


def combining_classes():
    return {cp: str(unicodedata.combining(chr(cp))) for cp in range(0x110000) if unicodedata.combining(chr(cp))}


# NFC decomposes and composes the Hangul syllables by arithmetic, not by
# the tables (a newer Python's unicodedata lists their decompositions).
HANGUL_SYLLABLES = (0xAC00, 0xD7A3)


def decompositions():
    """code point -> (first, second) of each canonical decomposition but the
    Hangul syllables', second 0 for a singleton."""
    found = {}
    for cp in range(0x110000):
        if HANGUL_SYLLABLES[0] <= cp <= HANGUL_SYLLABLES[1]:
            continue
        fields = unicodedata.decomposition(chr(cp)).split()
        if fields and not fields[0].startswith("<"):
            parts = [int(field, 16) for field in fields]
            found[cp] = (parts[0], parts[1] if len(parts) > 1 else 0)
    return found


def compositions():
    """(first, second) -> the primary composite NFC makes of them."""
    return {pair: cp for cp, pair in decompositions().items()
            if pair[1] and unicodedata.normalize("NFC", chr(pair[0]) + chr(pair[1])) == chr(cp)}



# Each table: its C++ type, how its rows are derived, and the comment
# before it ({u} stands for the Unicode version).
TABLES = [
    ("white_space", "code_point_range", white_space,
     "// The White_Space code points above U+007F, as Unicode {u} lists them."),
    ("uts46_valid", "code_point_range", lambda: uts46_with("V"),
     "// Unicode {u}'s UTS #46 data: the code points above U+007F whose status is\n"
     "// valid, so that a domain made of them is sent as it is written. Mapped\n"
     "// ones (fullwidth and compatibility forms, upper case, U+3002 and the other\n"
     "// dots), ignored ones (soft hyphen, zero-width joiners), deviations (sharp\n"
     "// s, final sigma) and disallowed ones are not here."),
    ("uts46_deviation", "code_point_range", lambda: uts46_with("D"),
     "// Unicode {u}'s UTS #46 deviations above U+007F (sharp s, final sigma,\n"
     "// the zero-width joiners): a sender may send them as they are or not."),
    ("general_category_c", "code_point_range", general_category_c,
     "// The code points above U+007F of General_Category C in Unicode {u}:\n"
     "// controls, format characters, surrogates, private use and unassigned."),
    ("combining_marks", "code_point_range", combining_marks,
     "// General_Category M (combining marks) in Unicode {u}."),
    ("nfc_ascii_specials", "code_point_range", nfc_ascii_specials,
     "// The code points above U+007F whose NFC (Unicode {u}) holds an RFC 5322\n"
     "// special or a space: a dot-atom that holds one is another under NFC."),
    ("default_ignorable", "code_point_range", default_ignorable,
     "// Default_Ignorable_Code_Point above U+007F in Unicode {u}: what readers\n"
     "// may drop from the text they show."),
    ("idna2008_pvalid", "code_point_range", lambda: idna2008_class("PVALID"),
     "// RFC 5892's PVALID code points above U+007F, for Unicode {u}."),
    ("idna2008_contextj", "code_point_range", lambda: idna2008_class("CONTEXTJ"),
     "// RFC 5892's CONTEXTJ code points, for Unicode {u}."),
    ("idna2008_contexto", "code_point_range", lambda: idna2008_class("CONTEXTO"),
     "// RFC 5892's CONTEXTO code points above U+007F, for Unicode {u}."),
    ("bidi_classes", "code_point_value", bidi_classes,
     "// Unicode {u}'s Bidi_Class above U+007F where it is one RFC 5893 names and\n"
     "// not L (every other code point an IDNA2008 label may hold is L)."),
    ("joining_types", "code_point_value", joining_types,
     "// The joining types T, L, D and R that RFC 5892's CONTEXTJ rule reads, in\n"
     "// Unicode {u}."),
    ("scripts", "code_point_value", scripts,
     "// The scripts RFC 5892's CONTEXTO rules name, in Unicode {u}."),
    ("combining_classes", "code_point_value", combining_classes,
     "// The canonical combining classes that are not 0, in Unicode {u}."),
    ("decompositions", "decomposition", decompositions,
     "// Unicode {u}'s canonical decompositions: a code point, and the one or two\n"
     "// it decomposes into (second 0 for one), by code point."),
    ("compositions", "composition", compositions,
     "// The primary composites that NFC makes in Unicode {u}, by the pair of\n"
     "// code points they are made of."),
]
DERIVE = {name: derive for name, _, derive, _ in TABLES}


def derive(name):
    """Table `name` as this data gives it: a set of code points for ranges,
    code point -> value for valued ranges, code point -> (first, second) for
    decompositions, (first, second) -> composite for compositions."""
    return DERIVE[name]()


def rows_of(kind, data):
    """The C++ rows of a table of `kind` holding `data`."""
    if kind == "code_point_range":
        found = []
        for cp in sorted(data):
            if found and found[-1][1] + 1 == cp:
                found[-1][1] = cp
            else:
                found.append([cp, cp])
        return ["{0x%04X, 0x%04X}," % tuple(r) for r in found]
    if kind == "code_point_value":
        found = []
        for cp in sorted(data):
            if found and found[-1][1] == cp - 1 and found[-1][2] == data[cp]:
                found[-1][1] = cp
            else:
                found.append([cp, cp, data[cp]])
        return ["{0x%04X, 0x%04X, %s}," % tuple(r) for r in found]
    if kind == "decomposition":
        return ["{0x%04X, 0x%04X, 0x%04X}," % (cp, *data[cp]) for cp in sorted(data)]
    return ["{0x%04X, 0x%04X, 0x%04X}," % (*pair, data[pair]) for pair in sorted(data)]


def wrapped(rows, width=100):
    """Rows four spaces in, as many to a line as fit in `width` columns."""
    lines, line = [], ""
    for row in rows:
        if line and len(line) + 1 + len(row) > width:
            lines.append(line)
            line = ""
        line = (line + " " + row) if line else "    " + row
    return lines + ([line] if line else [])


HEAD = """\
// Unicode data for the address rules, made by tools/unicode_data.py from
// Python's unicodedata (Unicode {u}) and python3-idna {i} (idnadata and the
// UTS #46 data). Do not edit: run the generator again, and the tables test
// holds this file to its output. Every table is a sorted array of values (no
// pointers, which would each cost the loader a relocation a run).
#include "unicode_data.h"

#include <algorithm>
#include <iterator>

namespace velmora {
"""

TAIL = """
bool in_table(const code_point_range* ranges, std::size_t count, char32_t code_point) {
  const code_point_range* after = std::upper_bound(
      ranges, ranges + count, code_point, [](char32_t c, const code_point_range& r) { return c < r.first; });
  return after != ranges && code_point <= after[-1].last;
}

unsigned char value_in(const code_point_value* values, std::size_t count, char32_t code_point) {
  const code_point_value* after = std::upper_bound(
      values, values + count, code_point, [](char32_t c, const code_point_value& r) { return c < r.first; });
  return after != values && code_point <= after[-1].last ? after[-1].value : 0;
}

}  // namespace velmora
"""


def unicode_version():
    """The Unicode version of Python's unicodedata, as major.minor."""
    return ".".join(unicodedata.unidata_version.split(".")[:2])


def idna_version():
    """The Unicode version of python3-idna's data, as major.minor."""
    return ".".join(idna.idnadata.__version__.split(".")[:2])


def source():
    """The whole of src/unicode_data.cc, from this machine's data."""
    u = unicode_version()
    parts = [HEAD.replace("{u}", u).replace("{i}", idna.__version__)]
    for name, kind, _, comment in TABLES:
        parts.append("\n" + comment.replace("{u}", u) + "\n")
        parts.append("const %s %s[] = {\n" % (kind, name))
        parts.append("".join(line + "\n" for line in wrapped(rows_of(kind, derive(name)))))
        parts.append("};\nconst std::size_t %s_count = std::size(%s);\n" % (name, name))
    parts.append(TAIL)
    return "".join(parts)


if __name__ == "__main__":
    sys.stdout.write(source())
