#!/usr/bin/env python3
"""The IDNA2008 build's -c against two references that share none of its
code paths but the library: Debian's idn2 command (libidn2, UTS #46
non-transitional, as velmora asks for) and Python's idna package
(python3-idna, uts46=True, transitional=False).

usage: idna2008_test.py BINARY --idna libidn2 [--wrapper 'COMMAND ...']
"""

import shutil
import subprocess
import unittest

import harness

try:
    import idna
except ImportError:
    idna = None

REFUSED = None


def refusal(code, text):
    return b"ToASCII() failed (%d): %s\n" % (code, text.encode())


class Row:
    """A domain (text, or bytes in `charset`), what velmora writes for it
    (the ASCII domain, or the whole refusal message), and, where the two
    references disagree with each other, why, and which one velmora sides
    with. A Latin-1 domain runs in the Latin-1 locale, CHARSET unset."""

    def __init__(self, domain, expected, charset="UTF-8", disagreement=None, agrees_with=None):
        self.domain, self.expected, self.charset = domain, expected, charset
        self.disagreement, self.agrees_with = disagreement, agrees_with
        self.latin1 = charset == "ISO-8859-1"

    def argument(self):
        return self.domain if isinstance(self.domain, bytes) else self.domain.encode(self.charset)


ROWS = [
    # IDNA2003 maps these to other domains (strasse.de, fass.de, xn--4xaa.gr,
    # abc.com); IDNA2008 keeps the characters, or refuses the joiner.
    Row("straße.de", b"xn--strae-oqa.de"),
    Row("faß.de", b"xn--fa-hia.de"),
    Row("σς.gr", b"xn--3xab.gr"),
    Row("ab\u200dc.com", refusal(-305, "string contains a forbidden context-j character")),
    Row("bücher.example", b"xn--bcher-kva.example"),
    Row("例え.テスト", b"xn--r8jz45g.xn--zckzah"),
    # The locale's character set, not UTF-8, as velmora reads it.
    Row("bücher.example", b"xn--bcher-kva.example", charset="ISO-8859-1"),
    Row("Example.COM", b"example.com"),
    Row("ＡＢＣ.com", b"abc.com"),
    Row("xn--bcher-kva.example", b"xn--bcher-kva.example"),
    Row("xn--zz.example", refusal(-202, "string contains invalid punycode data")),
    Row("xn--abc.example", refusal(-313, "domain label has character forbidden in non-transitional mode (TR46)")),
    Row("☃.net", refusal(-304, "string contains a disallowed character")),
    Row("😀.example", refusal(-304, "string contains a disallowed character")),
    Row("x" * 63 + ".example", b"x" * 63 + b".example"),
    Row("x" * 64 + ".example", refusal(-206, "domain label longer than 63 characters")),
    Row("-abc.com", refusal(-302, "string start/ends with forbidden hyphen")),
    Row(b"b\xc3(.example", refusal(-102, "could not convert string to UTF-8")),
    Row("", b"", disagreement="Python's idna refuses an empty domain; libidn2 passes it through",
        agrees_with="idn2"),
    Row("a..example", b"a..example", disagreement="Python's idna refuses an empty label; libidn2 passes it through",
        agrees_with="idn2"),
]


def velmora(row, env):
    result = harness.run([b"-c", b"a@" + row.argument()], env)
    if result.returncode == 0:
        assert result.stdout.startswith(b"<a@") and result.stdout.endswith(b">"), result.stdout
        return result.stdout[3:-1]
    return result.stdout


def idn2_command(row, env):
    """The idn2 command's ASCII domain, or REFUSED."""
    result = subprocess.run(["idn2", "--quiet", "--tr46nt", "--", row.argument()], env=env,
                            capture_output=True, check=False)
    return result.stdout.rstrip(b"\n") if result.returncode == 0 else REFUSED


def python_idna(row):
    """Python's idna package's ASCII domain, or REFUSED."""
    try:
        text = row.domain if isinstance(row.domain, str) else row.domain.decode("utf-8")
        return idna.encode(text, uts46=True, transitional=False)
    except (idna.IDNAError, UnicodeError):
        return REFUSED


class Idna2008Test(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A reference that is missing fails the test: it must never pass unchecked.
        if shutil.which("idn2") is None:
            raise AssertionError("the idn2 command is missing: install Debian's idn2 package")
        if idna is None:
            raise AssertionError("Python's idna package is missing: install Debian's python3-idna package")
        cls.latin1 = harness.Latin1Locale()

    @classmethod
    def tearDownClass(cls):
        cls.latin1.cleanup()

    def test_rows(self):
        for row in ROWS:
            with self.subTest(domain=row.domain, charset=row.charset):
                extra = {"CHARSET": None, **self.latin1.environment()} if row.latin1 else {"LANG": "C.UTF-8"}
                env = harness.environment(extra)
                ours = velmora(row, env)
                self.assertEqual(ours, row.expected)
                accepted = ours if not ours.startswith(b"ToASCII() failed") else REFUSED
                references = {"idn2": idn2_command(row, env), "python-idna": python_idna(row)}
                if row.disagreement is None:
                    self.assertEqual(references, {"idn2": accepted, "python-idna": accepted})
                else:
                    self.assertNotEqual(references["idn2"], references["python-idna"], row.disagreement)
                    self.assertEqual(references[row.agrees_with], accepted, row.disagreement)


if __name__ == "__main__":
    harness.main()
