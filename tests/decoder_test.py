#!/usr/bin/env python3
"""Round trip through mail software velmora did not write: its output must
read back, in Python's email package, Perl's Encode, and (with --reader)
exim's own decoder and GNU mailutils' frm (every name whose encoded word is
at most RFC 2047's 75 characters, which is as far as exim decodes), as the
name and address that went in; with -c, the IDNA2003 build's domain must match Python's
own IDNA codec (idna2008_test.py checks the IDNA2008 build's).

usage: decoder_test.py BINARY --idna libidn|libidn2|none [--wrapper 'COMMAND ...'] [--reader exim|mailutils]
"""

import email
import email.policy
import subprocess
import unittest
from email.header import decode_header, make_header

import harness

LOCAL, DOMAIN = "user", "example.com"
ADDRESS = "%s@%s" % (LOCAL, DOMAIN)

# (display name, CHARSET it is written in, what the modern parser reads)
NAMES = [
    ("Jane Doe", "UTF-8", None),
    ("Jane  Doe Jr", "UTF-8", "Jane Doe Jr"),
    ("snake_case and space", "UTF-8", None),
    # The modern parser folds the whitespace of a phrase to one space.
    ("Jane\tDoe", "UTF-8", "Jane Doe"),
    ("Doe, John", "UTF-8", None),
    ("O'Brien", "UTF-8", None),
    ("J. R. R. Tolkien", "UTF-8", None),
    ("snake_case", "UTF-8", None),
    ("a?b", "UTF-8", None),
    ("why?", "UTF-8", None),
    ("a=b", "UTF-8", None),
    (".hidden", "UTF-8", None),
    ("\"Quoted\" (paren) [bracket] back\\slash semi;colon: end", "UTF-8", None),
    ("=?UTF-8?Q?not_a_word", "UTF-8", None),
    # Every ASCII punctuation byte a name can hold, each written "=XX" but
    # "!*+-/" (the splitter refuses "<", ">" and "@").
    ("!\"#$%&'()*+,-./:;=?[\\]^_`{|}~", "UTF-8", None),
    ("a.b'c#d$e%f&g^h`i{j|k}l~m", "UTF-8", None),
    ("Jörg Müller", "UTF-8", None),
    ("Ελληνικά Γράμματα", "UTF-8", None),
    ("山田 太郎", "UTF-8", None),
    ("Smile 😀", "UTF-8", None),
    ("Jörg Müller", "ISO-8859-1", None),
]

# Domains Libidn and Python's IDNA 2003 codec must convert alike.
DOMAINS = [
    "bücher.example",
    "παράδειγμα.δοκιμή",
    "例え.テスト",
    "Bücher.EXAMPLE",
    "BÜCHER.example",
]
# U+0221 is unassigned in Unicode 3.2: Python's codec lets it through, but
# ToASCII without IDNA_ALLOW_UNASSIGNED must refuse it.
UNASSIGNED = "\u0221x.example"

PERL_DECODER = r"""
use Encode;
binmode STDOUT, ':encoding(UTF-8)';
while (my $value = <STDIN>) { chomp $value; print Encode::decode('MIME-Header', $value), "\n"; }
"""


def velmora(args, charset):
    result = harness.run(args, harness.environment({"CHARSET": charset}))
    return result.stdout, result.returncode


def format_name(name, charset):
    out, status = velmora([name.encode(charset) + b" <" + ADDRESS.encode() + b">"], charset)
    assert status == 0, (name, out)
    return out


class DecoderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if harness.options.reader == "exim":
            harness.Exim.require()
        if harness.options.reader == "mailutils":
            harness.Mailutils.require()
        cls.outputs = [format_name(name, charset) for name, charset, _ in NAMES]

    def test_modern_parser(self):
        for (name, _, read_as), out in zip(NAMES, self.outputs):
            with self.subTest(name=name, out=out):
                message = email.message_from_bytes(b"To: " + out + b"\r\n\r\n", policy=email.policy.default)
                address = message["To"].addresses[0]
                self.assertEqual(address.display_name, read_as or name)
                self.assertEqual(address.addr_spec, ADDRESS)

    def test_decode_header(self):
        for (name, _, _), out in zip(NAMES, self.outputs):
            with self.subTest(name=name, out=out):
                decoded = str(make_header(decode_header(out.decode("ascii"))))
                self.assertEqual(decoded, "%s <%s>" % (name, ADDRESS))

    def test_exim(self):
        harness.Exim.require()
        short = [(name, out) for (name, _, _), out in zip(NAMES, self.outputs) if len(out.split(b" <")[0]) <= 75]
        with harness.scratch_directory() as root:
            decoded = harness.Exim(root).expand([out for _, out in short], "$h_x-%d:")
        for (name, out), value in zip(short, decoded):
            with self.subTest(name=name, out=out):
                self.assertEqual(value.decode("utf-8"), "%s <%s>" % (name, ADDRESS))

    def test_mailutils_frm(self):
        harness.Mailutils.require()
        short = [(name, out) for (name, _, _), out in zip(NAMES, self.outputs) if len(out.split(b" <")[0]) <= 75]
        with harness.scratch_directory() as root:
            shown = harness.Mailutils.senders([out for _, out in short], root)
        self.assertEqual(len(shown), len(short))
        for (name, out), sender in zip(short, shown):
            with self.subTest(name=name, out=out):
                self.assertEqual(sender.decode("utf-8").strip(), name)

    def test_perl_encode(self):
        values = b"".join(out + b"\n" for out in self.outputs)
        decoded = subprocess.run(["perl", "-e", PERL_DECODER], input=values, capture_output=True,
                                 check=True).stdout.decode("utf-8").split("\n")[:-1]
        self.assertEqual(len(decoded), len(NAMES))
        for (name, _, _), out, value in zip(NAMES, self.outputs, decoded):
            with self.subTest(name=name, out=out):
                self.assertEqual(value, "%s <%s>" % (name, ADDRESS))



class Idna2003Test(unittest.TestCase):
    """The IDNA2003 build's domains; the other builds do not run it."""

    def test_domains_match_python_idna(self):
        for domain in DOMAINS:
            with self.subTest(domain=domain):
                out, status = velmora([b"-c", ("n <%s@%s>" % (LOCAL, domain)).encode()], "UTF-8")
                expected = "=?UTF-8?Q?n?= <%s@%s>" % (LOCAL, domain.encode("idna").decode("ascii"))
                self.assertEqual((out.decode("ascii"), status), (expected, 0))

    def test_unassigned_code_point_is_refused(self):
        UNASSIGNED.encode("idna")  # Python's codec accepts it
        out, status = velmora([b"-c", ("%s@%s" % (LOCAL, UNASSIGNED)).encode()], "UTF-8")
        self.assertEqual((out, status), (b"ToASCII() failed (1): String preparation failed\n", 1))


def load_tests(loader, tests, pattern):
    suite = unittest.TestSuite([loader.loadTestsFromTestCase(DecoderTest)])
    if harness.options.idna == "libidn":
        suite.addTests(loader.loadTestsFromTestCase(Idna2003Test))
    return harness.reader_or_not(suite)


if __name__ == "__main__":
    harness.main()
