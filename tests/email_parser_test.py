#!/usr/bin/env python3
"""Python's email parser as an independent judge of what velmora accepts:
for generated arguments (random pieces around "<", "@", ">", ",", '"', "(",
";", ":", "\\", "[", blanks and non-ASCII letters), with and without -c,
every result written with status 0 must read as exactly one address, with
a user, and with the domain velmora wrote.

usage: email_parser_test.py BINARY --idna libidn|libidn2|none [--wrapper 'COMMAND ...'] [--seed N] [--count N]
"""

import concurrent.futures
import email
import email.policy
import os
import random
import unittest

import harness

SPECIALS = [b"<", b"@", b">", b",", b'"', b"(", b")", b";", b":", b"\\", b"[", b"]", b".", b" ", b"\t",
            b"-", b"_", b"+", "\u3002".encode(), "\u00ad".encode(), "\u2024".encode(), "\uff20".encode()]
WORDS = [b"a", b"bob", b"x.com", b"b.c", b"Eve", "\u00f6".encode(), "J\u00f6rg".encode(),
         "\u00e9t\u00e9".encode(), b"xn--bcher-kva", b"192.0.2.1"]


def piece(rng, most):
    return b"".join(rng.choice(WORDS if rng.random() < 0.6 else SPECIALS) for _ in range(rng.randint(0, most)))


def argument(rng):
    """An address-shaped argument: a bare, bracketed or named address whose
    pieces are random words and specials."""
    address = piece(rng, 3) + b"@" + piece(rng, 3)
    form = rng.randrange(3)
    if form == 0:
        return address
    if form == 1:
        return b"<" + address + b">" + piece(rng, 1)
    return piece(rng, 3) + b"<" + address + rng.choice([b">", b"", b"> x"])


def written_domain(out):
    """The domain velmora wrote, blanks at its ends set aside, as the
    parser holds text (ASCII, other bytes as surrogates)."""
    bracketed = out[out.index(b"?= ") + 3:] if out.startswith(b"=?") else out
    address = bracketed[1:-1]
    return address[address.index(b"@") + 1:].strip(b" \t").decode("ascii", "surrogateescape")


def read_as(out):
    """What the parser reads in a To: header holding `out`: its addresses
    as (user, domain) pairs, or the exception it raised."""
    try:
        message = email.message_from_bytes(b"To: " + out + b"\r\n\r\n", policy=email.policy.default)
        return [(address.username, address.domain) for address in message["To"].addresses]
    except Exception as error:  # the parser's own failure is a verdict too
        return error


class EmailParserTest(unittest.TestCase):
    def test_every_result_is_one_address(self):
        seed = int(os.environ.get("VELMORA_JUDGE_SEED", "20"))
        count = int(os.environ.get("VELMORA_JUDGE_COUNT", "500"))
        rng = random.Random(seed)
        runs = [(options, arg) for arg in (argument(rng) for _ in range(count)) if not arg.startswith(b"-")
                for options in ([], [b"-c"])]
        env = harness.environment({"CHARSET": "UTF-8"})
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            results = list(pool.map(lambda run: harness.run(run[0] + [run[1]], env), runs))
        accepted = 0
        for (options, arg), result in zip(runs, results):
            self.assertEqual(result.stderr, b"")
            if result.returncode != 0:
                continue
            accepted += 1
            with self.subTest(args=options + [arg], out=result.stdout):
                addresses = read_as(result.stdout)
                self.assertIsInstance(addresses, list)
                self.assertEqual(len(addresses), 1, addresses)
                user, domain = addresses[0]
                self.assertNotEqual(user, "", addresses)
                self.assertEqual(domain, written_domain(result.stdout), addresses)
        # A generator that makes nothing velmora accepts would judge nothing.
        self.assertGreater(accepted, len(runs) // 10, "seed %d" % seed)


if __name__ == "__main__":
    harness.main()
