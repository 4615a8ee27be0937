"""What the test scripts share: their command line,

    SCRIPT PATH --idna libidn|libidn2|none [--wrapper 'COMMAND ...'] [--reader exim|mailutils]
                [unittest options]

the environment the program runs in, the locales of their own, and the
readers a machine may lack (exim, GNU mailutils). A script's tests that use
such a reader (their names hold its name) run only with --reader NAME, and
its other tests only without it, so that a machine without the reader
skips those alone.
"""

import argparse
import atexit
import functools
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

# The parsed command line, once main() has run.
options = None

# The readers a machine may lack, whose tests run apart (--reader).
READERS = ["exim", "mailutils"]

# The converter each build has: IDNA2003, IDNA2008, or none.
CONVERTERS = ["libidn", "libidn2", "none"]

# The exit status of a script that skipped a test: CTest reports it as
# skipped (SKIP_RETURN_CODE), not as passed.
SKIPPED = 77


def parse_command_line(extra=()):
    """Returns the options (path, idna, wrapper and the `extra` ones: pairs
    of a flag and its help) and the argument vector left for unittest.main."""
    parser = argparse.ArgumentParser()
    parser.add_argument("path", help="the velmora binary, or the build tree")
    parser.add_argument("--idna", choices=CONVERTERS, required=True, help="the converter it was built with")
    parser.add_argument("--wrapper", default="",
                        help="a command to run programs under, such as valgrind or qemu-user")
    parser.add_argument("--reader", choices=READERS, help="run only the tests that read with this reader")
    for flag, help_text in extra:
        parser.add_argument(flag, help=help_text)
    options, rest = parser.parse_known_args()
    options.wrapper = shlex.split(options.wrapper)
    return options, [sys.argv[0]] + rest


def main(extra=()):
    """Parses the command line (with the `extra` flags) into `options`, then
    runs the calling script's tests. Exits 1 when one failed, SKIPPED when
    one could not run, 0 when every one passed."""
    global options
    options, argv = parse_command_line(extra)
    result = unittest.main(module="__main__", argv=argv, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        print("skipped: %s" % "; ".join(sorted({reason for _, reason in result.skipped})), file=sys.stderr)
        sys.exit(SKIPPED)
    sys.exit(0)


def reader_or_not(suite):
    """The tests of `suite` that use the reader --reader names, or without
    it those that use none."""
    chosen = unittest.TestSuite()
    for test in iterate(suite):
        uses = [reader for reader in READERS if reader in test.id().lower()]
        if uses == ([options.reader] if options.reader else []):
            chosen.addTest(test)
    return chosen


def iterate(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from iterate(test)
        else:
            yield test


def processors():
    """How many processors this run may use (taskset limits them)."""
    return len(os.sched_getaffinity(0)) or 1


def environment(extra):
    """A clean environment for the program: CHARSET=UTF-8, PATH and the
    sanitizers' settings, then `extra` (a value of None removes a name)."""
    env = {"CHARSET": "UTF-8"}
    for name in ("PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    for name, value in extra.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def run(args, env, stdout=subprocess.PIPE, **kwargs):
    """Runs the program (through the wrapper) on `args`."""
    return subprocess.run(options.wrapper + [options.path] + args, env=env, stdout=stdout,
                          stderr=subprocess.PIPE, check=False, **kwargs)


def build_directory(name):
    """A directory `name` in the build tree of the program under test, made
    if need be: what the tests make once and share (the locales). An
    installed program (the packages' tests run /usr/bin/velmora) has no
    build tree: the directory is a scratch one then, removed at exit, and
    nothing is written beside the program."""
    tree = options.path if os.path.isdir(options.path) else os.path.dirname(os.path.abspath(options.path))
    if not os.path.exists(os.path.join(tree, "CMakeCache.txt")):
        global scratch_root
        if scratch_root is None:
            scratch_root = tempfile.mkdtemp(prefix="velmora-tests-")
            atexit.register(shutil.rmtree, scratch_root, ignore_errors=True)
        tree = scratch_root
    path = os.path.join(tree, name)
    os.makedirs(path, exist_ok=True)
    return path


# The scratch directory of a run against an installed program.
scratch_root = None


def scratch_directory():
    """A temporary directory in the build tree (under scratch/), removed
    when the returned object is cleaned up or its with block ends: the
    tests write nothing outside their tree."""
    return tempfile.TemporaryDirectory(dir=build_directory("scratch"))


def made_once(path, make):
    """`path`, made by make(scratch) into a scratch directory beside it and
    renamed into place, unless a test running beside this one made it
    first; None when make could not."""
    if not os.path.exists(path):
        scratch = tempfile.mkdtemp(dir=os.path.dirname(path))
        try:
            made = make(scratch)
            if made and not os.path.exists(path):
                try:
                    os.rename(made, path)
                except OSError:
                    pass  # made beside this run, in the meantime
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    return path if os.path.exists(path) else None


class Latin1Locale:
    """de_DE.ISO-8859-1 made with localedef once, into the build tree (the
    tests never touch the system's locales), so the tests do not depend on
    the locales the machine happens to have; the same locale under two more
    names: de_DE, which names no codeset, and de_DE.utf8, whose name says
    UTF-8 although its charmap is ISO-8859-1; and de_DE on the ASCII
    charmap, de_DE.ascii. Every name a test loads is made under that very
    name, modifiers included: a name LOCPATH does not answer is looked up
    in the system's archive, whose de_DE@euro (locales-all) is
    ISO-8859-15."""

    NAME = "de_DE.ISO-8859-1"
    NAMES = [NAME, "de_DE", "de_DE.utf8", "de_DE@euro", "de_DE.ISO-8859-1@euro"]
    # A locale on the ASCII charmap, whose codeset is the C locale's.
    ASCII_NAME = "de_DE.ascii"

    def __init__(self):
        self.status = 0

        def make(scratch):
            directory = os.path.join(scratch, "latin1")
            os.makedirs(directory)
            charmaps = [(name, "ISO-8859-1") for name in self.NAMES] + [(self.ASCII_NAME, "ANSI_X3.4-1968")]
            for name, charmap in charmaps:
                made = subprocess.run(["localedef", "-i", "de_DE", "-f", charmap, os.path.join(directory, name)],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
                self.status = self.status or made.returncode
            return directory if all(os.path.isdir(os.path.join(directory, n)) for n, _ in charmaps) else None
        # The directory is named for the number of locales, so that a tree
        # made for a shorter list makes them again.
        self.directory = made_once(os.path.join(build_directory("test-locales"), "latin1-%d" % len(self.NAMES)), make)
        self.made = self.directory is not None

    def environment(self):
        """The variables that select it, or a skip when it could not be made."""
        if not self.made:
            raise unittest.SkipTest("localedef could not make %s (status %d); install Debian's locales package"
                                    % (self.NAME, self.status))
        return {"LOCPATH": self.directory, "LANG": self.NAME}

    def cleanup(self):
        """Nothing: the locale stays in the build tree for the next test."""


class Mailutils:
    """GNU mailutils' frm, which lists the senders of a mailbox with their
    names decoded: a reader that splits an encoded word at a raw ".", where
    one is written raw."""

    @staticmethod
    def require():
        """A skip where frm is missing (Debian's mailutils provides it)."""
        if shutil.which("frm") is None:
            raise unittest.SkipTest("frm is missing: Debian's mailutils provides it")
        # As for exim: frm that cannot read a mailbox of its own here skips.
        reason = Mailutils.why_not_running()
        if reason:
            raise unittest.SkipTest(reason)

    @staticmethod
    @functools.lru_cache(maxsize=None)
    def why_not_running():
        """Why frm cannot read a mailbox of its own here, or "" where it
        can: asked once a process."""
        with scratch_directory() as root:
            shown = Mailutils.senders([b"probe <a@b>"], root)
        return "" if shown and b"probe" in shown[0] else "frm cannot read a mailbox here: it showed %r" % shown

    @staticmethod
    def senders(results, root):
        """What frm shows as the sender of a message whose From: holds each
        result, in order."""
        mailbox = os.path.join(root, "mbox")
        with open(mailbox, "wb") as f:
            for i, out in enumerate(results):
                f.write(b"From velmora@test Sat Dec 26 00:00:00 2026\nFrom: %s\nSubject: %d\n\nx\n\n" % (out, i))
        shown = subprocess.run(["frm", "mbox://" + mailbox], capture_output=True, check=False,
                               env={"LANG": "C.UTF-8", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}).stdout
        return [line.rsplit(b"\t", 1)[0] for line in shown.split(b"\n") if line]


class Exim:
    """exim's own header parser and decoder, run without a daemon on a
    private configuration in `root`: exim4 -bem on a message of one header a
    result, many results a call."""

    CONFIGURATION = """\
allow_domain_literals = true
allow_utf8_domains = true
headers_charset = UTF-8
spool_directory = {root}/spool
log_file_path = {root}/log/%s
"""

    @staticmethod
    def available():
        return shutil.which("exim4") is not None or os.path.exists("/usr/sbin/exim4")

    @staticmethod
    def require():
        """A skip where exim is missing. The quick start does not install it:
        Debian's exim4-daemon-light is a mail server, and installing it
        replaces any other one the machine runs."""
        if not Exim.available():
            raise unittest.SkipTest("exim4 is missing: Debian's exim4-daemon-light provides it (it replaces "
                                    "any other mail server installed)")
        # exim may be installed and still unable to run at all (in a user
        # namespace it cannot drop its groups; on a file system that denies
        # it its own files): a probe that holds no result of velmora's
        # tells, and the test skips with exim's own words.
        reason = Exim.why_not_running()
        if reason:
            raise unittest.SkipTest(reason)

    @staticmethod
    @functools.lru_cache(maxsize=None)
    def why_not_running():
        """Why exim cannot run here, or "" where it can: asked once a
        process."""
        with scratch_directory() as root:
            probe = Exim(root).run(b"X-0: probe\n\n", ["$h_x-0:"])
        if probe.returncode == 0 and probe.stdout.split(b"\n")[0] == b"probe":
            return ""
        return "exim4 cannot run here (status %d): %s" % (probe.returncode,
                                                          probe.stderr.decode(errors="replace").strip())

    def __init__(self, root):
        self.root = root
        self.program = shutil.which("exim4") or "/usr/sbin/exim4"
        self.config = os.path.join(root, "exim.conf")
        for sub in ("spool", "log"):
            os.makedirs(os.path.join(root, sub), exist_ok=True)
        with open(self.config, "w") as f:
            f.write(self.CONFIGURATION.format(root=root))

    def run(self, message, expressions):
        """exim -bem on `message` (its bytes), expanding each expression."""
        path = os.path.join(self.root, "message")
        with open(path, "wb") as f:
            f.write(message)
        return subprocess.run([self.program, "-C", self.config, "-bem", path] + expressions,
                              capture_output=True, check=False)

    def expand(self, results, expression):
        """`expression` (with %d for the header's number) expanded by exim
        for a header X-n holding each result, in order, one line each."""
        found = []
        for start in range(0, len(results), 200):
            chunk = results[start:start + 200]
            done = self.run(b"".join(b"X-%d: %s\n" % (i, out) for i, out in enumerate(chunk)) + b"\n",
                            [expression % i for i in range(len(chunk))])
            if done.returncode != 0:
                raise AssertionError("exim failed (%d): %s" % (done.returncode, done.stderr.decode(errors="replace")))
            found += done.stdout.split(b"\n")[:len(chunk)]
        return found
