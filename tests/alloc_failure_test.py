#!/usr/bin/env python3
"""Makes allocations fail (the injector library, preloaded) on every path of
the program, and holds every run to the rule: status 0 with the bytes of
the run without a failure, or status 1 with nothing written, or, where
the case is refused anyway, the same refusal; never another message, and
standard error empty, always.

Each case runs once to count its allocations and calls, then once with
each allocation failing alone, once with each allocation and every later
one failing, and once with each whole iconv_open and newlocale call failing
with ENOMEM. The test fails when the injector had no effect: a counting
run that saw no allocation, or no injected run that differs from the
normal one.

One failure of the C library's own reads as something else: newlocale
reports one of its failed allocations as ENOENT, a missing locale, and
velmora cannot tell them apart. The injector says when that happened; only
then may the run end as the same case run in a locale that does not exist.

With --memcheck, a sample of the injected runs runs under valgrind
memcheck instead: no error and no definite leak, the C library's own
leaks on its failure paths aside (valgrind.supp).

usage: alloc_failure_test.py BINARY --idna libidn|libidn2|none --injector LIBRARY
                             [--wrapper 'COMMAND ...'] [--memcheck 'VALGRIND ...']
"""

import concurrent.futures
import os
import shlex
import subprocess
import tempfile
import unittest
import uuid

import harness

ARCHIVE_LOCALE = "de_DE.ISO-8859-1"
UTF8_LOCALE = {"CHARSET": None, "LANG": "C.UTF-8"}
LATIN1_LOCALE = {"CHARSET": None, "LANG": harness.Latin1Locale.NAME, "LOCPATH": ""}
FROM_ARCHIVE = {"CHARSET": None, "LANG": ARCHIVE_LOCALE}
UTF8 = {"CHARSET": "UTF-8"}

# (arguments, environment): every path of a run, and a refusal of each kind.
CASES = [
    ([b"joerg@example.com"], UTF8),
    (["J\u00f6rg M\u00fcller <joerg@example.com>".encode()], UTF8_LOCALE),
    ([b"J\xf6rg M\xfcller <joerg@example.com>"], LATIN1_LOCALE),
    ([b"J\xf6rg M\xfcller <joerg@example.com>"], FROM_ARCHIVE),
    ([b"-c", "J\u00f6rg <joerg@b\u00fccher.example>".encode()], UTF8_LOCALE),
    ([b"-c", b"J\xf6rg <joerg@b\xfccher.example>"], LATIN1_LOCALE),
    ([b"-c", b"J\xf6rg <joerg@b\xfccher.example>"], {"CHARSET": "ISO-8859-1"}),
    ([b"-c", b"joerg@example.com"], UTF8),
    ([b"-c", "joerg@\uff45\uff58\uff41\uff4d\uff50\uff4c\uff45.com".encode()], UTF8),
    # Refusals: the splitter's, the label's, the name's text, the local
    # part's, the domain's, the conversion's and the converted domain's.
    ([b"n <x@y> z"], UTF8),
    ([b"n <a@b>"], {"CHARSET": "a b"}),
    ([b"L\xe9on <a@b>"], UTF8),
    ([b"x+AAo-y <a@b>"], {"CHARSET": "UTF-7"}),
    ([b"n <a,b@c.de>"], {"CHARSET": "ISO-8859-1"}),
    ([b"n <a@x..y>"], {"CHARSET": "ISO-8859-1"}),
    ([b"-c", b"a@" + b"x" * 64], UTF8),
    ([b"-c", b"a@b\xc3(.example"], UTF8),
    ([b"-c", "a@x.com\uff1e".encode()], UTF8),
    # What is not known: a character set, and a locale.
    ([b"n\xe9 <a@b>"], {"CHARSET": "X-NO-SUCH-CHARSET"}),
    ([b"n <a@b>"], {"CHARSET": None, "LANG": "xx_YY.NOPE"}),
]


class PrivateArchive:
    """A locale archive of the test's own holding ARCHIVE_LOCALE, made with
    localedef --prefix in a scratch directory, and the command prefix that
    runs a program with it in place of the system's: a private mount
    namespace (unshare, unprivileged) binds it over /usr/lib/locale there
    alone. Nothing of the system's locales changes; where user namespaces
    are not allowed, the case is skipped."""

    def __init__(self, root):
        self.locales = os.path.join(root, "usr", "lib", "locale")
        os.makedirs(self.locales)
        made = subprocess.run(["localedef", "--prefix=" + root, "-i", "de_DE", "-f", "ISO-8859-1", ARCHIVE_LOCALE],
                              capture_output=True, check=False)
        self.why_not = None
        if not os.path.exists(os.path.join(self.locales, "locale-archive")):
            self.why_not = "localedef could not make a private archive: %s" % made.stderr.decode(errors="replace")
            return
        tried = subprocess.run(self.prefix() + ["true"], capture_output=True, check=False)
        if tried.returncode != 0:
            self.why_not = "no private mount namespace (unshare -rm): %s" % tried.stderr.decode(errors="replace")

    def prefix(self):
        """The command before `env NAME=VALUE... PROGRAM ARGS`."""
        return ["unshare", "-rm", "sh", "-c", 'mount --bind "$0" /usr/lib/locale && exec env "$@"', self.locales]


class AllocationFailureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.latin1 = harness.Latin1Locale()
        cls.scratch = tempfile.TemporaryDirectory()
        cls.archive = PrivateArchive(os.path.join(cls.scratch.name, "archive"))
        cls.memcheck = shlex.split(harness.options.memcheck or "")

    @classmethod
    def tearDownClass(cls):
        cls.latin1.cleanup()
        cls.scratch.cleanup()

    def environment(self, extra):
        if "LOCPATH" in extra:
            extra = {**extra, "LOCPATH": self.latin1.environment()["LOCPATH"]}
        return harness.environment(extra)

    def run_failing(self, args, env, setting, wrapper=(), archive=False):
        """The run with VELMORA_FAIL=`setting` ("" for none), with the
        private locale archive where `archive`: its result and what the
        injector reported, as a dict of counts and a set of notes."""
        report = os.path.join(self.scratch.name, "report-" + uuid.uuid4().hex)
        preloaded = {**env, "LD_PRELOAD": harness.options.injector, "VELMORA_FAIL": setting,
                     "VELMORA_ALLOCATION_REPORT": report,
                     # The injector stands before the sanitizer's runtime.
                     "ASAN_OPTIONS": env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
        if harness.options.wrapper and "qemu" in os.path.basename(harness.options.wrapper[0]):
            # qemu-user hands the injector to the program it emulates, not
            # to its own loader, which cannot load another architecture's.
            preloaded["QEMU_SET_ENV"] = "LD_PRELOAD=" + preloaded.pop("LD_PRELOAD")
        # The injector is given to the program alone, not to the shells
        # before it (Debian's valgrind command is one).
        injector = ["LD_PRELOAD=" + preloaded.pop("LD_PRELOAD")] if "LD_PRELOAD" in preloaded else []
        if wrapper:
            # valgrind must leave the injector's allocation functions alone.
            command = list(wrapper) + ["--trace-children=yes", "--soname-synonyms=somalloc=nouserintercepts",
                                       "env"] + injector + [harness.options.path]
        else:
            command = (self.archive.prefix() if archive else ["env"]) + injector + harness.options.wrapper + [
                harness.options.path]
        result = subprocess.run(command + args, env=preloaded, capture_output=True, check=False)
        if not os.path.exists(report):
            raise AssertionError("%s with %s ended without the injector's report (status %d): %s"
                                 % (args, setting, result.returncode, result.stderr.decode(errors="replace")))
        with open(report) as f:
            lines = [line for line in f.read().split("\n") if line]
        os.unlink(report)
        counts = {line.split()[0]: int(line.split()[1]) for line in lines if line.split()[-1].isdigit()}
        notes = {line for line in lines if not line.split()[-1].isdigit()}
        return result, counts, notes

    def settings(self, counts):
        """Every injected setting for a case with these counts."""
        return (["once %d" % n for n in range(1, counts["allocations"] + 1)]
                + ["from %d" % n for n in range(1, counts["allocations"] + 1)]
                + ["iconv_open %d" % n for n in range(1, counts["iconv_open"] + 1)]
                + ["newlocale %d" % n for n in range(1, counts["newlocale"] + 1)])

    def test_every_path(self):
        effective = set()
        # The archive's case needs a mount namespace, which a build chroot
        # may not allow: it is a test of its own (--archive), so that only
        # it reports a skip there.
        for args, extra in [case for case in CASES if (case[1] is FROM_ARCHIVE) == bool(harness.options.archive)]:
            with self.subTest(args=args, env=extra):
                archive = extra is FROM_ARCHIVE
                if archive and self.archive.why_not:
                    self.skipTest(self.archive.why_not)
                env = self.environment(extra)
                reference, counts, _ = self.run_failing(args, env, "", archive=archive)
                self.assertEqual(reference.stderr, b"")
                self.assertIn(reference.returncode, (0, 1))
                self.assertGreater(counts["allocations"], 0, "the injector saw no allocation")
                normal = (reference.stdout, reference.returncode)
                # What a locale that does not exist gives.
                missing = harness.run(args, {**env, "LANG": "xx_YY.NOPE"})
                settings = self.settings(counts)
                with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
                    runs = list(pool.map(lambda setting: self.run_failing(args, env, setting, archive=archive),
                                         settings))
                for setting, (result, _, notes) in zip(settings, runs):
                    outcome = (result.stdout, result.returncode)
                    allowed = [normal, (b"", 1)]
                    if "newlocale ENOENT" in notes:
                        allowed.append((missing.stdout, missing.returncode))
                    self.assertIn(outcome, allowed, "%s of %s (%s)" % (setting, counts, notes or "-"))
                    self.assertEqual(result.stderr, b"", setting)
                    if outcome != normal:
                        effective.add(setting.split()[0])
        # Each way of failing changed some run: the injector works here.
        self.assertEqual(effective, {"once", "from", "iconv_open", "newlocale"})

    def test_sample_under_memcheck(self):
        sample = []
        for args, extra in CASES:
            # (The archive's case needs a mount namespace, which memcheck's
            # sample does without.)
            if extra is FROM_ARCHIVE:
                continue
            env = self.environment(extra)
            _, counts, _ = self.run_failing(args, env, "")
            settings = self.settings(counts)
            # Three settings a case, every seventh from the last (the
            # program's own allocations come last).
            sample += [(args, env, setting) for setting in settings[::-7][:3]]
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            runs = list(pool.map(lambda run: self.run_failing(*run, wrapper=self.memcheck), sample))
        for (args, _, setting), (result, _, _) in zip(sample, runs):
            with self.subTest(args=args, setting=setting):
                self.assertIn(result.returncode, (0, 1), result.stderr.decode(errors="replace"))
                self.assertEqual(result.stderr, b"")


def load_tests(loader, tests, pattern):
    """The every-path test, or with --memcheck the sample under valgrind."""
    name = "test_sample_under_memcheck" if harness.options.memcheck else "test_every_path"
    return unittest.TestSuite([AllocationFailureTest(name)])


if __name__ == "__main__":
    harness.main(extra=[("--injector", "the allocation-failure library to preload"),
                        ("--memcheck", "valgrind memcheck's command line, for the sampled runs"),
                        ("--archive", "yes: only the case of a locale from the locale archive")])
