#!/usr/bin/env python3
"""The table of src/charset.cc, label_aliases, derived again and checked:
its labels are the labels of the WHATWG Encoding Standard (the table
browsers and mail readers share; Debian's python3-webencodings ships it)
that the C library's iconv does not open, but those of the two encodings
glibc has no converter for; and each label's converter reads bytes as the
same text as Python's codec for the standard's encoding: every byte above
0x7F of a single-byte set, and a sample of text (letters of the scripts
the set is for) of the others.

The table was made for one C library, whose version src/charset.cc states
(glibc 2.36, Debian 12's). Under another version, iconv may open more or
fewer labels: the test then reports the labels that differ and passes, as
the Unicode tables' test does, and still checks each converter the table
names.

usage: charset_labels_test.py SOURCE_DIR
"""

import ctypes
import ctypes.util
import os
import platform
import re
import sys
import unittest

import webencodings
import webencodings.labels

# The standard's encodings that glibc has no converter for: their labels
# are refused like any label iconv cannot open.
NO_CONVERTER = {"hz-gb-2312", "x-user-defined"}

# Where glibc's table and Python's differ for a single byte: (converter,
# byte) -> (Python's reading, glibc's), written out.
KNOWN_DIFFERENCES = {
    ("MACINTOSH", 0xC6): ("\u2206", "\u0394"),
    ("MACINTOSH", 0xF0): ("\uf8ff", "\ue01e"),
    ("MAC-CYRILLIC", 0xFF): ("\u20ac", "\u00a4"),
}

# The sample of text for each multi-byte encoding: ranges of code points of
# the scripts it is for, every `step`th one, those Python's codec writes in
# at most two bytes (Python's EUC-KR spells a syllable outside KS X 1001 as
# eight bytes of jamo, which is no reading of the set).
SAMPLES = {
    "big5": [(0x4E00, 0x9FA5, 7)],
    "euc-jp": [(0x3041, 0x3096, 1), (0x30A1, 0x30FA, 1), (0x4E00, 0x9FA5, 7)],
    "euc-kr": [(0xAC00, 0xD7A3, 3), (0x4E00, 0x9FA5, 11)],
    "gbk": [(0x4E00, 0x9FA5, 5), (0x3000, 0x3011, 1)],
    "shift_jis": [(0x3041, 0x3096, 1), (0x30A1, 0x30FA, 1), (0x4E00, 0x9FA5, 7)],
    "utf-8": [(0x80, 0x10FFFF, 997)],
}


class Iconv:
    """glibc's iconv through ctypes: whether a name opens, and a whole
    conversion into UTF-8 (None where it fails)."""

    def __init__(self):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv_close.argtypes = [ctypes.c_void_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4

    def open(self, name):
        cd = self.libc.iconv_open(b"UTF-8", name.encode())
        return None if cd in (None, ctypes.c_void_p(-1).value) else cd

    def opens(self, name):
        cd = self.open(name)
        if cd is not None:
            self.libc.iconv_close(cd)
        return cd is not None

    def read(self, name, data):
        cd = self.open(name)
        assert cd is not None, name
        source = ctypes.create_string_buffer(data, len(data))
        target = ctypes.create_string_buffer(8 * len(data) + 16)
        in_ptr, in_left = ctypes.c_char_p(ctypes.addressof(source)), ctypes.c_size_t(len(data))
        out_ptr, out_left = ctypes.c_char_p(ctypes.addressof(target)), ctypes.c_size_t(len(target))
        failed = ctypes.c_size_t(-1).value
        # The text, then the call that flushes what the set holds back.
        done = self.libc.iconv(cd, ctypes.byref(in_ptr), ctypes.byref(in_left), ctypes.byref(out_ptr),
                               ctypes.byref(out_left)) != failed
        done = done and self.libc.iconv(cd, None, None, ctypes.byref(out_ptr), ctypes.byref(out_left)) != failed
        self.libc.iconv_close(cd)
        if not done or in_left.value:
            return None
        return target.raw[:len(target) - out_left.value].decode("utf-8")


def aliases(source):
    """label -> converter of label_aliases in `source`."""
    body = re.search(r"const label_alias label_aliases\[\] = \{(.*?)\n\};", source, re.S).group(1)
    return dict(re.findall(r'\{"([^"]+)", "([^"]+)"\}', body))


def stated_glibc(source):
    """The glibc version the comment before label_aliases states."""
    comment = source[:source.index("const label_alias label_aliases[]")].rsplit("\n\n", 1)[-1]
    return re.search(r"glibc (\d+\.\d+)", comment).group(1)


def python_reading(codec, data):
    try:
        return codec.decode(data)[0]
    except UnicodeDecodeError:
        return None


class CharsetLabelsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(SOURCE_DIR, "src", "charset.cc"), encoding="utf-8") as f:
            source = f.read()
        cls.table, cls.made_for = aliases(source), stated_glibc(source)
        cls.iconv = Iconv()

    def test_labels_are_those_iconv_does_not_open(self):
        unopened = {label for label, encoding in webencodings.labels.LABELS.items()
                    if encoding not in NO_CONVERTER and not self.iconv.opens(label)}
        glibc = platform.libc_ver()[1]
        if glibc == self.made_for:
            self.assertEqual(set(self.table), unopened)
        elif set(self.table) != unopened:
            print("label_aliases: made for glibc %s, this is glibc %s; %d labels differ: not compared"
                  % (self.made_for, glibc, len(set(self.table) ^ unopened)), file=sys.stderr)
        # Every label the table names is one of the standard's.
        self.assertEqual(set(self.table) - set(webencodings.labels.LABELS), set())

    def test_each_converter_reads_as_the_standards_encoding(self):
        for label, converter in sorted(self.table.items()):
            encoding = webencodings.lookup(label).name
            codec = webencodings.lookup(label).codec_info
            with self.subTest(label=label, encoding=encoding, converter=converter):
                self.assertTrue(self.iconv.opens(converter))
                if encoding in SAMPLES:
                    sample = [chr(cp) for first, last, step in SAMPLES[encoding]
                              for cp in range(first, last + 1, step) if not 0xD800 <= cp <= 0xDFFF]
                    checked = 0
                    for character in sample:
                        try:
                            data = codec.encode(character)[0]
                        except UnicodeEncodeError:
                            continue
                        if len(data) > 2 and encoding != "utf-8":
                            continue
                        checked += 1
                        self.assertEqual(self.iconv.read(converter, data), python_reading(codec, data),
                                         "%r (U+%04X)" % (data, ord(character)))
                    self.assertGreater(checked, 50)
                    continue
                for byte in range(0x80, 0x100):
                    ours, theirs = self.iconv.read(converter, bytes([byte])), python_reading(codec, bytes([byte]))
                    expected = KNOWN_DIFFERENCES.get((converter, byte), (theirs, theirs))
                    self.assertEqual((theirs, ours), expected, "byte 0x%02X" % byte)


if __name__ == "__main__":
    SOURCE_DIR = sys.argv.pop(1)
    unittest.main()
