#!/usr/bin/env python3
"""End-to-end tests: run the real velmora binary and compare every byte
it writes and its exit status.

usage: cli_test.py BINARY --idna libidn|libidn2|none [--wrapper 'valgrind ...']
"""

import concurrent.futures
import os
import random
import unittest

import harness

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "usage.txt"), "rb") as usage_file:
    USAGE = usage_file.read()
TOO_LARGE = b"ToASCII() failed (5): Output would be too large or too small\n"
LABEL_TOO_LONG = b"ToASCII() failed (-206): domain label longer than 63 characters\n"
ICONV_FAIL = b"ToASCII() failed (-102): could not convert string to UTF-8\n"
DISALLOWED = b"ToASCII() failed (-304): string contains a disallowed character\n"
LONG_LABEL = b"x" * 64
# Selects the Latin-1 locale the test makes (its directory is filled in).
LATIN1 = {"LOCPATH": "", "LANG": harness.Latin1Locale.NAME}
NO_CHARSET = {"CHARSET": None}
NOT_VALID_DOMAIN = b"not valid domain"
UNREADABLE = b"ToASCII() failed (9): Character encoding conversion error\n"


# The build without IDNA support writes with -c what it writes without it.
AS_WITHOUT_C = "as without -c"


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


TSCII_LABEL = b"\x82\x82\x82"
TSCII_DOMAIN = b".".join([TSCII_LABEL] * 8) + b".in"

# -c on "a@DOMAIN" in CHARSET (an argument starting with "n <" keeps it
# whole): the IDNA2003 build's result (an ASCII domain, or a whole
# message), the IDNA2008 build's when it differs. The build without IDNA
# support writes the domain as split.
CONVERSIONS = [
    ("UTF-8", "n <bob@x.com\uff1e, Eve \uff1ceve\uff20evil.com>".encode(), NOT_VALID_DOMAIN),
    ("UTF-8", "a@x.com\uff0cy.com".encode(), NOT_VALID_DOMAIN),
    ("UTF-8", "a@x.com\ufe65".encode(), NOT_VALID_DOMAIN),
    ("UTF-7", b"n <bob@x.com+AA0ACg-Bcc: victim@evil.com>", NOT_VALID_DOMAIN),
    ("IBM037", b"a@\x81\x25\x82", NOT_VALID_DOMAIN),
    ("UTF-8", b"a@\x01ca.com", NOT_VALID_DOMAIN),
    ("UTF-8", b"a@a\tb.jp", NOT_VALID_DOMAIN),
    ("UTF-8", b"a@b@c", NOT_VALID_DOMAIN),
    ("UTF-8", b"a@b c.de", NOT_VALID_DOMAIN),
    # A domain literal is an address, not a name: written as given.
    ("UTF-8", b"a@[192.0.2.1]", b"[192.0.2.1]"),
    ("UTF-8", b"a@_dmarc.example.com", NOT_VALID_DOMAIN),
    # IDNA drops the code points it ignores, which can leave a label empty,
    # and IDNA2003 maps some to dots: either would name another domain.
    ("UTF-8", "a@\u00ad".encode(), TOO_LARGE, NOT_VALID_DOMAIN),
    ("UTF-8", "a@x.\u00ad.com".encode(), TOO_LARGE, NOT_VALID_DOMAIN),
    ("UTF-8", "a@bank\u2024com".encode(), NOT_VALID_DOMAIN, DISALLOWED),
    ("UTF-8", "a@bank\ufe52com".encode(), NOT_VALID_DOMAIN, DISALLOWED),
    ("UTF-8", "a@x\u2488com".encode(), NOT_VALID_DOMAIN, DISALLOWED),
    ("UTF-8", "a@x\u200by.com".encode(), b"xy.com"),
    ("UTF-8", b"a@example.com.", NOT_VALID_DOMAIN),
    ("UTF-8", "a@a\u3002b\uff0ec\uff61d".encode(), b"a.b.c.d"),
    ("UTF-8", "a@a\u3002".encode(), NOT_VALID_DOMAIN),
    ("UTF-8", b"a@a_b+c.example", NOT_VALID_DOMAIN),
    ("UTF-8", b"a@", NOT_VALID_DOMAIN),
    # Bytes the character set cannot read, or reads as a NUL that would
    # cut the domain short, and UTF-8 that is not strict.
    ("UTF-7", b"a@b+AAA-c.com", UNREADABLE, ICONV_FAIL),
    ("SHIFT_JIS", b"a@a\x82", UNREADABLE, ICONV_FAIL),
    ("UTF-16", b"a@N", UNREADABLE, ICONV_FAIL),
    ("UTF-8", b"a@\xf4\x90\x80\x80.com", UNREADABLE, ICONV_FAIL),
    ("UTF-8", b"a@\xed\xa0\x80.com", UNREADABLE, ICONV_FAIL),
    ("UTF-8", b"a@\xf8\x88\x80\x80\x80.com", UNREADABLE, ICONV_FAIL),
    # A NUL the conversion makes past the first 64 bytes, at the very end.
    ("UTF-7", b"a@" + b"a" * 70 + b"+AAA-", UNREADABLE, ICONV_FAIL),
    # Labels iconv does not open, though some mail readers know them.
    ("x-cp1252", b"a@b\xfccher.example", UNREADABLE, ICONV_FAIL),
    ("x-user-defined", b"a@b\xfccher.example", UNREADABLE, ICONV_FAIL),
    # CP1258 holds its last character back until the end of the input.
    ("CP1258", b"a@ba.com", b"ba.com"),
    # Every label alike, whatever the size of the conversion's buffer.
    ("TSCII", b"a@" + TSCII_DOMAIN, b".".join([b"xn--3lcaa3abb7ccc6jdd"] * 8) + b".in"),
]


NOT_VALID_LOCAL_PART = b"not valid local part"
NOT_VALID_CHARSET = b"not valid charset"
NOT_VALID_DISPLAY_NAME = b"not valid display name"

# Arguments whose local part or domain as written would read as another
# address, two addresses or none, and forms that read as exactly one: the
# result (the same in every build, with -c only where a row says so).
SYNTAX = [
    # A quoted local part holds no "(" and only strict UTF-8, a quoted pair
    # included.
    ([b'"a(b"@x.de'], NOT_VALID_LOCAL_PART),
    ([b'"\xc3\\\xb6"@x.de'], NOT_VALID_LOCAL_PART),
    ([b"-c", b"Bob <bob, Eve <eve@evil.example>"], NOT_VALID_LOCAL_PART),
    ([b"<x@a.de,y@b.de>"], NOT_VALID_DOMAIN),
    ([b"a,b@c.de"], NOT_VALID_LOCAL_PART),
    ([b"Jane <3 <j@x.de>"], NOT_VALID_LOCAL_PART),
    ([b"-c", b"Jane <jane@>"], NOT_VALID_DOMAIN),
    ([b"Jane <jane@>"], NOT_VALID_DOMAIN),
    ([b"-c", b"root <@example.com>"], NOT_VALID_LOCAL_PART),
    ([b"a@[\\"], NOT_VALID_DOMAIN),
    ([b"-c", b"a@[\\"], NOT_VALID_DOMAIN),
    ([b"@"], NOT_VALID_LOCAL_PART),
    ([b"a@b@c"], NOT_VALID_DOMAIN),
    ([b"a b@c.de"], NOT_VALID_LOCAL_PART),
    ([b"a@b c.de"], NOT_VALID_DOMAIN),
    ([b"a@x..y"], NOT_VALID_DOMAIN),
    ([b"a@.x"], NOT_VALID_DOMAIN),
    ([b"a@x."], NOT_VALID_DOMAIN),
    ([b'""@x.de'], NOT_VALID_LOCAL_PART),
    ([b'"a"b@x.de'], NOT_VALID_LOCAL_PART),
    ([b'"a\x01"@x.de'], NOT_VALID_LOCAL_PART),
    ([b"a(b)@x.de"], NOT_VALID_LOCAL_PART),
    ([b"a@[192.0.2.1"], NOT_VALID_DOMAIN),
    ([b"a@[a]b"], NOT_VALID_DOMAIN),
    # The local part is checked before the domain.
    ([b"a,b@c,d"], NOT_VALID_LOCAL_PART),
    # Forms that read as one address.
    ([b"a..b@docomo.ne.jp"], b"<a..b@docomo.ne.jp>"),
    ([b".a.@x.de"], b"<.a.@x.de>"),
    ([b'"john doe"@x.de'], b'<"john doe"@x.de>'),
    ([b'n <"a b"@x.de>'], b'=?UTF-8?Q?n?= <"a b"@x.de>'),
    ([b'"a\\"b"@x.de'], b'<"a\\"b"@x.de>'),
    ([b"a@[192.0.2.1]"], b"<a@[192.0.2.1]>"),
    ([b"-c", b"<user@[IPv6:2001:db8::1]>"], b"<user@[IPv6:2001:db8::1]>"),
    ([b"Name < a@b >"], b"=?UTF-8?Q?Name?= < a@b >"),
    ([b"<\ta@b\t>"], b"<\ta@b\t>"),
    ([b"O'Brien+x@b\xc3\xbccher.example"], b"<O'Brien+x@b\xc3\xbccher.example>"),
]

# A display name against the label it is written under: the result, or
# the refusal. Only a UTF-8 label is checked without a conversion; a label
# that iconv cannot open is refused, whatever the name.
NAMES = [
    ({"CHARSET": "UTF-8"}, b"L\xe9on", NOT_VALID_CHARSET),
    # The encoded word's shape is looked for in the bytes as written too:
    # a reader that does not know the label reads them so.
    ({"CHARSET": "ISO-2022-JP"}, b"\x1b$B=??=\x1b(B", NOT_VALID_DISPLAY_NAME),
    # "=?=" has no "?=" after its "=?": the "?" is not shared.
    ({"CHARSET": "UTF-8"}, b"=?=", b"=?UTF-8?Q?=3D=3F=3D?= "),
    # The label is checked before the name's text and shape.
    ({"CHARSET": "UTF-8//IGNORE"}, b"=?x?=", NOT_VALID_CHARSET),
    ({"CHARSET": None, "LANG": "C"}, b"L\xe9on", NOT_VALID_CHARSET),
    ({"CHARSET": None, "LANG": "xx_YY.NOPE"}, b"L\xe9on", NOT_VALID_CHARSET),
    ({"CHARSET": "utf8"}, b"L\xe9on", NOT_VALID_CHARSET),
    ({"CHARSET": "UTF-8*fr"}, b"L\xe9on", NOT_VALID_CHARSET),
    ({"CHARSET": "UTF-8*fr"}, b"L\xc3\xa9on", b"=?UTF-8*fr?Q?L=C3=A9on?= "),
    ({"CHARSET": "UTF-8"}, b"\xc0\xae", NOT_VALID_CHARSET),
    ({"CHARSET": "ISO-8859-1"}, b"L\xe9on", b"=?ISO-8859-1?Q?L=E9on?= "),
    ({"CHARSET": "X-NO-SUCH-CHARSET"}, b"L\xe9on", NOT_VALID_CHARSET),
    ({"CHARSET": "X-NO-SUCH-CHARSET"}, b"Leon", NOT_VALID_CHARSET),
    ({"CHARSET": "x-user-defined"}, b"Leon", NOT_VALID_CHARSET),
    ({"CHARSET": "hz-gb-2312"}, b"Leon", NOT_VALID_CHARSET),
    # No character set's token: glibc's suffixes, a language alone, and
    # the C locale's codeset as glibc spells it.
    ({"CHARSET": "UTF-8//IGNORE"}, b"Leon", NOT_VALID_CHARSET),
    ({"CHARSET": "ISO-8859-1//TRANSLIT"}, b"L\xe9on", NOT_VALID_CHARSET),
    ({"CHARSET": "*de"}, b"J", NOT_VALID_CHARSET),
    ({"CHARSET": "ANSI_X3.4-1968"}, b"Leon", NOT_VALID_CHARSET),
    # Labels some mail readers know and iconv does not open: many readers
    # show such a word raw, so the name is refused, ASCII or not.
    ({"CHARSET": "ks_c_5601-1987"}, "\uae40\uc601".encode("cp949"), NOT_VALID_CHARSET),
    ({"CHARSET": "KS_C_5601-1987*ko"}, b"Kim", NOT_VALID_CHARSET),
    ({"CHARSET": "x-mac-roman"}, "J\u00f6rg".encode("mac-roman"), NOT_VALID_CHARSET),
    ({"CHARSET": "iso-8859-8-i"}, b"B", NOT_VALID_CHARSET),
    ({"CHARSET": "x-sjis"}, b"\x82\xa0", NOT_VALID_CHARSET),
    ({"CHARSET": "UTF-7"}, b"x+AAo-y", NOT_VALID_CHARSET),
    ({"CHARSET": "UTF-7"}, b"x+AA0-y", NOT_VALID_CHARSET),
    ({"CHARSET": "UTF-7"}, b"L+AOk-on", b"=?UTF-7?Q?L+AOk-on?= "),
    ({"CHARSET": "IBM037"}, b"%x", NOT_VALID_CHARSET),
    ({"CHARSET": "SHIFT_JIS"}, b"x\x82", NOT_VALID_CHARSET),
    ({"CHARSET": "SHIFT_JIS"}, b"x\x82\xa0", b"=?SHIFT_JIS?Q?x=82=A0?= "),
    # The name is checked after the label, before the local part.
    ({"CHARSET": "UTF-8"}, b"L\xe9on <a,b", NOT_VALID_CHARSET),
    # glibc reads a label whole, however long: "YU" and a "7" past its
    # 256th byte is YU7, which iconv does not know, not Yugoslav ISO 646.
    ({"CHARSET": "YU" + "!" * 300 + "7"}, b"x", NOT_VALID_CHARSET),
    # A "@" that the character set makes, and the ASCII check eight bytes at
    # a time, up to the last byte.
    ({"CHARSET": "UTF-7"}, b"+AEA-", NOT_VALID_CHARSET),
    ({"CHARSET": "UTF-8"}, b"aaaaaaaa\xff", NOT_VALID_CHARSET),
    ({"CHARSET": "UTF-8"}, b"aaaaaaa\xff", NOT_VALID_CHARSET),
    ({"CHARSET": "UTF-8"}, b"a" * 15 + b"\xff", NOT_VALID_CHARSET),
    # A locale that cannot be loaded and whose name says a codeset: only
    # an ASCII name can be labelled UTF-8. One whose name says no codeset
    # is taken for UTF-8.
    ({"CHARSET": None, "LANG": "xx_YY.KOI8-R"}, b"\xf0\xd2", NOT_VALID_CHARSET),
    ({"CHARSET": None, "LANG": "xx_YY.KOI8-R"}, "\u0416".encode(), NOT_VALID_CHARSET),
    ({"CHARSET": None, "LANG": "xx_YY.KOI8-R"}, b"Ivan", b"=?UTF-8?Q?Ivan?= "),
    ({"CHARSET": None, "LANG": "xx_YY"}, "\u0416".encode(), b"=?UTF-8?Q?=D0=96?= "),
]


LABEL63 = b"x" * 63
NOT_VALID_TEXT_AFTER = b"not valid text after address"
NOT_VALID_LINE_BREAK = b"not valid line break"
TOO_LONG = b"address too long"
FULLWIDTH_WORD = "u@\uff1d\uff1futf-8\uff1fq\uff1fevil.example\uff1f\uff1d".encode()
IBM037_NAME = "Eve<eve@evil.com>".encode("cp037")

# Arguments that readers of the header (Python's email parser, exim, mblaze)
# took for another address, or for two, or that lost what followed: each is
# refused, in every build. Then the everyday forms, which still pass.
READERS = [
    Case([b"A <a@example.com>, B <b@example.com>"], NOT_VALID_TEXT_AFTER, 1),
    Case([b"John <john@example.com>\nBcc: x@evil.example"], NOT_VALID_LINE_BREAK, 1),
    Case([b'"=?us-ascii?q?admin?="@example.com'], NOT_VALID_LOCAL_PART, 1),
    Case([b'<"=\\?utf-8?q?admin?="@x.de>'], NOT_VALID_LOCAL_PART, 1),
    Case([b"u@=?utf-8?q?evil.example?="], NOT_VALID_DOMAIN, 1),
    Case([b"-c", FULLWIDTH_WORD], NOT_VALID_DOMAIN, 1),
    Case([b"<u@[x@evil.example]>"], NOT_VALID_DOMAIN, 1),
    Case([b"u@my_host.example.com"], NOT_VALID_DOMAIN, 1),
    Case([b"u@-x.example"], NOT_VALID_DOMAIN, 1),
    *[Case([("<a@b%sc.example>" % space).encode()], NOT_VALID_DOMAIN, 1)
      for space in ["\u3000", "\u00a0", "\u2028", "\u0085"]],
    Case([b"\x81\x40example.com"], NOT_VALID_LOCAL_PART, 1, env={"CHARSET": "GBK"}),
    Case([b"AA<A@b"], NOT_VALID_CHARSET, 1, env={"CHARSET": "UTF-16BE"}),
    Case([b"x+ADw-evil+AEA-attacker.example+AD4-+ACw- <real@example.com>"], NOT_VALID_CHARSET, 1,
         env={"CHARSET": "UTF-7"}),
    Case([IBM037_NAME + b" <real@example.com>"], NOT_VALID_CHARSET, 1, env={"CHARSET": "IBM037"}),
    Case(["Bob <bob@x.com\uff1e\uff0cEve\uff1ceve\uff20evil.example>".encode()], NOT_VALID_DOMAIN, 1),
    Case([b"a+AAo-b <x@example.com>"], NOT_VALID_CHARSET, 1, env={"CHARSET": "UTF-7" + "/" * 70 + "*x"}),
    Case([b"-c", b"u@" + b".".join([LABEL63] * 4)], NOT_VALID_DOMAIN, 1,
         idn2=(b"ToASCII() failed (-205): domain name longer than 255 characters\n", 1)),
    Case([("\u0416" * 160 + " <a@example.com>").encode()], TOO_LONG, 1),
    Case(["J\u00f6rg M\u00fcller <j@x.de>".encode()], b"=?UTF-8?Q?J=C3=B6rg_M=C3=BCller?= <j@x.de>"),
    # Everyday forms.
    Case([b'"Doe, Jane" <j@example.com>'], b"=?UTF-8?Q?=22Doe=2C_Jane=22?= <j@example.com>"),
    Case([b"o'hara@x.de"], b"<o'hara@x.de>"),
    Case([b"a+tag@x.de"], b"<a+tag@x.de>"),
    Case([b"-c", b"a..b@docomo.ne.jp"], b"<a..b@docomo.ne.jp>"),
    Case([b"-c", b"<a@[192.0.2.1]>"], b"<a@[192.0.2.1]>"),
    Case([b"<a@[IPv6:2001:db8::1]>"], b"<a@[IPv6:2001:db8::1]>"),
    Case(["J\u00f6rg <j\u00f6rg@b\u00fccher.example>".encode()],
         "=?UTF-8?Q?J=C3=B6rg?= <j\u00f6rg@b\u00fccher.example>".encode()),
    Case([b"John <john@example.com>   "], b"=?UTF-8?Q?John?= <john@example.com>"),
    Case([b"J\xf6rg M\xfcller <j@x.de>"], b"=?ISO-8859-1?Q?J=F6rg_M=FCller?= <j@x.de>", env={"CHARSET": "ISO-8859-1"}),
    Case(["\u0418\u0432\u0430\u043d <i@x.ru>".encode("koi8-r")], b"=?KOI8-R?Q?=E9=D7=C1=CE?= <i@x.ru>",
         env={"CHARSET": "KOI8-R"}),
    Case(["\u5f20\u4e09 <z@x.cn>".encode("gbk")], b"=?GBK?Q?=D5=C5=C8=FD?= <z@x.cn>", env={"CHARSET": "GBK"}),
    Case([b"Jane\tM. Doe_Jr <j@x.de>"], b"=?UTF-8?Q?Jane=09M=2E_Doe=5FJr?= <j@x.de>"),
]

# The printable ASCII bytes an encoded word in a display name holds raw;
# every other one is written "=XX" (a space "_").
RAW_IN_NAME = b"!*+-/"


def punctuation_name(byte):
    """The Case of a name holding one ASCII punctuation byte."""
    written = bytes([byte]) if byte in RAW_IN_NAME else b"=%02X" % byte
    return Case([b"x" + bytes([byte]) + b"y <a@b>"], b"=?UTF-8?Q?x" + written + b"y?= <a@b>")


def a_label_length(label):
    """The length of the A-label of `label` (text), by Python's punycode
    codec: "xn--" and the Punycode."""
    return len(b"xn--" + label.encode("punycode"))


# What every reader and every sender reads the same: the name's bytes as
# RFC 2047 allows them in a phrase, no encoded word's shape in a name or a
# local part, domains as written that a sender's IDNA sends as written,
# DNS's lengths of the A-label, and RFC 5321 address literals.
SENDERS = [
    *[punctuation_name(b) for b in b"!\"#$%&'()*+,-./:;=?[\\]^_`{|}~"],
    Case([b"J. R. R. Tolkien <t@x.de>"], b"=?UTF-8?Q?J=2E_R=2E_R=2E_Tolkien?= <t@x.de>"),
    # Names and local parts with an encoded word's shape: "=?" and, later, "?=".
    Case([b"Eve=?UTF-8?Q?_=3Ceve=40evil=2Ecom=3E?= <a@example.com>"], NOT_VALID_DISPLAY_NAME, 1),
    Case([b"=??= <a@b>"], NOT_VALID_DISPLAY_NAME, 1),
    # (In UTF-7 the bytes hold no "=?"; the text they read as does.)
    Case([b"x+AD0-?y?+AD0- <a@b>"], NOT_VALID_DISPLAY_NAME, 1, env={"CHARSET": "UTF-7"}),
    Case([b"a=?b <a@b>"], b"=?UTF-8?Q?a=3D=3Fb?= <a@b>"),
    Case([b"a?=b=? <a@b>"], b"=?UTF-8?Q?a=3F=3Db=3D=3F?= <a@b>"),
    # The name's checks come before the local part's.
    Case([b"=?x?= <a,b@c>"], NOT_VALID_DISPLAY_NAME, 1),
    Case([b"L\xe9on=?x?= <a@b>"], NOT_VALID_CHARSET, 1),
    Case([b"a=?b@x.de"], b"<a=?b@x.de>"),
    Case([b"a=?b?=c@x.de"], NOT_VALID_LOCAL_PART, 1),
    Case([b"#!$%&'*+-/=?^_`{}|~@example.org"], b"<#!$%&'*+-/=?^_`{}|~@example.org>"),
    # A domain as written holds only UTS #46 valid code points: mapped,
    # ignored, deviation and disallowed ones are refused without -c and in
    # the build without IDNA support; -c converts them.
    Case(["a@\uff41.de".encode()], NOT_VALID_DOMAIN, 1),
    Case([b"-c", "a@\uff41.de".encode()], b"<a@a.de>", noidn=(NOT_VALID_DOMAIN, 1)),
    Case(["a@exa\u00admple.com".encode()], NOT_VALID_DOMAIN, 1),
    Case(["a@exa\u200bmple.com".encode()], NOT_VALID_DOMAIN, 1),
    Case(["a@exa\u200dmple.com".encode()], NOT_VALID_DOMAIN, 1),
    Case(["a@\u00df.de".encode()], NOT_VALID_DOMAIN, 1),
    Case(["a@\ufb01.de".encode()], NOT_VALID_DOMAIN, 1),
    Case(["a@\u2163.de".encode()], NOT_VALID_DOMAIN, 1),
    Case(["a@\U0001d41a.de".encode()], NOT_VALID_DOMAIN, 1),
    Case(["a@B\u00dcCHER.de".encode()], NOT_VALID_DOMAIN, 1),
    Case(["a@x\u2488com".encode()], NOT_VALID_DOMAIN, 1),
    Case(["a@\u0378.de".encode()], NOT_VALID_DOMAIN, 1),
    # DNS's lengths of the A-label: xn-- and the Punycode, 63 bytes a label
    # and 253 in all (Python's punycode codec made the edges).
    *[Case([b"a@" + label + b".de"], *((b"<a@" + label + b".de>", 0)
           if a_label_length(label.decode()) <= 63 else (NOT_VALID_DOMAIN, 1)))
      for label in [b"x" * 55 + "\u00fc".encode(), b"x" * 56 + "\u00fc".encode(),
                    "\u4f8b\u3048".encode() * 26, "\u4f8b\u3048".encode() * 27]],
    Case([b"a@" + b".".join([LABEL63] * 3) + b"." + b"x" * 53 + "\u00fc".encode()],
         b"<a@" + b".".join([LABEL63] * 3) + b"." + b"x" * 53 + "\u00fc".encode() + b">"),
    Case([b"a@" + b".".join([LABEL63] * 3) + b"." + b"x" * 54 + "\u00fc".encode()], NOT_VALID_DOMAIN, 1),
    Case(["a@\u00e9.".encode() + b"a" * 64], NOT_VALID_DOMAIN, 1),
    # RFC 5321 address literals, as written with -c too.
    *[Case([b"-c", b"a@[" + literal + b"]"], b"<a@[" + literal + b"]>") for literal in [
        b"0.0.0.0", b"255.255.255.255", b"192.0.2.1", b"IPv6:2001:db8::1",
        b"IPv6:2001:0db8:0000:0000:0000:0000:0000:0001", b"IPv6:::ffff:192.0.2.1", b"ipv6:2001:db8::1"]],
    *[Case([options, b"a@[" + literal + b"]"], NOT_VALID_DOMAIN, 1) for options in [b"-", b"-c"] for literal in [
        b"256.0.0.1", b"1.2.3", b"1.2.3.4.5", b"IPv6:2001:db8::1::2", b"tag:x", b"x", b"-", b":",
        b"example.com", b"2001:db8::1",
        # Longer than any IPv6 address (45 bytes), by one and by many.
        b"IPv6:" + b"0" * 46, b"IPv6:0000:0000:0000:0000:0000:0000:255.255.255.2555", b"IPv6:" + b"1:" * 200 + b"1"]],
    # Everyday domains as written, which IDNA sends as they are.
    *[Case([("j@%s" % domain).encode()], ("<j@%s>" % domain).encode()) for domain in [
        "b\u00fccher.example", "\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444",
        "\u4f8b\u3048.\u30c6\u30b9\u30c8"]],
    Case([b"a.b.@ezweb.ne.jp"], b"<a.b.@ezweb.ne.jp>"),
]


def word_of(name, charset="UTF-8"):
    """The encoded word of the name `name` (text) in UTF-8: letters,
    digits and "!*+-/" raw, a space "_", every other byte "=XX"."""
    written = b"".join(b"_" if b == 0x20 else bytes([b]) if chr(b).isalnum() and b < 0x80 or bytes([b]) in
                       [bytes([r]) for r in RAW_IN_NAME] else b"=%02X" % b for b in name.encode())
    return b"=?" + charset.encode() + b"?Q?" + written + b"?= "


# What shows, normalises or is sent as another address: each refused in
# every build, with beside it what must still pass.
LOCAL_PARTS = [
    # A combining mark first sits on the "<" or the quote before it.
    ("<\u0338me@example.com>", NOT_VALID_LOCAL_PART),
    ('"\u0300me"@x.de', NOT_VALID_LOCAL_PART),
    ("e\u0301mile@x.de", None),
    # U+037E is ";" under NFC; inside quotes it is text.
    ("me.\u037e@example.com", NOT_VALID_LOCAL_PART),
    # Format characters, private use, noncharacters, unassigned code points.
    *[("a%sb@x.de" % c, NOT_VALID_LOCAL_PART) for c in
      ["\u200b", "\u00ad", "\ufeff", "\u2066", "\u2069", "\U000e0041", "\ue000", "\U0010fdef", "\ufdd0", "\uffff",
       "\u0378"]],
    ("\u202dforward-\u202ereversed@test", NOT_VALID_LOCAL_PART),
    # Scripts, symbols, and the joiners where RFC 5892 takes them.
    *[(local + "@x.de", None) for local in
      ["\u0ba4\u0bae\u0bbf\u0bb4\u0bcd", "\u05e9\u05dc\u05d5\u05dd", "\u0633\u0644\u0627\u0645", "\U0001f600",
       "\u2260", "\u0639\u0644\u06cc\u200c\u0631\u0636\u0627", "\u0dc1\u0dca\u200d\u0dbb\u0dd3",
       "\u0d05\u0d35\u0d28\u0d4d\u200d"]],
    ("\U0001f468\u200d\U0001f469@x.de", NOT_VALID_LOCAL_PART),
    ("\u200cab@x.de", NOT_VALID_LOCAL_PART),
    # Quoted local parts that a sender dropping the quotes splits.
    ('"a,b"@c.de', NOT_VALID_LOCAL_PART),
    ('"a(b)"@c.de', NOT_VALID_LOCAL_PART),
    ('"a..b"@docomo.ne.jp', None),
    ('"a b"@x.de', None),
    ('"a\\"b"@x.de', None),
]

# Domains as written (without -c, and in the build without IDNA support):
# IDNA2008's labels, true A-labels, IPv4 literals without leading zeros.
# Hyphens count in places 3 and 4 of the label's NFC: "ab" and a dot above
# compose to one code point, "O" and one to another once in lower case.
DOMAINS = [
    *[(domain, NOT_VALID_DOMAIN) for domain in [
        "\u2603.example", "i\u2764.ws", "\U0001f600.example", "\u00a9.example", "\u3031.example", "\u303b.example",
        "a\u2044b.example", "a\u2215b.example", "x\u0640y.example", "\u07fa.example",
        "a\u00b7b.example", "\u30fb.jp", "a\u30fbb.jp", "a\u05f3.example", "\u0660\u06f0.example",
        "1\u05d0.example", "\u05d0a.example", "\u0301a.example", "ab--c.example", "xn--\u00fc.example",
        "xn--0.tld", "xn--zz.tld", "xn--a.tld", "xn--abc.tld", "r3---sn-abc.example.com", "[010.0.0.1]",
        "[192.168.0.01]", "ab\u0307--c.example"]],
    *[(domain, None) for domain in [
        "col\u00b7lecci\u00f3.cat", "\u30a2\u30fb\u30a4.jp", "\u0645\u062b\u0627\u0644.\u0625\u062e\u062a\u0628\u0627\u0631",
        "\u05d3\u05d5\u05d2\u05de\u05d4.\u05d8\u05e2\u05e1\u05d8", "\u0b87\u0ba8\u0bcd\u0ba4\u0bbf\u0baf\u0bbe.in",
        "B\u00fccher.example", "bu\u0308cher.example", "xn--bcher-kva.example", "XN--BCHER-KVA.example",
        "xn--n3h.example", "[0.0.0.0]", "[192.168.100.10]", "o\u0307--c.example"]],
]


def address_case(address, refusal, args=()):
    """The Case of a bare address: written as given, or refused."""
    data = address.encode()
    if refusal is None:
        bracketed = data if data.startswith(b"<") else b"<" + data + b">"
        return Case([*args, data], bracketed)
    return Case([*args, data], refusal, 1)


# With -c, the labels RFC 5892's context rules refuse: IDNA2003 converts
# them (and its A-labels are true ones), IDNA2008 must refuse them, where
# libidn2 2.3.3 does not.
CONTEXTS = [
    ("\u00b7", b"xn--uba"), ("a\u00b7b", b"xn--ab-0ea"), ("\u30fb", b"xn--vek"), ("a\u30fbb", b"xn--ab-3n4a"),
    ("\u05f3", b"xn--4eb"), ("\u03b1\u0375", b"xn--wva3j"),
]

# A name whose encoded word's shape hides behind code points that readers
# drop (soft hyphen, zero-width space, bidi controls), under UTF-8, the
# empty label and another character set; and a name that holds them
# otherwise, which passes.
HIDDEN_WORDS = [
    Case(["=\u00ad?a?q?b?\u00ad= <u@x>".encode()], NOT_VALID_DISPLAY_NAME, 1),
    Case(["=\u200b?a?q?b?\u202e= <u@x>".encode()], NOT_VALID_DISPLAY_NAME, 1),
    Case(["=\ufeff?a?q?b?\u2060= <u@x>".encode()], NOT_VALID_DISPLAY_NAME, 1),
    Case(["=\u00ad?a?q?b?\u00ad= <u@x>".encode()], NOT_VALID_DISPLAY_NAME, 1, env={"CHARSET": ""}),
    Case([b"=\xad?a?q?b?\xad= <u@x>"], NOT_VALID_DISPLAY_NAME, 1, env={"CHARSET": "ISO-8859-1"}),
    Case(["a\u00adb=?c <u@x>".encode()], word_of("a\u00adb=?c") + b"<u@x>"),
    Case(["\u0639\u0644\u06cc\u200c\u0631\u0636\u0627 <u@x>".encode()],
         word_of("\u0639\u0644\u06cc\u200c\u0631\u0636\u0627") + b"<u@x>"),
]


# With CHARSET unset, the locale's name as POSIX orders the variables
# (LC_ALL, LC_CTYPE, LANG, the first set and not empty) gives the label:
# a name whose codeset says UTF-8, in any spelling, with or without a
# modifier, is taken for UTF-8 without the locale being loaded (so
# de_DE.utf8, built here with ISO-8859-1, is UTF-8 and a Latin-1 name in it
# is refused); any other name is loaded for its codeset.
ISO = b"=?ISO-8859-1?Q?J=F6rg?= <j@x>"
LOCALE_NAMES = [
    ({"LANG": "de_DE"}, ISO),
    ({"LANG": "de_DE@euro"}, ISO),
    ({"LANG": "de_DE.ISO-8859-1@euro"}, ISO),
    ({"LANG": "de_DE.utf8"}, NOT_VALID_CHARSET),
    ({"LANG": "de_DE.UTF-8@euro"}, NOT_VALID_CHARSET),
    ({"LANG": "de_DE.Utf8"}, NOT_VALID_CHARSET),
    ({"LC_ALL": "", "LC_CTYPE": "", "LANG": "de_DE"}, ISO),
    ({"LC_ALL": "de_DE", "LC_CTYPE": "de_DE.utf8", "LANG": "de_DE.utf8"}, ISO),
    ({"LC_CTYPE": "de_DE", "LANG": "de_DE.utf8"}, ISO),
    ({"LC_ALL": "", "LC_CTYPE": "de_DE.utf8", "LANG": "de_DE"}, NOT_VALID_CHARSET),
    ({"LC_ALL": "C", "LANG": "de_DE"}, NOT_VALID_CHARSET),
    ({"LC_ALL": "POSIX", "LANG": "de_DE"}, NOT_VALID_CHARSET),
]


def locale_name(env, expected):
    """The Case of one LOCALE_NAMES row, in the test's Latin-1 locales."""
    return Case([b"J\xf6rg <j@x>"], expected, 0 if expected.endswith(b">") else 1,
                env={"CHARSET": None, "LOCPATH": "", **env})


def syntax(args, expected):
    """The Case of one SYNTAX row."""
    return Case(args, expected, 0 if expected.endswith(b">") else 1)


def name(env, text, expected):
    """The Case of one NAMES row, the name before "<a@b>"."""
    if expected.endswith(b" "):
        return Case([text + b" <a@b>"], expected + b"<a@b>", env=env)
    return Case([text + b" <a@b>"], expected, 1, env=env)


def conversion(charset, argument, idna2003, idna2008=None):
    """The Case of one CONVERSIONS row."""
    at = argument.index(b"@")
    if argument.startswith(b"n <"):
        word, local = b"=?" + charset.encode() + b"?Q?n?= ", argument[3:at]
    else:
        word, local = b"", argument[:at]

    def outcome(expected):
        if expected == NOT_VALID_DOMAIN or expected.endswith(b"\n"):
            return expected, 1
        return word + b"<" + local + b"@" + expected + b">", 0

    return Case([b"-c", argument], *outcome(idna2003), env={"CHARSET": charset},
                idn2=outcome(idna2008) if idna2008 is not None else None, noidn=AS_WITHOUT_C)


CASES = [
    # The real command line: no argument, and options before the address.
    Case([], USAGE, 1),
    Case([b"a@b", b"-c"], USAGE, 1),
    Case([b"-cc", b"a@b"], b"<a@b>"),
    # The three forms and the looser ones the rules allow.
    Case([b"user@example.com"], b"<user@example.com>"),
    Case([b"<user@example.com>"], b"<user@example.com>"),
    Case([b"name <user@example.com>"], b"=?UTF-8?Q?name?= <user@example.com>"),
    Case([b"  Jane Doe\t<jane@example.com>"], b"=?UTF-8?Q?Jane_Doe?= <jane@example.com>"),
    Case([b"n<x@y> \t"], b"=?UTF-8?Q?n?= <x@y>"),
    Case([b"Name < a@b >"], b"=?UTF-8?Q?Name?= < a@b >"),
    Case([b"J\xc3\xb6rg M\xc3\xbcller <j@x>"], b"=?UTF-8?Q?J=C3=B6rg_M=C3=BCller?= <j@x>"),
    Case([b"J\xf6rg <j@x>"], b"=?ISO-8859-1?Q?J=F6rg?= <j@x>", env={"CHARSET": "ISO-8859-1"}),
    Case([b".x=y?_ <a@b>"], b"=?UTF-8?Q?=2Ex=3Dy=3F=5F?= <a@b>"),
    Case([b". <a@b>"], b"=?UTF-8?Q?=2E?= <a@b>"),
    Case([b"Doe, John <a@b>"], b"=?UTF-8?Q?Doe=2C_John?= <a@b>"),
    Case([b"a\x01\tb\x1f <a@b>"], b"=?UTF-8?Q?a=01=09b=1F?= <a@b>"),
    # Line breaks at the name's ends are trimmed (the splitter's table has
    # those within a piece).
    Case([b"\r\nJane\n <j@x>"], b"=?UTF-8?Q?Jane?= <j@x>"),
    # Length of the argument and of the result: a result fits a header line.
    Case([b"a" * 965 + b"@b"], b"<" + b"a" * 965 + b"@b>"),
    Case([b"a" * 966 + b"@b"], b"address too long", 1),
    # The blanks around the domain are written, so they count.
    Case([b"<" + b"a" * 960 + b"@b" + b" " * 5 + b">"], b"<" + b"a" * 960 + b"@b" + b" " * 5 + b">"),
    Case([b"<" + b"a" * 960 + b"@b" + b" " * 6 + b">"], b"address too long", 1),
    Case([b"a" * 1022 + b"@b"], b"address too long", 1),
    # Linux refuses a single argument of 128 KiB or more before the program starts.
    Case([b"n" * (131071 - 6) + b" <a@b>"], b"address too long", 1),
    # Bytes the terminal would act on are escaped in the name and refused
    # in the address.
    Case([b"x\x01\x7fy <l@d>"], b"=?UTF-8?Q?x=01=7Fy?= <l@d>"),
    Case([b"n <l\x01l@d>"], b"not valid local part", 1),
    Case([b"n <l@d\x7fd>"], b"not valid domain", 1),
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
    # A locale on the ASCII charmap has the C locale's codeset, which says
    # nothing of the user's text: UTF-8.
    Case([b"n <a@b>"], b"=?UTF-8?Q?n?= <a@b>", env={**NO_CHARSET, **LATIN1, "LANG": harness.Latin1Locale.ASCII_NAME}),
    # A label that could end the encoded word or the header line is
    # refused, after the splitter's checks and before the conversion; a
    # bare address writes no label, so its CHARSET is not checked.
    Case([b"n <a@b>"], b"=?UTF-8*" + b"x" * 945 + b"?Q?n?= <a@b>", env={"CHARSET": "UTF-8*" + "x" * 945}),
    Case([b"n <a@b>"], b"address too long", 1, env={"CHARSET": "UTF-8*" + "x" * 4090}),
    Case([b"a@b"], b"<a@b>", env={"CHARSET": "a b"}),
    Case([b"n >x@y"], b"no valid domain name with RB", 1, env={"CHARSET": "a b"}),
    Case([b"-c", b"n <a@" + LONG_LABEL + b">"], b"not valid charset", 1, env={"CHARSET": "a b"}),
    # Only LC_CTYPE's locale is loaded: one that LC_MESSAGES names and that
    # cannot be loaded does not change the label.
    Case([b"J\xf6rg <j@x>"], b"=?ISO-8859-1?Q?J=F6rg?= <j@x>",
         env={**NO_CHARSET, **LATIN1, "LC_MESSAGES": "xx_YY.NOPE"}),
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
         noidn=(NOT_VALID_DOMAIN, 1)),
    Case([b"-c", b"a@b\xc3\xbccher.example"], b"<a@xn--bcher-kva.example>", env=NO_CHARSET,
         noidn=(b"<a@b\xc3\xbccher.example>", 0)),
    Case([b"-c", b"a@b\xfccher.example"], b"<a@xn--bcher-kva.example>", env={**NO_CHARSET, **LATIN1},
         noidn=(NOT_VALID_DOMAIN, 1)),
    # In a locale that cannot be loaded and whose name says its codeset,
    # a domain with a byte above 0x7F cannot be read.
    Case([b"-c", b"a@b\xc3\xbccher.example"], UNREADABLE, 1, env={"CHARSET": None, "LANG": "xx_YY.KOI8-R"},
         idn2=(ICONV_FAIL, 1), noidn=(b"<a@b\xc3\xbccher.example>", 0)),
    Case([b"-c", b"a@example.com"], b"<a@example.com>", env={"CHARSET": None, "LANG": "xx_YY.KOI8-R"}),
    Case([b"-c", b"a@" + LONG_LABEL], TOO_LARGE, 1, idn2=(LABEL_TOO_LONG, 1), noidn=(NOT_VALID_DOMAIN, 1)),
    Case([b"-c", b"n <a@" + LONG_LABEL + b">"], TOO_LARGE, 1, idn2=(LABEL_TOO_LONG, 1),
         noidn=(NOT_VALID_DOMAIN, 1)),
    Case([b"-c", b"xy"], b"not valid at", 1),
    Case([b"-c", b"a@b\xc3(.example"], b"ToASCII() failed (9): Character encoding conversion error\n", 1,
         idn2=(ICONV_FAIL, 1), noidn=AS_WITHOUT_C),
    # A character cut short at the end of the domain.
    Case([b"-c", b"a@example.b\xc3"], b"ToASCII() failed (9): Character encoding conversion error\n", 1,
         idn2=(ICONV_FAIL, 1), noidn=(NOT_VALID_DOMAIN, 1)),
    # An empty CHARSET reads the domain as ASCII; one CHARSET that names no
    # character set at all cannot read it.
    Case([b"-c", b"a@b\xc3\xbccher.example"], b"ToASCII() failed (9): Character encoding conversion error\n", 1,
         env={"CHARSET": ""}, idn2=(ICONV_FAIL, 1), noidn=(b"<a@b\xc3\xbccher.example>", 0)),
    Case([b"-c", b"a@example.com"], b"<a@example.com>", env={"CHARSET": ""}),
    Case([b"-c", b"a@b\xc3\xbccher.example"], b"ToASCII() failed (9): Character encoding conversion error\n", 1,
         env={"CHARSET": "NO-SUCH-CHARSET"}, idn2=(ICONV_FAIL, 1), noidn=(b"<a@b\xc3\xbccher.example>", 0)),
    Case([b"-c", b"a@" + b"x" * 63 + b".example"], b"<a@" + b"x" * 63 + b".example>"),
    Case([b"-c", b"a@b..example"], TOO_LARGE, 1, idn2=(NOT_VALID_DOMAIN, 1), noidn=AS_WITHOUT_C),
    # IDNA2008 checks that an ACE label decodes to a valid label; IDNA2003
    # passes it on, and velmora refuses one that is no true A-label.
    Case([b"-c", b"a@xn--abc.example"], NOT_VALID_DOMAIN, 1,
         idn2=(b"ToASCII() failed (-313): domain label has character forbidden in non-transitional mode (TR46)\n", 1)),
    Case([b"-c", b"a@xn--b\xc3\xbccher.example"],
         b"ToASCII() failed (8): Input already contain ACE prefix ('xn--')\n", 1,
         idn2=(b"ToASCII() failed (-202): string contains invalid punycode data\n", 1),
         noidn=(NOT_VALID_DOMAIN, 1)),
    # What the conversion makes of the domain must be a domain of dot-atom
    # characters: IDNA maps fullwidth ">" "<" "@" "," to ASCII, and a
    # character set can decode to a line break.
    *[conversion(*row) for row in CONVERSIONS],
    *READERS,
    *SENDERS,
    *[syntax(*row) for row in SYNTAX],
    *[name(*row) for row in NAMES],
    *[locale_name(*row) for row in LOCALE_NAMES],
    *[address_case(*row) for row in LOCAL_PARTS],
    *[address_case("u@" + domain, refusal) for domain, refusal in DOMAINS],
    # With -c a domain is converted, but a literal.
    *[address_case("u@" + domain, refusal, [b"-c"]) for domain, refusal in DOMAINS if domain.startswith("[")],
    *[Case([b"-c", ("u@%s.c" % label).encode()], b"<u@" + a_label + b".c>", idn2=(NOT_VALID_DOMAIN, 1),
           noidn=AS_WITHOUT_C) for label, a_label in CONTEXTS],
    *HIDDEN_WORDS,
]


# Code points a label may hold (UTS #46 valid, IDNA2008 PVALID, none
# right-to-left), of one to four bytes, far apart and close together.
LABEL_POOL = "\u00fc\u00e9\u0142\u0175\u0436\u03bb\u0e01\u1a0e\u3048\u4f8b\ud55c\U00020000"


def generated_labels(count, seed=7):
    """Labels made at random of ASCII letters and one to three code points
    of LABEL_POOL, and the length of each in the form IDNA sends, by
    Python's punycode codec: at most 63 bytes."""
    rng = random.Random(seed)
    labels = []
    while len(labels) < count:
        letters = [rng.choice("abcxyz") for _ in range(rng.randint(0, 55))]
        for _ in range(rng.choice([1, 1, 2, 3])):
            letters.insert(rng.randint(0, len(letters)), rng.choice(LABEL_POOL))
        label = "".join(letters)
        length = a_label_length(label)
        if length <= 63:
            labels.append((label, length))
    return labels


def filled_domain(label, length, total):
    """`label`, of `length` bytes as IDNA sends it, and ASCII labels after
    it, so that the domain is `total` bytes long in the form IDNA sends."""
    rest = total - length - 1
    fillers = []
    while rest > 63:
        fillers.append("a" * 62)
        rest -= 63
    fillers.append("a" * rest)
    return ".".join([label] + fillers).encode()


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
                expected = case.expected()
                if expected == AS_WITHOUT_C:
                    plain = harness.run([arg for arg in case.args if arg != b"-c"], self.environment(case.env))
                    expected = plain.stdout, plain.returncode
                out, status = expected
                self.assertEqual(result.stdout, out)
                self.assertEqual(result.returncode, status)
                self.assertEqual(result.stderr, b"")

    def test_punycode_lengths(self):
        # The length of each label's A-label, as velmora measures it, is the
        # one Python's codec gives: each label is followed by ASCII labels
        # that make the domain 253 bytes in the form IDNA sends, which must
        # pass, and 254, which must not.
        env = self.environment({})
        runs = [(label, total, filled_domain(label, length, total))
                for label, length in generated_labels(400) for total in (253, 254)]
        # Under a wrapper (memcheck, an emulator), whose runs are a hundred
        # times slower, every tenth label: the arithmetic is the same.
        if harness.options.wrapper:
            runs = runs[::20] + runs[1::20]
        with concurrent.futures.ThreadPoolExecutor(max_workers=harness.processors()) as pool:
            results = list(pool.map(lambda run: harness.run([b"a@" + run[2]], env), runs))
        for (label, total, domain), result in zip(runs, results):
            with self.subTest(label=label, total=total):
                expected = (b"<a@" + domain + b">", 0) if total == 253 else (NOT_VALID_DOMAIN, 1)
                self.assertEqual((result.stdout, result.returncode), expected)

    def test_converter_configurations(self):
        # A label that the user's converter configuration (GCONV_PATH) names,
        # whose module cannot be loaded: iconv cannot open it, so the name
        # is refused; the C library's own converters still check a name.
        with harness.scratch_directory() as root:
            with open(os.path.join(root, "gconv-modules"), "w") as f:
                f.write("module X-V// INTERNAL nosuch 1\n")
            for label, name in [("X-V", b"\x1b$B$3$s"), ("X-V", b"n"), ("ISO-8859-1", b"J\xf6rg")]:
                with self.subTest(label=label, name=name):
                    result = harness.run([name + b" <a@b>"], self.environment({"CHARSET": label, "GCONV_PATH": root}),
                                         timeout=60)
                    expected = b"=?ISO-8859-1?Q?J=F6rg?= <a@b>" if label == "ISO-8859-1" else NOT_VALID_CHARSET
                    self.assertEqual((result.stdout, result.returncode), (expected, 0 if label == "ISO-8859-1" else 1))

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
