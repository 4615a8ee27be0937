#!/usr/bin/env python3
"""End-to-end tests: run the real velmora binary and compare every byte
it writes and its exit status.

usage: cli_test.py BINARY --idna on|off [--wrapper 'valgrind ...']
"""

import os
import subprocess
import tempfile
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
LONG_LABEL = b"x" * 64
LATIN1 = {"LOCPATH": "{locpath}", "LANG": "de_DE.ISO-8859-1"}
NO_CHARSET = {"CHARSET": None}


class Case:
    """One run: arguments, extra environment (None removes a variable), and
    the expected output and status; `noidn` overrides them for the build
    without IDNA support."""

    def __init__(self, args, out, status=0, env=None, noidn=None):
        self.args, self.out, self.status = args, out, status
        self.env, self.noidn = env or {}, noidn

    def expected(self):
        if not harness.options.idna and self.noidn is not None:
            return self.noidn
        return self.out, self.status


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
    # Only labels with non-ASCII characters go through nameprep.
    Case([b"-c", b"n <a@B\xc3\xbccher.Example>"], b"=?UTF-8?Q?n?= <a@xn--bcher-kva.Example>",
         noidn=(b"=?UTF-8?Q?n?= <a@B\xc3\xbccher.Example>", 0)),
    Case([b"-c", b"a@b\xc3\xbccher.example"], b"<a@xn--bcher-kva.example>", env=NO_CHARSET,
         noidn=(b"<a@b\xc3\xbccher.example>", 0)),
    Case([b"-c", b"a@b\xfccher.example"], b"<a@xn--bcher-kva.example>", env={**NO_CHARSET, **LATIN1},
         noidn=(b"<a@b\xfccher.example>", 0)),
    Case([b"-c", b"a@" + LONG_LABEL], TOO_LARGE, 1, noidn=(b"<a@" + LONG_LABEL + b">", 0)),
    Case([b"-c", b"n <a@" + LONG_LABEL + b">"], TOO_LARGE, 1,
         noidn=(b"=?UTF-8?Q?n?= <a@" + LONG_LABEL + b">", 0)),
    Case([b"-c", b"xy"], b"not valid at", 1),
    Case([b"-c", b"a@b\xc3(.example"], b"ToASCII() failed (9): Character encoding conversion error\n", 1,
         noidn=(b"<a@b\xc3(.example>", 0)),
    Case([b"-c", b"a@" + b"x" * 63 + b".example"], b"<a@" + b"x" * 63 + b".example>"),
    Case([b"-c", b"a@b..example"], TOO_LARGE, 1, noidn=(b"<a@b..example>", 0)),
    Case([b"-c", b"a@xn--abc.example"], b"<a@xn--abc.example>"),
    Case([b"-c", b"a@xn--b\xc3\xbccher.example"],
         b"ToASCII() failed (8): Input already contain ACE prefix ('xn--')\n", 1,
         noidn=(b"<a@xn--b\xc3\xbccher.example>", 0)),
]


def run(args, env=None, stdout=subprocess.PIPE):
    return subprocess.run(harness.options.wrapper + [harness.options.path] + args, env=env,
                          stdout=stdout, stderr=subprocess.PIPE, check=False)


class CommandLineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A Latin-1 locale of our own, so the tests do not depend on the
        # locales the machine happens to have.
        cls.tmp = tempfile.TemporaryDirectory()
        made = subprocess.run(
            ["localedef", "-i", "de_DE", "-f", "ISO-8859-1",
             os.path.join(cls.tmp.name, "de_DE.ISO-8859-1")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        cls.locpath = cls.tmp.name
        cls.have_latin1 = os.path.isdir(os.path.join(cls.tmp.name, "de_DE.ISO-8859-1"))
        cls.localedef_status = made.returncode

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def environment(self, extra):
        env = {"CHARSET": "UTF-8"}
        # The path, and the sanitizers' settings when the binary has them.
        for name in ("PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        for name, value in extra.items():
            if value is None:
                env.pop(name, None)
            elif isinstance(value, str):
                env[name] = value.replace("{locpath}", self.locpath)
            else:
                env[name] = value
        return env

    def test_table(self):
        for case in CASES:
            with self.subTest(args=case.args, env=case.env):
                if "LOCPATH" in case.env and not self.have_latin1:
                    self.skipTest("localedef could not make de_DE.ISO-8859-1 (status %d); "
                                  "install Debian's locales package" % self.localedef_status)
                result = run(case.args, self.environment(case.env))
                out, status = case.expected()
                self.assertEqual(result.stdout, out)
                self.assertEqual(result.returncode, status)
                self.assertEqual(result.stderr, b"")

    def test_output_that_cannot_be_written(self):
        # A full disk and a closed standard output: the result is lost, so
        # the status must say so, and nothing goes to standard error.
        env = self.environment({})
        with open("/dev/full", "wb") as full:
            result = run([b"n <a@b>"], env, stdout=full)
        self.assertEqual((result.returncode, result.stderr), (1, b""))
        closed = subprocess.run(
            harness.options.wrapper + [harness.options.path, "a@b"], env=env, stderr=subprocess.PIPE,
            check=False, pass_fds=(), close_fds=True, preexec_fn=lambda: os.close(1))
        self.assertEqual((closed.returncode, closed.stderr), (1, b""))


if __name__ == "__main__":
    harness.main()
