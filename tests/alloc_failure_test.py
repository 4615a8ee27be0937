#!/usr/bin/env python3
"""Makes each allocation of a run fail in turn (the injector library,
preloaded) and holds every run to the rule: status 0 and the same bytes as
the run without a failure, or status 1 and nothing written; standard error
empty, always.

Two failures of the C library's own read as something else and cannot be
told apart from outside: iconv_open reports a failed allocation while it
loads a character-set module as EINVAL (an unknown character set), and
newlocale reports one of its own as ENOENT (a missing locale). The
injector says when a run's failed allocation happened inside such a call
that then failed so; only then may the run end as an unknown character
set or a missing locale ends it instead: with the conversion's message
for unreadable text, or as the same case run in a locale that does not
exist.

usage: alloc_failure_test.py BINARY --idna libidn|libidn2|none --injector LIBRARY [--wrapper 'COMMAND ...']
"""

import concurrent.futures
import os
import tempfile
import unittest

import harness

UNREADABLE = {
    "libidn": b"ToASCII() failed (9): Character encoding conversion error\n",
    "libidn2": b"ToASCII() failed (-102): could not convert string to UTF-8\n",
    "none": None,
}
UTF8_LOCALE = {"CHARSET": None, "LANG": "C.UTF-8"}
LATIN1_LOCALE = {"CHARSET": None, "LANG": harness.Latin1Locale.NAME, "LOCPATH": ""}

# (arguments, environment): a bare address; a named address in a UTF-8
# locale and in a Latin-1 locale; -c with a non-ASCII domain in both
# locales and with CHARSET=ISO-8859-1; -c with an ASCII domain.
CASES = [
    ([b"joerg@example.com"], {"CHARSET": "UTF-8"}),
    (["J\u00f6rg M\u00fcller <joerg@example.com>".encode()], UTF8_LOCALE),
    ([b"J\xf6rg M\xfcller <joerg@example.com>"], LATIN1_LOCALE),
    ([b"-c", "J\u00f6rg <joerg@b\u00fccher.example>".encode()], UTF8_LOCALE),
    ([b"-c", b"J\xf6rg <joerg@b\xfccher.example>"], LATIN1_LOCALE),
    ([b"-c", b"J\xf6rg <joerg@b\xfccher.example>"], {"CHARSET": "ISO-8859-1"}),
    ([b"-c", b"joerg@example.com"], {"CHARSET": "UTF-8"}),
]


class AllocationFailureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.latin1 = harness.Latin1Locale()
        cls.scratch = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.latin1.cleanup()
        cls.scratch.cleanup()

    def environment(self, extra):
        if "LOCPATH" in extra:
            extra = {**extra, "LOCPATH": self.latin1.environment()["LOCPATH"]}
        return harness.environment(extra)

    def run_failing(self, args, env, fail_at):
        """The run with allocation `fail_at` failing (0: none): its result
        and what the injector reported."""
        report = os.path.join(self.scratch.name, "report-%d-%d" % (os.getpid(), fail_at))
        preloaded = {**env, "LD_PRELOAD": harness.options.injector, "VELMORA_FAIL_ALLOCATION": str(fail_at),
                     "VELMORA_ALLOCATION_REPORT": report,
                     # The injector stands before the sanitizer's runtime.
                     "ASAN_OPTIONS": env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
        result = harness.run(args, preloaded)
        with open(report) as f:
            lines = f.read().split("\n")
        os.unlink(report)
        return result, int(lines[0].split()[1]), set(filter(None, lines[1:]))

    def test_each_allocation_failing(self):
        for args, extra in CASES:
            with self.subTest(args=args, env=extra):
                env = self.environment(extra)
                reference, count, _ = self.run_failing(args, env, 0)
                self.assertEqual((reference.returncode, reference.stderr), (0, b""), reference.stdout)
                self.assertGreater(count, 0)
                # What a locale that does not exist gives.
                missing = harness.run(args, {**env, "LANG": "xx_YY.NOPE"})
                conflated = {"iconv_open EINVAL": (UNREADABLE[harness.options.idna], 1),
                             "newlocale ENOENT": (missing.stdout, missing.returncode)}
                with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
                    runs = list(pool.map(lambda n: self.run_failing(args, env, n), range(1, count + 1)))
                for n, (result, _, notes) in enumerate(runs, start=1):
                    outcome = (result.stdout, result.returncode)
                    allowed = [(reference.stdout, 0), (b"", 1)] + [conflated[note] for note in notes]
                    self.assertIn(outcome, allowed, "allocation %d of %d failed (%s)" % (n, count, notes or "-"))
                    self.assertEqual(result.stderr, b"", "allocation %d of %d" % (n, count))


if __name__ == "__main__":
    harness.main(extra=[("--injector", "the allocation-failure library to preload")])
