#!/usr/bin/env python3
"""The IDNA2008 build's -c against two references that share none of its
code paths but the library: Debian's idn2 command (libidn2, UTS #46
non-transitional, as velmora asks for) and Python's idna package
(python3-idna, uts46=True, transitional=False).

usage: idna2008_test.py BINARY --idna libidn2 [--wrapper 'COMMAND ...']
"""

import re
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
    """A domain (text, or bytes in `charset`) and what velmora writes for it
    (the ASCII domain, or the whole refusal message), which both references
    must give too. velmora reads the domain in `charset` from CHARSET, or,
    with `in_locale`, from the Latin-1 locale with CHARSET unset."""

    def __init__(self, domain, expected, charset="UTF-8", in_locale=False):
        self.domain, self.expected, self.charset, self.in_locale = domain, expected, charset, in_locale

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
    # The locale's character set, not UTF-8, as velmora reads it, and the
    # character sets CHARSET names.
    Row("bücher.example", b"xn--bcher-kva.example", charset="ISO-8859-1", in_locale=True),
    Row("bücher.example", b"xn--bcher-kva.example", charset="ISO-8859-1"),
    Row("пример.рф", b"xn--e1afmkfd.xn--p1ai", charset="KOI8-R"),
    Row("ba.com", b"ba.com", charset="CP1258"),
    Row(b".".join([b"\x82\x82\x82"] * 8) + b".in", b".".join([b"xn--3lcaa3abb7ccc6jdd"] * 8) + b".in",
        charset="TSCII"),
    Row(b"b+AAA-c.com", refusal(-102, "could not convert string to UTF-8"), charset="UTF-7"),
    Row(b"a\x82", refusal(-102, "could not convert string to UTF-8"), charset="SHIFT_JIS"),
    # A result that could reach beyond the address is refused, as velmora
    # refuses every converted domain that is not a domain of letters, digits and hyphens.
    Row("x.com\uff1e", b"not valid domain"),
    Row("x.com\uff0cy.com", b"not valid domain"),
    # libidn2 passes an underscore without STD3 rules; a mail server does not.
    Row("_dmarc.example.com", b"not valid domain"),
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
    # libidn2 passes an empty domain and an empty label through, which
    # velmora refuses as Python's idna does; so are a trailing dot and a
    # label that IDNA2008 empties by dropping an ignored code point.
    Row("", b"not valid domain"),
    Row("a..example", b"not valid domain"),
    Row("example.com.", b"not valid domain"),
    Row("x.\u00ad.com", b"not valid domain"),
    Row("\u00ad", b"not valid domain"),
    Row("a\u3002b\uff0ec\uff61d", b"a.b.c.d"),
]


LABEL = rb"[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
DOMAIN = re.compile(LABEL + rb"(\." + LABEL + rb")*")
# The dots IDNA separates labels with: U+002E, U+3002, U+FF0E, U+FF61.
LABEL_DOTS = re.compile(b"|".join(re.escape(dot.encode()) for dot in ".\u3002\uff0e\uff61"))


def velmora(row, env):
    result = harness.run([b"-c", b"a@" + row.argument()], env)
    if result.returncode == 0:
        assert result.stdout.startswith(b"<a@") and result.stdout.endswith(b">"), result.stdout
        return result.stdout[3:-1]
    return result.stdout


def utf8_text(row):
    """The domain in UTF-8 as the iconv command reads it in the row's
    character set (the whole text at once), or None when it cannot be read
    or reads as a NUL."""
    result = subprocess.run(["iconv", "-f", row.charset, "-t", "UTF-8"], input=row.argument(),
                            capture_output=True, check=False, env={"LC_ALL": "C"})
    if result.returncode != 0 or b"\0" in result.stdout:
        return None
    return result.stdout


def held_to_domain_rule(ascii_domain, utf8):
    """A reference's result as velmora writes it: one that is not labels of
    letters, digits and hyphens (none at a label's ends) of at most 63
    bytes, 253 in all, or has another number of labels than the UTF-8 text
    it came from, counts as refused."""
    if ascii_domain is REFUSED or not DOMAIN.fullmatch(ascii_domain) or len(ascii_domain) > 253:
        return REFUSED
    return ascii_domain if ascii_domain.count(b".") == len(re.findall(LABEL_DOTS, utf8)) else REFUSED


def idn2_command(row, env):
    """The idn2 command's ASCII domain, or REFUSED. It reads its argument in
    its locale's character set: the Latin-1 locale's, or UTF-8 read by iconv."""
    text = utf8_text(row)
    argument = row.argument() if row.in_locale else text
    if argument is None or text is None:
        return REFUSED
    result = subprocess.run(["idn2", "--quiet", "--tr46nt", "--", argument], env=env,
                            capture_output=True, check=False)
    return held_to_domain_rule(result.stdout.rstrip(b"\n") if result.returncode == 0 else REFUSED, text)


def python_idna(row):
    """Python's idna package's ASCII domain, or REFUSED."""
    text = utf8_text(row)
    if text is None:
        return REFUSED
    try:
        return held_to_domain_rule(idna.encode(text.decode("utf-8"), uts46=True, transitional=False), text)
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
                if row.in_locale:
                    env = harness.environment({"CHARSET": None, **self.latin1.environment()})
                else:
                    env = harness.environment({"CHARSET": row.charset, "LANG": "C.UTF-8"})
                ours = velmora(row, env)
                self.assertEqual(ours, row.expected)
                refused = ours.startswith(b"ToASCII() failed") or ours == b"not valid domain"
                accepted = REFUSED if refused else ours
                references = {"idn2": idn2_command(row, env),
                              "python-idna": python_idna(row)}
                self.assertEqual(references, {"idn2": accepted, "python-idna": accepted})


if __name__ == "__main__":
    harness.main()
