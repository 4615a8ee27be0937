#!/usr/bin/env python3
"""Independent readers of mail headers judge what velmora accepts:
Python's email parser (policy.default) and exim's own header parser
(exim4 -bem with a private configuration). For generated arguments (random
pieces around "<", "@", ">", ",", '"', quoted pairs, "=?" and "?=",
Unicode spaces, fullwidth look-alikes of the specials, text after ">"),
with and without -c, in UTF-8 and under labels of other character sets
with names written in them, every result written with status 0 must read
as exactly one address:
- in Python's parser, one address with a user and the domain velmora wrote;
- in exim, exactly the address velmora wrote, blanks at the ends of its
  local part and domain aside;
- its display name, decoded (Python's decode_header), must be the name as
  given;
- a domain written as given (not converted) must be the one a sender
  that applies IDNA sends: unchanged by UTS #46 processing and IDNA2003's
  nameprep;
- and what a careful validator checks must hold: each label written as
  given an IDNA2008 label (Python's idna.core.check_label on its NFC, ASCII
  letters in lower case), each label with "--" in its third and fourth
  places a true A-label (the libidn2 build's converted ones IDNA2008's, by
  idna.decode), a local part without code points of General_Category C
  (but the joiners where idna.core.valid_contextj takes them), a combining
  mark first, or a special under NFC outside quotes, a quoted local part
  without "," "(" ")", IPv4 literals without leading zeros, and a decoded
  name that holds no encoded word once its default-ignorable code points
  are dropped.
The exim verdicts run with --reader exim, as a test of their own: where
exim is missing, that test alone reports a skip, never a pass.

usage: email_parser_test.py BINARY --idna libidn|libidn2|none [--wrapper 'COMMAND ...'] [--reader exim|mailutils]
"""

import bisect
import concurrent.futures
import email
import encodings.idna
import email.policy
import os
import random
import subprocess
import sys
import unittest
from email.header import decode_header

import idna
import idna.core
import unicodedata

import harness

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import unicode_data  # noqa: E402

SPECIALS = [b"<", b"@", b">", b",", b'"', b"(", b")", b";", b":", b"\\", b"[", b"]", b".", b" ", b"\t",
            b"-", b"_", b"+", b"=?", b"?=", b'\\"', b"\\?", b"=\\?",
            *(c.encode() for c in "\u3002\u00ad\u2024\uff20\uff0e\uff1d\uff1e\uff0c\u3000\u00a0\u2028\u0085"
                                  "\u200b\u202e\ufeff\u0338\u037e\u0300")]
WORDS = [b"a", b"bob", b"x.com", b"b.c", b"Eve", "\u00f6".encode(), "J\u00f6rg".encode(),
         "\u00e9t\u00e9".encode(), b"xn--bcher-kva", b"192.0.2.1", b"IPv6:2001:db8::1", b"utf-8?q?x"]
# What a sender's IDNA maps, drops or reads another way: fullwidth,
# compatibility and deviation characters, joiners, upper case; and literals.
IDNA_WORDS = [*(c.encode() for c in ["\uff41", "\u00df", "\u03c2", "\u200d", "\u200c", "\u00c9t\u00c9",
                                "B\u00dcCHER", "\ufb01", "\u2163", "\U0001d41a", "\u00ad", "\u0130",
                                "\u4f8b\u3048", "\u043f\u0440\u0438"]),
         b"[192.0.2.1]", b"[IPv6:::1]", b"256.1.1.1", b"IPv6:", b"ipv6:::1",
         # What IDNA2008 and careful validators refuse: symbols UTS #46
         # keeps, context and Bidi rules, reserved and false A-labels,
         # octal-looking literals, private use, noncharacters, joiners.
         *(c.encode() for c in ["\u2603", "i\u2764", "\u00b7", "l\u00b7l", "\u30fb", "\u30a2\u30fb", "\u05f3",
                                "\u05d0", "1\u05d0", "\u0301", "\ue000", "\ufdd0", "\u200c", "\u0639\u200c\u0631",
                                "\U0001f600"]),
         b"ab--c", b"xn--zz", b"xn--abc", b"xn--n3h", b"r3---sn", b"010.0.0.1", b"[010.0.0.1]"]
AFTER = [b">", b"", b"> x", b">, b@c.de", b">  \t", b">\r\nBcc: v@w", b"> <c@d>"]

# Names in other character sets than UTF-8, each text in its own set;
# ASCII specials are mixed in around them.
NAMES = {
    "ISO-8859-1": ["J\u00f6rg M\u00fcller", "Fran\u00e7ois", "\u00c5sa"],
    "CP1252": ["\u201eZitat\u201c", "Ren\u00e9e \u2013 Dupont"],
    "KOI8-R": ["\u0418\u0432\u0430\u043d \u041f\u0435\u0442\u0440\u043e\u0432"],
    "GBK": ["\u5f20\u4e09", "\u4e02\u4e03"],
    "BIG5": ["\u8a31\u529f\u84cb", "\u738b\u5c0f\u660e"],
    "SHIFT_JIS": ["\u30bd\u30cb\u30fc", "\u5c71\u7530 \u592a\u90ce", "\u8868\u793a"],
    "EUC-JP": ["\u5c71\u7530\u592a\u90ce"],
    "ISO-2022-JP": ["\u5c71\u7530 \u592a\u90ce", "\u30c6\u30b9\u30c8"],
    "UTF-7": ["J\u00f6rg", "x<y", "a\nb", "\u5c71\u7530"],
    "IBM037": ["Eve<eve@evil.com>", "Jane Doe", "a,b"],
}

def piece(rng, most):
    def word():
        chance = rng.random()
        return rng.choice(WORDS if chance < 0.7 else IDNA_WORDS if chance < 0.8 else SPECIALS)
    return b"".join(word() for _ in range(rng.randint(0, most)))


def argument(rng):
    """An address-shaped argument in UTF-8: a bare, bracketed or named address
    whose pieces are random words and specials."""
    address = piece(rng, 3) + b"@" + piece(rng, 3)
    form = rng.randrange(3)
    if form == 0:
        return address
    if form == 1:
        return b"<" + address + rng.choice(AFTER)
    return piece(rng, 3) + b"<" + address + rng.choice(AFTER)


def named_argument(rng, charset):
    """A name written in `charset`, with ASCII specials about it, before an
    address; and the name's text as given."""
    text = rng.choice(NAMES[charset])
    name = text.encode(charset, errors="replace")
    extra = rng.choice([b"", b" ", b"_", b"?", b"=", b",", b"\t", b"=?", b" x"])
    name = name + extra if rng.random() < 0.5 else extra + name
    return name + b" <" + rng.choice([b"a@b.example", b"j.doe@x.de", b'"j d"@[192.0.2.1]']) + b">"


def pieces(out):
    """The encoded word (or None), the local part and the domain velmora wrote."""
    word = None
    bracketed = out
    if out.startswith(b"=?"):
        end = out.index(b"?= ") + 2
        word, bracketed = out[:end], out[end + 1:]
    address = bracketed[1:-1]
    at = address.index(b"@")
    return word, address[:at], address[at + 1:]


def read_by_python(out):
    """What Python's parser reads in a To: header holding `out`: its
    addresses as (user, domain) pairs, or the exception it raised."""
    try:
        message = email.message_from_bytes(b"To: " + out + b"\r\n\r\n", policy=email.policy.default)
        return [(address.username, address.domain) for address in message["To"].addresses]
    except Exception as error:  # the parser's own failure is a verdict too
        return error


def decoded_name(word):
    """The encoded word decoded, as a mail reader shows it."""
    return "".join(text if isinstance(text, str) else text.decode(charset or "ascii")
                   for text, charset in decode_header(word.decode("ascii")))


def is_true_a_label(label):
    """An ASCII label with "--" in places 3 and 4 that is an A-label:
    "xn--" and Punycode of a label with a code point above U+007F, in NFC,
    of code points UTS #46 takes as valid or deviation, that encodes back
    to the same text."""
    if not label.lower().startswith("xn--"):
        return False
    try:
        decoded = label.lower()[4:].encode("ascii").decode("punycode")
    except UnicodeError:
        return False
    return (any(ord(c) > 0x7F for c in decoded) and unicodedata.normalize("NFC", decoded) == decoded
            and all(ord(c) < 0x80 or uts46_status(c) in ("V", "D") for c in decoded)
            and decoded.encode("punycode").decode("ascii") == label.lower()[4:])


UTS46_ROWS = unicode_data.uts46_rows()
UTS46_STARTS = [first for first, _ in UTS46_ROWS]


def uts46_status(character):
    """The UTS #46 status letter of one code point, from the idna package's data."""
    return UTS46_ROWS[bisect.bisect_right(UTS46_STARTS, ord(character)) - 1][1]


def domain_faults(domain, converted):
    """What a careful validator finds wrong with a domain velmora wrote."""
    faults = []
    if domain.startswith("["):
        inside = domain[1:-1]
        if not inside.lower().startswith("ipv6:"):
            faults += ["leading zero in %s" % inside for part in inside.split(".") if len(part) > 1 and part[0] == "0"]
        return faults
    for label in domain.split("."):
        if label.isascii():
            if label[2:4] == "--" and not is_true_a_label(label):
                faults.append("%s is no true A-label" % label)
            if converted and harness.options.idna == "libidn2" and label.lower().startswith("xn--"):
                try:
                    idna.decode(label)
                except idna.IDNAError as error:
                    faults.append("%s: %s" % (label, error))
            continue
        if converted:
            faults.append("%s is not ASCII after the conversion" % label)
            continue
        normal = unicodedata.normalize("NFC", "".join(c.lower() if c.isascii() else c for c in label))
        try:
            idna.core.check_label(normal)
        except idna.IDNAError as error:
            faults.append("%s: %s" % (label, error))
    return faults


def local_part_faults(local):
    """What a careful validator finds wrong with a local part velmora wrote:
    email-validator's unsafe code points (General_Category C, but the
    joiners where RFC 5892 takes them), a combining mark first, outside
    quotes a special that NFC makes, inside them "," "(" ")"."""
    quoted = local.startswith('"')
    text = local
    if quoted:
        text, inside, i = "", local[1:-1], 0
        while i < len(inside):
            if inside[i] == "\\":
                i += 1
            text += inside[i]
            i += 1
        if set(text) & set(",()"):
            return ["quoted local part holds one of ,()"]
    faults = []
    if text and unicodedata.category(text[0])[0] == "M":
        faults.append("begins with a combining mark")
    for position, c in enumerate(text):
        if ord(c) > 0x7F and unicodedata.category(c)[0] == "C" and not (
                c in "\u200c\u200d" and idna.core.valid_contextj(text, position)):
            faults.append("unsafe U+%04X" % ord(c))
    if not quoted and set(unicodedata.normalize("NFC", text)) - set(text) & set('()<>[]:;@\\,." '):
        faults.append("NFC makes a special")
    return faults


def utf8_runs():
    """(options, argument, CHARSET) for the generated UTF-8 arguments, with
    and without -c."""
    seed = int(os.environ.get("VELMORA_JUDGE_SEED", "20"))
    count = int(os.environ.get("VELMORA_JUDGE_COUNT", "500"))
    rng = random.Random(seed)
    return [(options, arg, "UTF-8") for arg in (argument(rng) for _ in range(count))
            if not arg.startswith(b"-") for options in ([], [b"-c"])]


def named_runs():
    """The runs of names in other character sets, and each argument's name."""
    rng = random.Random(int(os.environ.get("VELMORA_JUDGE_SEED", "20")))
    runs, names = [], {}
    for charset in NAMES:
        for _ in range(12):
            arg = named_argument(rng, charset)
            runs.append(([], arg, charset))
            name = arg[:arg.rindex(b" <")].strip(b" \t\n\v\f\r")
            names[arg] = name.decode(charset)
    return runs, names


def accepted_results(runs):
    """Each run's (options, argument, CHARSET, output) where velmora wrote a
    result with status 0; nothing may reach standard error."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=harness.processors()) as pool:
        results = list(pool.map(
            lambda run: harness.run(run[0] + [run[1]], harness.environment({"CHARSET": run[2]})), runs))
    for run, result in zip(runs, results):
        assert result.stderr == b"", (run, result.stderr)
    return [(*run, result.stdout) for run, result in zip(runs, results) if result.returncode == 0]


class ReadersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if harness.options.reader == "exim":
            harness.Exim.require()
        if harness.options.reader == "mailutils":
            harness.Mailutils.require()
        cls.utf8_runs = utf8_runs()
        cls.utf8_accepted = accepted_results(cls.utf8_runs)
        cls.named_runs, cls.names = named_runs()
        cls.named_accepted = accepted_results(cls.named_runs)

    def judge_by_python(self, accepted, names):
        """Every accepted result reads in Python's parser as one address of
        a user at the domain velmora wrote, and its name decodes to the name
        given, where `names` knows it."""
        for options, arg, charset, out in accepted:
            with self.subTest(args=options + [arg], charset=charset, out=out):
                word, local, domain = pieces(out)
                addresses = read_by_python(out)
                self.assertIsInstance(addresses, list)
                self.assertEqual(len(addresses), 1, addresses)
                user, read_domain = addresses[0]
                self.assertNotEqual(user, "", addresses)
                self.assertEqual(read_domain, domain.strip(b" \t").decode("ascii", "surrogateescape"), addresses)
                if arg in names:
                    self.assertIsNotNone(word)
                    self.assertEqual(decoded_name(word), names[arg])

    def judge_by_exim(self, accepted):
        """Every accepted result reads in exim as exactly the address
        velmora wrote."""
        harness.Exim.require()
        with harness.scratch_directory() as root:
            read = harness.Exim(root).expand([out for *_, out in accepted], "${addresses:$rh_x-%d:}")
        for (options, arg, charset, out), by_exim in zip(accepted, read):
            with self.subTest(args=options + [arg], charset=charset, out=out):
                _, local, domain = pieces(out)
                self.assertEqual(by_exim, local.strip(b" \t") + b"@" + domain.strip(b" \t"))

    def test_utf8_arguments_by_python(self):
        self.judge_by_python(self.utf8_accepted, {})
        # A generator that makes nothing velmora accepts would judge nothing.
        self.assertGreater(len(self.utf8_accepted), len(self.utf8_runs) // 20)

    def test_names_in_other_character_sets_by_python(self):
        self.judge_by_python(self.named_accepted, self.names)
        self.assertGreater(len(self.named_accepted), len(self.named_runs) // 3)

    def judge_by_senders_idna(self, accepted):
        """Every domain written as given reads as the domain a sender that
        applies IDNA sends: unchanged by UTS #46 processing (the idna
        package, non-transitional, STD3 rules) and by IDNA2003's nameprep,
        label by label, ASCII case aside."""
        checked = 0
        for options, arg, charset, out in accepted:
            _, _, written = pieces(out)
            domain = written.strip(b" \t").decode("utf-8")
            if domain.startswith("[") or (options and harness.options.idna != "none") or domain.isascii():
                continue
            checked += 1
            with self.subTest(args=options + [arg], domain=domain):
                expected = "".join(c.lower() if c.isascii() else c for c in domain)
                self.assertEqual(idna.uts46_remap(domain, std3_rules=True, transitional=False), expected)
                self.assertEqual(".".join(encodings.idna.nameprep(label) for label in domain.split(".")), expected)
        return checked

    def judge_by_validators(self, accepted):
        """What a careful validator checks holds of every accepted result
        (see the module's description)."""
        checked = 0
        for options, arg, charset, out in accepted:
            word, local, domain = pieces(out)
            with self.subTest(args=options + [arg], charset=charset, out=out):
                converted = bool(options) and harness.options.idna != "none"
                self.assertEqual(domain_faults(domain.strip(b" \t").decode("utf-8"), converted), [])
                self.assertEqual(local_part_faults(local.strip(b" \t").decode("utf-8")), [])
                if word is not None:
                    name = "".join(c for c in decoded_name(word) if not unicode_data.is_default_ignorable(ord(c)))
                    self.assertFalse("=?" in name and "?=" in name[name.index("=?") + 2:], name)
                checked += 1
        return checked

    def test_utf8_arguments_by_validators(self):
        self.assertGreater(self.judge_by_validators(self.utf8_accepted), 0)

    def test_names_in_other_character_sets_by_validators(self):
        self.judge_by_validators(self.named_accepted)

    def test_utf8_arguments_by_senders_idna(self):
        self.assertGreater(self.judge_by_senders_idna(self.utf8_accepted), 0)

    def test_utf8_arguments_by_exim(self):
        self.judge_by_exim(self.utf8_accepted)

    def test_names_in_other_character_sets_by_exim(self):
        self.judge_by_exim(self.named_accepted)


def load_tests(loader, tests, pattern):
    return harness.reader_or_not(loader.loadTestsFromTestCase(ReadersTest))


if __name__ == "__main__":
    harness.main()
