#!/usr/bin/env python3
"""End-to-end tests: run the real velmora binary and compare every byte
it writes and its exit status.

usage: cli_test.py BINARY --idna libidn|libidn2|none [--wrapper 'valgrind ...']
"""

import os
import unittest

import harness

USAGE = (
    b"usage: velmora [-c] <domain_name in locale's encoding>\n"
    b"       -c convert domain_name according the idn specification\n"
    b"       supported address formats:\n"
    b"       name <user@example.com>\n"
    b"       <user@example.com>\n"
    b"       user@example.com\n"
)
TOO_LARGE = b"ToASCII() failed (5): Output would be too large or too small\n"
LABEL_TOO_LONG = b"ToASCII() failed (-206): domain label longer than 63 characters\n"
ICONV_FAIL = b"ToASCII() failed (-102): could not convert string to UTF-8\n"
LONG_LABEL = b"x" * 64
# Selects the Latin-1 locale the test makes (its directory is filled in).
LATIN1 = {"LOCPATH": "", "LANG": harness.Latin1Locale.NAME}
NO_CHARSET = {"CHARSET": None}


class Case:
    """One run: arguments, extra environment (None removes a variable), and
    the expected output and status (of the Libidn build); `idn2` and `noidn`
    override them for the libidn2 build and the build without IDNA support."""

    def __init__(self, args, out, status=0, env=None, idn2=None, noidn=None):
        self.args, self.out, self.status = args, out, status
        self.env = env or {}
        self.overrides = {"libidn2": idn2, "none": noidn}

    def expected(self):
        override = self.overrides.get(harness.options.idna)
        return override if override is not None else (self.out, self.status)


CASES = [
    # Command line.
    Case([], USAGE, 1),
    Case([b"-c"], USAGE, 1),
    Case([b"-"], USAGE, 1),
    Case([b"-cx", b"a@b"], USAGE, 1),
    Case([b"-x", b"a@b"], USAGE, 1),
    Case([b"-C", b"a@b"], USAGE, 1),
    Case([b"--", b"a@b"], USAGE, 1),
    Case([b"-x", b"-c"], USAGE, 1),
    Case([b"a@b", b"-c"], USAGE, 1),
    Case([b"a@b", b"c@d"], USAGE, 1),
    Case([b"-", b"a@b"], b"<a@b>"),
    Case([b"-cc", b"a@b"], b"<a@b>"),
    # The three forms and the looser ones the rules allow.
    Case([b"user@example.com"], b"<user@example.com>"),
    Case([b"<user@example.com>"], b"<user@example.com>"),
    Case([b"name <user@example.com>"], b"=?UTF-8?Q?name?= <user@example.com>"),
    Case([b"  Jane Doe\t<jane@example.com>"], b"=?UTF-8?Q?Jane Doe?= <jane@example.com>"),
    Case([b"n<x@y>z"], b"=?UTF-8?Q?n?= <x@y>"),
    Case([b"a@b@c"], b"<a@b@c>"),
    Case([b"Name < a@b >"], b"=?UTF-8?Q?Name?= < a@b >"),
    Case([b"@"], b"<@>"),
    Case([b"J\xc3\xb6rg M\xc3\xbcller <j@x>"], b"=?UTF-8?Q?J=C3=B6rg M=C3=BCller?= <j@x>"),
    Case([b"J\xf6rg <j@x>"], b"=?ISO-8859-1?Q?J=F6rg?= <j@x>", env={"CHARSET": "ISO-8859-1"}),
    Case([b".x=y?_ <a@b>"], b"=?UTF-8?Q?=2Ex=3Dy=3F=5F?= <a@b>"),
    Case([b"Doe, John <a@b>"], b"=?UTF-8?Q?Doe=2C John?= <a@b>"),
    Case([b"a\x01\tb\x1f <a@b>"], b"=?UTF-8?Q?a=01\tb=1F?= <a@b>"),
    # Splitter refusals.
    Case([b""], b"not valid at", 1),
    Case([b"xy"], b"not valid at", 1),
    Case([b"n >x@y"], b"no valid domain name with RB", 1),
    Case([b"a <>x@y"], b"no valid domain name with RB", 1),
    Case([b"x@y <z>"], b"not valid leftbracket", 1),
    Case([b"x@<y>"], b"not valid leftbracket", 1),
    # A line break must never reach the header.
    Case([b"x\n@y"], b"not valid line break", 1),
    Case([b"n <x@y\r\nBcc: z@w>"], b"not valid line break", 1),
    Case([b"a\r\nBcc z <x@y>"], b"not valid line break", 1),
    Case([b"a\nb <j@x>"], b"not valid line break", 1),
    Case([b"\r\nJane\n <j@x>"], b"=?UTF-8?Q?Jane?= <j@x>"),
    Case([b"n <x@y>\r\nBcc: z@w"], b"=?UTF-8?Q?n?= <x@y>"),
    # Length of the argument: 1023 bytes fit, 1024 do not.
    Case([b"a" * 1021 + b"@b"], b"<" + b"a" * 1021 + b"@b>"),
    Case([b"a" * 1022 + b"@b"], b"address too long", 1),
    # Linux refuses a single argument of 128 KiB or more before the program starts.
    Case([b"n" * (131071 - 6) + b" <a@b>"], b"address too long", 1),
    # Bytes the terminal would act on go through raw in the address.
    Case([b"x\x01\x7f\xffy <l\x01\x7f\xffl@d\x01\x7f\xffd>"],
         b"=?UTF-8?Q?x=01=7F=FFy?= <l\x01\x7f\xffl@d\x01\x7f\xffd>"),
    # The character set label.
    Case([b"n <a@b>"], b"=??Q?n?= <a@b>", env={"CHARSET": ""}),
    Case([b"n <a@b>"], b"=?UTF-8?Q?n?= <a@b>", env={"CHARSET": None, "LANG": "C.UTF-8"}),
    Case([b"n <a@b>"], b"=?UTF-8?Q?n?= <a@b>", env=NO_CHARSET),
    Case([b"n <a@b>"], b"=?UTF-8?Q?n?= <a@b>", env={"CHARSET": None, "LANG": "xx_YY.NOPE"}),
    Case([b"n <a@b>"], b"=?UTF-8?Q?n?= <a@b>", env={"CHARSET": None, "LC_ALL": "C"}),
    Case([b"J\xf6rg <j@x>"], b"=?ISO-8859-1?Q?J=F6rg?= <j@x>", env={**NO_CHARSET, **LATIN1}),
    Case([b"n <a@b>"], b"=?UTF-8?Q?n?= <a@b>", env={**NO_CHARSET, **LATIN1, "LC_CTYPE": "C.UTF-8"}),
    Case([b"n <a@b>"], b"=?UTF-8?Q?n?= <a@b>",
         env={**NO_CHARSET, **LATIN1, "LC_CTYPE": "de_DE.ISO-8859-1", "LC_ALL": "C.UTF-8"}),
    Case([b"n <a@b>"], b"=?KOI8-R?Q?n?= <a@b>", env={**LATIN1, "CHARSET": "KOI8-R"}),
    # CHARSET is the user's own setting and is written as it is.
    Case([b"n <a@b>"], b"=?" + b"C" * 4096 + b"?Q?n?= <a@b>", env={"CHARSET": "C" * 4096}),
    Case([b"n <a@b>"], b"=?\xe9\xff?Q?n?= <a@b>", env={"CHARSET": b"\xe9\xff"}),
    # The domain conversion.
    Case([b"-c", b"a@b\xc3\xbccher.example"], b"<a@xn--bcher-kva.example>",
         noidn=(b"<a@b\xc3\xbccher.example>", 0)),
    # IDNA2003 leaves labels of plain ASCII as they are; IDNA2008 maps
    # every label, to lower case among others.
    Case([b"-c", b"n <a@B\xc3\xbccher.Example>"], b"=?UTF-8?Q?n?= <a@xn--bcher-kva.Example>",
         idn2=(b"=?UTF-8?Q?n?= <a@xn--bcher-kva.example>", 0),
         noidn=(b"=?UTF-8?Q?n?= <a@B\xc3\xbccher.Example>", 0)),
    # IDNA2003 maps "\u00df" to "ss": a different domain from IDNA2008's.
    Case([b"-c", b"a@stra\xc3\x9fe.de"], b"<a@strasse.de>", idn2=(b"<a@xn--strae-oqa.de>", 0),
         noidn=(b"<a@stra\xc3\x9fe.de>", 0)),
    Case([b"-c", b"a@b\xc3\xbccher.example"], b"<a@xn--bcher-kva.example>", env=NO_CHARSET,
         noidn=(b"<a@b\xc3\xbccher.example>", 0)),
    Case([b"-c", b"a@b\xfccher.example"], b"<a@xn--bcher-kva.example>", env={**NO_CHARSET, **LATIN1},
         noidn=(b"<a@b\xfccher.example>", 0)),
    Case([b"-c", b"a@" + LONG_LABEL], TOO_LARGE, 1, idn2=(LABEL_TOO_LONG, 1), noidn=(b"<a@" + LONG_LABEL + b">", 0)),
    Case([b"-c", b"n <a@" + LONG_LABEL + b">"], TOO_LARGE, 1, idn2=(LABEL_TOO_LONG, 1),
         noidn=(b"=?UTF-8?Q?n?= <a@" + LONG_LABEL + b">", 0)),
    Case([b"-c", b"xy"], b"not valid at", 1),
    Case([b"-c", b"a@b\xc3(.example"], b"ToASCII() failed (9): Character encoding conversion error\n", 1,
         idn2=(ICONV_FAIL, 1), noidn=(b"<a@b\xc3(.example>", 0)),
    # A character cut short at the end of the domain.
    Case([b"-c", b"a@example.b\xc3"], b"ToASCII() failed (9): Character encoding conversion error\n", 1,
         idn2=(ICONV_FAIL, 1), noidn=(b"<a@example.b\xc3>", 0)),
    # An empty CHARSET reads the domain as ASCII; one CHARSET that names no
    # character set at all cannot read it.
    Case([b"-c", b"a@b\xc3\xbccher.example"], b"ToASCII() failed (9): Character encoding conversion error\n", 1,
         env={"CHARSET": ""}, idn2=(ICONV_FAIL, 1), noidn=(b"<a@b\xc3\xbccher.example>", 0)),
    Case([b"-c", b"a@example.com"], b"<a@example.com>", env={"CHARSET": ""}),
    Case([b"-c", b"a@b\xc3\xbccher.example"], b"ToASCII() failed (9): Character encoding conversion error\n", 1,
         env={"CHARSET": "NO-SUCH-CHARSET"}, idn2=(ICONV_FAIL, 1), noidn=(b"<a@b\xc3\xbccher.example>", 0)),
    Case([b"-c", b"a@" + b"x" * 63 + b".example"], b"<a@" + b"x" * 63 + b".example>"),
    Case([b"-c", b"a@b..example"], TOO_LARGE, 1, idn2=(b"<a@b..example>", 0), noidn=(b"<a@b..example>", 0)),
    # IDNA2008 checks that an ACE label decodes to a valid label.
    Case([b"-c", b"a@xn--abc.example"], b"<a@xn--abc.example>",
         idn2=(b"ToASCII() failed (-313): domain label has character forbidden in non-transitional mode (TR46)\n", 1)),
    Case([b"-c", b"a@xn--b\xc3\xbccher.example"],
         b"ToASCII() failed (8): Input already contain ACE prefix ('xn--')\n", 1,
         idn2=(b"ToASCII() failed (-202): string contains invalid punycode data\n", 1),
         noidn=(b"<a@xn--b\xc3\xbccher.example>", 0)),
]


class CommandLineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.latin1 = harness.Latin1Locale()

    @classmethod
    def tearDownClass(cls):
        cls.latin1.cleanup()

    def environment(self, extra):
        if "LOCPATH" in extra:
            extra = {**extra, "LOCPATH": self.latin1.environment()["LOCPATH"]}
        return harness.environment(extra)

    def test_table(self):
        for case in CASES:
            with self.subTest(args=case.args, env=case.env):
                result = harness.run(case.args, self.environment(case.env))
                out, status = case.expected()
                self.assertEqual(result.stdout, out)
                self.assertEqual(result.returncode, status)
                self.assertEqual(result.stderr, b"")

    def test_output_that_cannot_be_written(self):
        # A full disk and a closed standard output: the result is lost, so
        # the status must say so, and nothing goes to standard error.
        env = self.environment({})
        with open("/dev/full", "wb") as full:
            result = harness.run([b"n <a@b>"], env, stdout=full)
        self.assertEqual((result.returncode, result.stderr), (1, b""))
        closed = harness.run([b"a@b"], env, stdout=None, close_fds=True, preexec_fn=lambda: os.close(1))
        self.assertEqual((closed.returncode, closed.stderr), (1, b""))


if __name__ == "__main__":
    harness.main()
