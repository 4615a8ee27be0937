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
import resource
import signal
import shlex
import subprocess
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
    # Names refused in character sets whose converters are modules.
    ([b"\x1b$B0! <a@b>"], {"CHARSET": "ISO-2022-JP"}),
    ([b"\xd6 <a@b>"], {"CHARSET": "GBK"}),
    ([b"\xa4 <a@b>"], {"CHARSET": "EUC-JP"}),
    ([b"\xa4\xa2 <a@b>"], {"CHARSET": "EUC-JP"}),
    # What is not known: a character set, and a locale.
    ([b"n\xe9 <a@b>"], {"CHARSET": "X-NO-SUCH-CHARSET"}),
    ([b"n <a@b>"], {"CHARSET": None, "LANG": "xx_YY.NOPE"}),
    # A converter configuration of the user's own (GCONV_PATH): an empty
    # one, and one that names a module that cannot be loaded.
    ([b"\x1b$B0! <a@b>"], {"CHARSET": "ISO-2022-JP", "GCONV_PATH": "empty"}),
    ([b"J\xf6rg <j@x.de>"], {"CHARSET": "ISO-8859-1", "GCONV_PATH": "empty"}),
    ([b"n\xe9 <a@b>"], {"CHARSET": "X-BROKEN", "GCONV_PATH": "broken"}),
]

def case_group(extra):
    """The test a case belongs to: archive, gconv or plain."""
    if extra is FROM_ARCHIVE:
        return "archive"
    return "gconv" if "GCONV_PATH" in extra else "plain"


# A configuration whose one character set names a module that is not there.
BROKEN_CONFIGURATION = """\
module  X-BROKEN//  INTERNAL  no-such-module  1
module  INTERNAL  X-BROKEN//  no-such-module  1
"""

# What a run may write where a converter or a conversion was made to fail
# (not an allocation): the refusal of a name or domain it could not read.
UNREADABLE = [b"not valid charset", b"ToASCII() failed (9): Character encoding conversion error\n",
              b"ToASCII() failed (-102): could not convert string to UTF-8\n"]

# The errors iconv and iconv_open are made to fail with.
ICONV_ERRORS = ["E2BIG", "EILSEQ", "EINVAL", "EBADF"]
ICONV_OPEN_ERRORS = ["ENOMEM", "EINVAL", "EMFILE"]


def use_options(options):
    """A worker process's options: the parent's."""
    harness.options = options


def run_failing(job):
    """The run of `job`, (args, env, setting, scratch, wrapper, prefix), with
    VELMORA_FAIL=setting ("" for none), its report in the directory
    scratch, under the memcheck wrapper or after the command prefix (the
    private archive's) where given: its result and what the injector
    reported, as a dict of counts and a set of notes."""
    args, env, setting, scratch, wrapper, prefix = job
    report = os.path.join(scratch, "report-" + uuid.uuid4().hex)
    preloaded = {**env, "LD_PRELOAD": harness.options.injector, "VELMORA_FAIL": setting,
                 "VELMORA_ALLOCATION_REPORT": report,
                 # The injector stands before the sanitizer's runtime.
                 "ASAN_OPTIONS": env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
    if harness.options.wrapper and "qemu" in os.path.basename(harness.options.wrapper[0]):
        # qemu-user hands the injector to the program it emulates, not to
        # its own loader, which cannot load another architecture's.
        preloaded["QEMU_SET_ENV"] = "LD_PRELOAD=" + preloaded.pop("LD_PRELOAD")
    command = harness.options.wrapper + [harness.options.path]
    if wrapper or prefix:
        # The injector is given to the program alone, not to the programs
        # before it (Debian's valgrind command is a shell script).
        injector = ["LD_PRELOAD=" + preloaded.pop("LD_PRELOAD")] if "LD_PRELOAD" in preloaded else []
        if wrapper:
            # valgrind must leave the injector's allocation functions alone.
            command = list(wrapper) + ["--trace-children=yes", "--soname-synonyms=somalloc=nouserintercepts",
                                       "env"] + injector + [harness.options.path]
        else:
            command = list(prefix) + injector + command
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


class PrivateArchive:
    """A locale archive of the test's own holding ARCHIVE_LOCALE, made once
    with localedef --prefix into the build tree, and the command prefix that
    runs a program with it in place of the system's: a private mount
    namespace (unshare, unprivileged) binds it over /usr/lib/locale there
    alone. Nothing of the system's locales changes; where user namespaces
    are not allowed, the case is skipped."""

    def __init__(self):
        def make(scratch):
            locales = os.path.join(scratch, "usr", "lib", "locale")
            os.makedirs(locales)
            made = subprocess.run(["localedef", "--prefix=" + scratch, "-i", "de_DE", "-f", "ISO-8859-1",
                                   ARCHIVE_LOCALE], capture_output=True, check=False)
            self.error = made.stderr.decode(errors="replace")
            return scratch if os.path.exists(os.path.join(locales, "locale-archive")) else None
        self.error = ""
        root = harness.made_once(os.path.join(harness.build_directory("test-locales"), "archive"), make)
        self.why_not = None
        if root is None:
            self.why_not = "localedef could not make a private archive: %s" % self.error
            return
        self.locales = os.path.join(root, "usr", "lib", "locale")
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
        cls.scratch = harness.scratch_directory()
        cls.archive = PrivateArchive()
        cls.memcheck = shlex.split(harness.options.memcheck or "")

    @classmethod
    def tearDownClass(cls):
        cls.latin1.cleanup()
        cls.scratch.cleanup()

    def environment(self, extra):
        if "LOCPATH" in extra:
            extra = {**extra, "LOCPATH": self.latin1.environment()["LOCPATH"]}
        if "GCONV_PATH" in extra:
            directory = os.path.join(self.scratch.name, "gconv-" + extra["GCONV_PATH"])
            if not os.path.isdir(directory):
                os.makedirs(directory)
                if extra["GCONV_PATH"] == "broken":
                    with open(os.path.join(directory, "gconv-modules"), "w") as f:
                        f.write(BROKEN_CONFIGURATION)
            extra = {**extra, "GCONV_PATH": directory}
        return harness.environment(extra)

    def job(self, args, env, setting, archive=False, wrapper=()):
        """run_failing's job, with this test's scratch directory and archive."""
        return (args, env, setting, self.scratch.name, tuple(wrapper), tuple(self.archive.prefix()) if archive else ())

    def run_failing(self, args, env, setting, wrapper=(), archive=False):
        """run_failing of one job."""
        return run_failing(self.job(args, env, setting, archive, wrapper))

    def run_all(self, jobs):
        """run_failing of each (args, env, setting, archive), side by side in
        processes of their own (threads would wait on one another)."""
        work = [self.job(*job) for job in jobs]
        # The workers get the options: a worker that Python starts afresh
        # (forkserver, its default from 3.14) has none of its own.
        # Where no semaphore can be had (a build chroot whose /dev/shm cannot
        # be written), the same runs go to threads instead.
        try:
            pool = concurrent.futures.ProcessPoolExecutor(max_workers=harness.processors(), initializer=use_options,
                                                          initargs=(harness.options,))
        except (OSError, NotImplementedError):
            pool = concurrent.futures.ThreadPoolExecutor(max_workers=harness.processors())
        with pool:
            return list(pool.map(run_failing, work, chunksize=16))

    def settings(self, counts):
        """Every injected setting for a case with these counts: each
        allocation alone and from it on, and one allocator failing alone
        from every fourth allocation on (past the sixtieth, a sample of
        them; under an emulator, a third of these); each iconv_open and
        iconv call with each error; each newlocale."""
        # A configuration of GCONV_PATH is read as text, some 2,400
        # allocations: a sample of them, every one of the first 60.
        allocations = [n for n in range(1, counts["allocations"] + 1) if n <= 60 or n % 97 == 0]
        # Under an emulator (qemu-user, some 30 times slower to start) every
        # third of them, the last allocations (the program's own) always.
        if harness.options.wrapper:
            allocations = sorted(set(allocations[::3] + allocations[-3:]))
        return (["once %d" % n for n in allocations] + ["from %d" % n for n in allocations]
                + ["alone %s %d" % (name, n) for name in ("malloc", "calloc", "realloc") for n in allocations[::4]]
                + ["iconv_open %s %d" % (error, n) for error in ICONV_OPEN_ERRORS
                   for n in range(1, counts["iconv_open"] + 1)]
                + ["iconv %s %d" % (error, n) for error in ICONV_ERRORS for n in range(1, counts["iconv"] + 1)]
                + ["newlocale %d" % n for n in range(1, counts["newlocale"] + 1)])

    @staticmethod
    def allowed(setting, normal, missing, notes, counts):
        """What a run with `setting` may give: the normal result (a result,
        or the refusal the case gets anyway), nothing with status 1; after a
        failure of iconv or iconv_open that is not for want of memory, the
        refusal of text that could not be read, and so after a failed
        allocation where the run opens a converter (glibc reports one it
        could not load for want of memory as unknown); after newlocale's
        ENOENT, what a missing locale gives. One iconv_open failing with
        EINVAL is asked again and opens: the normal result, and only it."""
        if setting.startswith("iconv_open EINVAL"):
            return [normal]
        allowed = [normal, (b"", 1)]
        failed_call = setting.startswith("iconv ") or (setting.startswith("iconv_open") and "ENOMEM" not in setting)
        failed_allocation = setting.split()[0] in ("once", "from", "alone") and counts["iconv_open"] > 0
        if failed_call or failed_allocation:
            allowed += [(message, 1) for message in UNREADABLE]
        if "newlocale ENOENT" in notes:
            allowed.append(missing)
        return allowed

    def test_every_path(self):
        effective = set()
        # The archive's case needs a mount namespace, which a build chroot
        # may not allow: it is a test of its own (--cases archive), so that
        # only it reports a skip there. The GCONV_PATH cases, whose runs read
        # a configuration as text, are one too, run beside the others.
        group = harness.options.cases or "plain"
        archive = group == "archive"
        if archive and self.archive.why_not:
            self.skipTest(self.archive.why_not)
        cases = [(args, self.environment(extra), extra) for args, extra in CASES if case_group(extra) == group]
        # Every run of every case in one pool: the cases' runs differ
        # much in length (a GCONV_PATH configuration is read as text).
        references = self.run_all([(args, env, "", archive) for args, env, _ in cases])
        missing = [harness.run(args, {**env, "LANG": "xx_YY.NOPE"}) for args, env, _ in cases]
        # (Each run of the archive's case starts a namespace and a shell
        # first: its allocations and newlocale alone.)
        runs = [(index, setting) for index, (_, counts, _) in enumerate(references)
                for setting in self.settings(counts)
                if not archive or setting.split()[0] in ("once", "from", "newlocale")]
        results = self.run_all([(cases[index][0], cases[index][1], setting, archive) for index, setting in runs])
        for index, (args, _, extra) in enumerate(cases):
            with self.subTest(args=args, env=extra):
                reference, counts, _ = references[index]
                self.assertEqual(reference.stderr, b"")
                self.assertIn(reference.returncode, (0, 1))
                self.assertGreater(counts["allocations"], 0, "the injector saw no allocation")
                normal = (reference.stdout, reference.returncode)
                # What a locale that does not exist gives.
                absent = (missing[index].stdout, missing[index].returncode)
                for (_, setting), (result, _, notes) in [(run, result) for run, result in zip(runs, results)
                                                         if run[0] == index]:
                    outcome = (result.stdout, result.returncode)
                    allowed = self.allowed(setting, normal, absent, notes, counts)
                    self.assertIn(outcome, allowed, "%s of %s (%s)" % (setting, counts, notes or "-"))
                    self.assertEqual(result.stderr, b"", setting)
                    if outcome != normal:
                        effective.add(" ".join(word for word in setting.split() if not word.isdigit()))
        # Each way of failing changed some run: the injector works here.
        # (An iconv_open failing once with EINVAL is asked again and opens;
        # iconv's E2BIG makes the buffer grow.)
        expected = {"once", "from", "newlocale", "alone malloc", "alone calloc", "iconv_open ENOMEM",
                    "iconv_open EMFILE", *("iconv " + error for error in ICONV_ERRORS if error != "E2BIG")}
        if archive:
            expected = {"once", "from", "newlocale"}
        elif group == "gconv":
            # No locale is loaded.
            expected -= {"newlocale"}
        self.assertEqual(expected - effective, set())

    def test_locales_loaded(self):
        # The C locale, POSIX, no name and a name whose codeset (before any
        # "@" modifier) says UTF-8 are taken for UTF-8 without a locale
        # loaded; any other name is loaded, once. Only the injector's count
        # tells: the output is the same either way.
        rows = [({"LANG": "C"}, 0), ({"LANG": "POSIX"}, 0), ({"LANG": ""}, 0), ({"LANG": None}, 0),
                ({"LANG": "C.UTF-8"}, 0), ({"LANG": "de_DE.UTF-8"}, 0), ({"LANG": "de_DE.utf8@euro"}, 0),
                ({"LANG": "de_DE.UTF-8@euro"}, 0), ({"LC_ALL": "POSIX", "LANG": "de_DE"}, 0),
                ({"LANG": "de_DE"}, 1), ({"LANG": "de_DE@euro"}, 1), ({"LANG": "de_DE.ISO-8859-1@utf8"}, 1),
                ({"LANG": harness.Latin1Locale.ASCII_NAME}, 1)]
        for extra, loads in rows:
            with self.subTest(env=extra):
                env = self.environment({"CHARSET": None, "LOCPATH": "", **extra})
                result, counts, _ = self.run_failing([b"n <a@b>"], env, "")
                self.assertEqual(result.returncode, 0)
                if loads == 0:
                    self.assertEqual(result.stdout, b"=?UTF-8?Q?n?= <a@b>")
                self.assertEqual(counts["newlocale"], loads)

    def test_address_space_limits(self):
        # Address space limited, in steps, from where the program cannot
        # even be loaded to where it runs as usual: the normal result,
        # nothing, or, where a converter's module could not be mapped
        # (which glibc reports as a character set it does not know), the
        # refusal of a name or domain it could not read; never a result.
        cases = [([b"\x1b$B0! <a@b>"], {"CHARSET": "ISO-2022-JP"}),
                 ([b"J\xf6rg <j@x.de>"], {"CHARSET": "ISO-8859-1"}),
                 ([b"n\xe9 <a@b>"], {"CHARSET": "X-NO-SUCH-CHARSET"}),
                 ([b"-c", b"J\xf6rg <joerg@b\xfccher.example>"], {"CHARSET": "ISO-8859-1"})]
        limits = range(2 << 20, 10 << 20, 192 << 10)

        def limited(run):
            args, env, limit = run
            return subprocess.run([harness.options.path] + args, env=env, capture_output=True, check=False,
                                  preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
        jobs = [(args, self.environment(extra), limit) for args, extra in cases for limit in limits]
        with concurrent.futures.ThreadPoolExecutor(max_workers=harness.processors()) as pool:
            results = list(pool.map(limited, jobs))
        normals = {tuple(args): harness.run(args, self.environment(extra)) for args, extra in cases}
        loaded = 0
        for (args, _, limit), result in zip(jobs, results):
            if result.returncode == 127 and (b"error while loading shared libraries" in result.stderr
                                             or b"cannot allocate TLS data" in result.stderr):
                continue  # the loader's own refusal, before velmora runs
            loaded += 1
            normal = normals[tuple(args)]
            with self.subTest(args=args, limit=limit):
                self.assertIn((result.stdout, result.returncode),
                              [(normal.stdout, normal.returncode), (b"", 1)] + [(message, 1) for message in UNREADABLE])
                self.assertEqual(result.stderr, b"")
        self.assertGreater(loaded, 0)

    def test_file_size_limit(self):
        # A file size limit below the result's length: with SIGXFSZ
        # ignored, status 1; at its default, the signal ends the run. The
        # file keeps the part of the result the one write got in.
        args, env = [b"J\xc3\xb6rg M\xc3\xbcller <joerg@example.com>"], self.environment(UTF8)
        normal = harness.run(args, env).stdout
        for ignored in (True, False):
            with self.subTest(sigxfsz_ignored=ignored):
                path = os.path.join(self.scratch.name, "limited")

                def limit():
                    resource.setrlimit(resource.RLIMIT_FSIZE, (10, 10))
                    if ignored:
                        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                with open(path, "wb") as out:
                    result = subprocess.run(harness.options.wrapper + [harness.options.path] + args, env=env,
                                            stdout=out, stderr=subprocess.PIPE, check=False, preexec_fn=limit)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), normal[:10])
                self.assertEqual(result.returncode, 1 if ignored else -signal.SIGXFSZ)
                self.assertEqual(result.stderr, b"")

    def test_sample_under_memcheck(self):
        sample = []
        for args, extra in CASES:
            # (The archive's case needs a mount namespace, which memcheck's
            # sample does without.)
            if extra is FROM_ARCHIVE:
                continue
            env = self.environment(extra)
            reference, counts, _ = self.run_failing(args, env, "")
            settings = [setting for setting in self.settings(counts) if setting.split()[0] in ("once", "from")]
            # Two allocations a case, every seventh from the last (the
            # program's own allocations come last), and a failed conversion.
            chosen = settings[::-7][:2] + (["iconv EILSEQ 1"] if counts["iconv"] else [])
            sample += [(args, env, setting, (reference.stdout, reference.returncode)) for setting in chosen]
        with concurrent.futures.ThreadPoolExecutor(max_workers=harness.processors()) as pool:
            runs = list(pool.map(lambda run: self.run_failing(*run[:3], wrapper=self.memcheck), sample))
        changed = 0
        for (args, _, setting, normal), (result, _, _) in zip(sample, runs):
            with self.subTest(args=args, setting=setting):
                self.assertIn(result.returncode, (0, 1), result.stderr.decode(errors="replace"))
                self.assertEqual(result.stderr, b"")
                changed += (result.stdout, result.returncode) != normal
        # The injector works under memcheck too: some failure changed a run.
        self.assertGreater(changed, 0)


def load_tests(loader, tests, pattern):
    """The every-path test (and, of the plain cases, the limits'), or with
    --memcheck the sample under valgrind."""
    if harness.options.memcheck:
        names = ["test_sample_under_memcheck"]
    elif (harness.options.cases or "plain") == "plain":
        names = ["test_every_path", "test_locales_loaded", "test_file_size_limit"]
        # A sanitizer's runtime or an emulator needs more address space
        # than any limit the sweep sets: there, it does not apply.
        if not harness.options.wrapper and "LSAN_OPTIONS" not in os.environ:
            names.append("test_address_space_limits")
    else:
        names = ["test_every_path"]
    return unittest.TestSuite([AllocationFailureTest(name) for name in names])


if __name__ == "__main__":
    harness.main(extra=[("--injector", "the allocation-failure library to preload"),
                        ("--memcheck", "valgrind memcheck's command line, for the sampled runs"),
                        ("--cases", "plain (the default), archive (a locale from the locale archive) or "
                                    "gconv (a converter configuration of GCONV_PATH)")])
