#!/usr/bin/env python3
"""velmora's Unicode components held to outside data, through
unicode_probe (a program of the components alone):
- NFC against Unicode's NormalizationTest.txt (Debian's unicode-data),
  every line whose code points the tables' Unicode version assigns, and
  every other code point so assigned left as it is;
- Punycode against RFC 3492's samples (section 7.1), encoded and decoded;
- IDNA2008's label rules against python3-idna's check_label (which runs
  its Bidi rule) on generated labels of joiners, marks, Bidi classes and
  the contexts' code points.

usage: unicode_conformance_test.py PROBE SOURCE_DIR [--wrapper=COMMAND]
(COMMAND, such as a cross build's emulator, runs the probe)
"""

import bz2
import itertools
import os
import random
import subprocess
import sys
import unicodedata
import unittest

import idna
import idna.core

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import unicode_tables_test  # noqa: E402


# RFC 3492, 7.1: each sample's Unicode text and its Punycode, as the RFC
# writes them (basic code points in the case the sample gives them).
RFC_3492_SAMPLES = [
    ("\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F",
     "egbpdaj6bu4bxfgehfvwxn"),
    ("\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"),
    ("\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587", "ihqwctvzc91f659drss3x8bo0yb"),
    ("Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky", "Proprostnemluvesky-uyb24dma41a"),
    ("\u05DC\u05DE\u05D4\u05D4\u05DD\u05E4\u05E9\u05D5\u05D8\u05DC\u05D0\u05DE\u05D3\u05D1\u05E8\u05D9\u05DD"
     "\u05E2\u05D1\u05E8\u05D9\u05EA", "4dbcagdahymbxekheh6e0a7fei0b"),
    ("\u092F\u0939\u0932\u094B\u0917\u0939\u093F\u0928\u094D\u0926\u0940\u0915\u094D\u092F\u094B\u0902\u0928"
     "\u0939\u0940\u0902\u092C\u094B\u0932\u0938\u0915\u0924\u0947\u0939\u0948\u0902",
     "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd"),
    ("\u306A\u305C\u307F\u3093\u306A\u65E5\u672C\u8A9E\u3092\u8A71\u3057\u3066\u304F\u308C\u306A\u3044\u306E"
     "\u304B", "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"),
    ("\uC138\uACC4\uC758\uBAA8\uB4E0\uC0AC\uB78C\uB4E4\uC774\uD55C\uAD6D\uC5B4\uB97C\uC774\uD574\uD55C\uB2E4"
     "\uBA74\uC5BC\uB9C8\uB098\uC88B\uC744\uAE4C",
     "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c"),
    ("\u043F\u043E\u0447\u0435\u043C\u0443\u0436\u0435\u043E\u043D\u0438\u043D\u0435\u0433\u043E\u0432\u043E"
     "\u0440\u044F\u0442\u043F\u043E\u0440\u0443\u0441\u0441\u043A\u0438", "b1abfaaepdrnnbgefbadotcwatmq2g4l"),
    ("Porqu\u00E9nopuedensimplementehablarenEspa\u00F1ol", "PorqunopuedensimplementehablarenEspaol-fmd56a"),
    ("T\u1EA1isaoh\u1ECDkh\u00F4ngth\u1EC3ch\u1EC9n\u00F3iti\u1EBFngVi\u1EC7t",
     "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g"),
    ("3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"),
    ("\u5B89\u5BA4\u5948\u7F8E\u6075-with-SUPER-MONKEYS", "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"),
    ("Hello-Another-Way-\u305D\u308C\u305E\u308C\u306E\u5834\u6240", "Hello-Another-Way--fc4qua05auwb3674vfr0b"),
    ("\u3072\u3068\u3064\u5C4B\u6839\u306E\u4E0B2", "2-u9tlzr9756bt3uc0v"),
    ("Maji\u3067Koi\u3059\u308B5\u79D2\u524D", "MajiKoi5-783gue6qz075azm5e"),
    ("\u30D1\u30D5\u30A3\u30FCde\u30EB\u30F3\u30D0", "de-jg4avhby1noc0d"),
    ("\u305D\u306E\u30B9\u30D4\u30FC\u30C9\u3067", "d9juau41awczczp"),
    ("-> $1.00 <-", "-> $1.00 <--"),
]

# What the generated labels are made of: letters and digits of each Bidi
# class, marks, the joiners and what their contexts read (a virama, Arabic
# letters that join on both sides, on the right, on the left, and
# transparent marks), the CONTEXTO code points and their neighbours.
LABEL_POOL = [
    "a", "b", "1", "-",
    "\u05D0", "\u05D1", "\u05B8",          # Hebrew letters (R), a point (NSM)
    "\u0628", "\u0627", "\u064E",          # beh (D), alef (R), fatha (T)
    "\uA872", "\U00010ACD",                # joining L: Phags-pa superfixed ra, Manichaean heth (R)
    "\U00010AC0",                          # Manichaean aleph (joining R)
    "\u0661", "\u06F1",                    # Arabic-Indic digits (AN), extended (EN)
    "\u0300", "\u00E0",                    # a combining grave, a with grave
    "\u0915", "\u094D",                    # Devanagari ka, virama
    "\u200C", "\u200D",                    # the joiners
    "l", "\u00B7",                         # l and the middle dot
    "\u0375", "\u03B1",                    # the Greek keraia, alpha
    "\u05F3", "\u05F4",                    # the Hebrew geresh and gershayim
    "\u30FB", "\u30A2", "\u3042", "\u4E00",  # katakana middle dot, a, hiragana a, a Han letter
]


def normalization_lines():
    """The five columns of each line of NormalizationTest.txt, as lists of
    code points, and the code points its part 1 lists."""
    path = os.path.join(os.path.dirname(unicode_tables_test.DERIVED_AGE), "NormalizationTest.txt")
    opened = open(path, "rb") if os.path.exists(path) else bz2.open(path + ".bz2")
    lines, part1, part = [], set(), None
    with opened as f:
        for raw in f:
            line = raw.decode("utf-8").split("#", 1)[0].strip()
            if line.startswith("@Part"):
                part = line
                continue
            if not line:
                continue
            columns = [[int(cp, 16) for cp in column.split()] for column in line.split(";")[:5]]
            lines.append(columns)
            if part == "@Part1":
                part1.add(columns[0][0])
    return lines, part1


class Probe:
    """unicode_probe, asked many questions in one run."""

    def __init__(self, program, wrapper):
        self.command = wrapper.split() + [program]

    def ask(self, requests):
        done = subprocess.run(self.command, input="".join(r + "\n" for r in requests).encode(),
                              capture_output=True, check=True)
        answers = done.stdout.decode().split("\n")[:-1]
        assert len(answers) == len(requests), done.stderr
        return answers


def hex_of(code_points):
    return " ".join("%04X" % cp for cp in code_points)


class UnicodeConformanceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.probe = Probe(PROBE, WRAPPER)
        with open(os.path.join(SOURCE_DIR, "src", "unicode_data.cc"), encoding="utf-8") as f:
            cls.made_for = unicode_tables_test.stated_version(f.read())

    def test_nfc_against_normalization_test(self):
        if not os.path.exists(unicode_tables_test.DERIVED_AGE):
            self.skipTest("Unicode's data files are missing: Debian's unicode-data provides them")
        assigned = unicode_tables_test.assigned_by(self.made_for)
        lines, part1 = normalization_lines()
        # NFC(c1) = NFC(c2) = NFC(c3) = c2 and NFC(c4) = NFC(c5) = c4.
        checks = [(column, columns[1] if i < 3 else columns[3])
                  for columns in lines if all(cp in assigned for column in columns for cp in column)
                  for i, column in enumerate(columns)]
        self.assertGreater(len(checks), 80000)
        # Every other assigned code point is its own NFC.
        checks += [([cp], [cp]) for cp in sorted(assigned - part1) if not 0xD800 <= cp <= 0xDFFF]
        answers = self.probe.ask(["nfc " + hex_of(text) for text, _ in checks])
        wrong = [(hex_of(text), answer, hex_of(nfc)) for (text, nfc), answer in zip(checks, answers)
                 if answer != hex_of(nfc)]
        self.assertEqual(wrong[:20], [], "%d of %d NFC forms differ (text, velmora's, the file's)"
                         % (len(wrong), len(checks)))

    def test_punycode_rfc_3492_samples(self):
        encoded = self.probe.ask(["encode " + hex_of(map(ord, text)) for text, _ in RFC_3492_SAMPLES])
        for (text, punycode), answer in zip(RFC_3492_SAMPLES, encoded):
            with self.subTest(punycode=punycode):
                self.assertEqual(answer, punycode)
        # The decoder reads the lower-case form, as a label is sent; ASCII
        # letters come back in lower case.
        decoded = self.probe.ask(["decode " + punycode.lower() for _, punycode in RFC_3492_SAMPLES
                                  if " " not in punycode])
        samples = [(text, punycode) for text, punycode in RFC_3492_SAMPLES if " " not in punycode]
        for (text, punycode), answer in zip(samples, decoded):
            with self.subTest(punycode=punycode):
                lowered = "".join(c.lower() if c < "\x80" else c for c in text)
                self.assertEqual(answer, hex_of(map(ord, lowered)))

    def test_idna2008_rules_against_python_idna(self):
        rng = random.Random(int(os.environ.get("VELMORA_JUDGE_SEED", "5893")))
        # Every label of up to three of the pool's code points; each joiner
        # between any two, with up to two transparent marks on each side;
        # and longer ones at random.
        labels = {"".join(combination) for length in (1, 2, 3)
                  for combination in itertools.product(LABEL_POOL, repeat=length)}
        for before, after, joiner in itertools.product(LABEL_POOL, LABEL_POOL, "\u200C\u200D"):
            for marks_before, marks_after in itertools.product(range(3), repeat=2):
                labels.add(before + "\u064E" * marks_before + joiner + "\u064E" * marks_after + after)
        while len(labels) < 60000:
            labels.add("".join(rng.choice(LABEL_POOL) for _ in range(rng.randint(3, 7))))
        # velmora judges a label in the form a sender takes it: NFC.
        labels = sorted(label for label in labels if unicodedata.normalize("NFC", label) == label)
        answers = self.probe.ask(["label " + hex_of(map(ord, label)) for label in labels])
        wrong = []
        for label, answer in zip(labels, answers):
            try:
                idna.core.check_label(label)
                expected = "1"
            except (idna.IDNAError, ValueError):
                expected = "0"
            if answer != expected:
                wrong.append((hex_of(map(ord, label)), answer, expected))
        self.assertEqual(wrong[:40], [], "%d of %d labels judged otherwise than by idna (label, velmora, idna)"
                         % (len(wrong), len(labels)))


if __name__ == "__main__":
    PROBE, SOURCE_DIR = sys.argv.pop(1), sys.argv.pop(1)
    WRAPPER = sys.argv.pop(1)[len("--wrapper="):] if len(sys.argv) > 1 and sys.argv[1].startswith("--wrapper=") else ""
    unittest.main()
