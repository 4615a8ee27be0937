#!/usr/bin/env python3
"""The Debian source package, built as a Debian builder would and checked
as a sponsor would, from the committed tree: the upstream tarball made by
the README's one command from the last commit outside debian/ (twice, byte
for byte the same, and the same again after a commit that touches debian/
alone), the source tree unpacked from it with debian/ of HEAD beside it,
and the README's quick start built in it first; dpkg-buildpackage, first
in a non-English locale generated for the purpose, then a second time in
the same tree, whose source package must be the same and which must be as
clean as before after debian/rules clean; the binary packages built again
under each of Debian's standard build options (hardening=-all in a locale
that is not installed), in parallel, tests included; lintian;
each binary package unpacked with dpkg -x, its program run and its manual
page read; installing one package over the other with dpkg, both ways,
with `man velmora` reading the installed build's page through man-db's
cache; and the packages' autopkgtest with the null runner (which installs
each package on this machine in turn). Packages it installs are purged
afterwards.

usage: package_test.py SCRATCH_DIR
"""

import concurrent.futures
import glob
import gzip
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tarfile
import unittest

import harness

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
UPSTREAM_VERSION = "1.0.0"
VERSION = UPSTREAM_VERSION + "-1"
ORIG = "velmora_%s.orig.tar.gz" % UPSTREAM_VERSION
ADDRESS = "J\u00f6rg <joerg@stra\u00dfe.de>".encode()
NAME = b"=?UTF-8?Q?J=C3=B6rg?= "
# A locale whose messages are not English, as a builder's may be.
FOREIGN_LOCALE = ("fr_CH", "UTF-8", "fr_CH.UTF-8")

# package: (the IDNA library it depends on, the domain it writes for -c,
# what its manual page says it is)
PACKAGES = {
    "velmora": ("libidn2-0", b"xn--strae-oqa.de", "This is the IDNA2008 build"),
    "velmora-idna2003": ("libidn12", b"strasse.de", "This is the IDNA2003 build"),
}

# Debian's standard build options, each a build of its own with its tests.
OPTION_SETS = [
    {"DEB_BUILD_OPTIONS": "noopt"},
    {"DEB_BUILD_OPTIONS": "nostrip"},
    {"DEB_BUILD_OPTIONS": "nocheck"},
    {"DEB_BUILD_MAINT_OPTIONS": "hardening=+all"},
    {"DEB_BUILD_MAINT_OPTIONS": "hardening=+all,-pie"},
    {"DEB_CXXFLAGS_APPEND": "-O2"},
    {"DEB_CPPFLAGS_STRIP": "-D_FORTIFY_SOURCE=2", "DEB_CPPFLAGS_APPEND": "-D_FORTIFY_SOURCE=3"},
    {"DEB_CXXFLAGS_APPEND": "-fstack-clash-protection -fcf-protection"},
    # No hardening at all, in a builder's locale that this machine does
    # not have.
    {"DEB_BUILD_MAINT_OPTIONS": "hardening=-all", "LC_ALL": "de_AT.UTF-8", "LANGUAGE": "de"},
]
IDNA_LIBRARIES = {"libidn12", "libidn2-0"}
OTHER = {"velmora": "velmora-idna2003", "velmora-idna2003": "velmora"}

scratch = None


def make_orig_tarball(directory, repository=TOP):
    """The upstream tarball, by the README's command, in `directory`: made
    from the last commit that touched anything outside debian/."""
    upstream = subprocess.run(["git", "log", "-1", "--format=%H", "--", ".", ":!debian"], cwd=repository,
                              capture_output=True, text=True, check=True).stdout.strip()
    subprocess.run(["git", "archive", "--format=tar.gz", "--prefix=velmora-%s/" % UPSTREAM_VERSION,
                    "-o", os.path.join(directory, ORIG), upstream, "--", ".", ":!debian"], cwd=repository, check=True)
    return os.path.join(directory, ORIG)


def quick_start_build(source):
    """The README's quick start, run in `source`: a build tree under build/."""
    subprocess.run(["cmake", "-S", ".", "-B", "build"], cwd=source, stdout=subprocess.DEVNULL, check=True)
    subprocess.run(["cmake", "--build", "build", "-j", str(harness.processors())], cwd=source,
                   stdout=subprocess.DEVNULL, check=True)


def unpack_source(orig, destination):
    """The source tree: the upstream tarball unpacked, debian/ of HEAD beside it."""
    with tarfile.open(orig) as tar:
        tar.extractall(os.path.dirname(destination))
    debian = subprocess.run(["git", "archive", "--format=tar", "HEAD", "debian"], cwd=TOP, capture_output=True,
                            check=True).stdout
    subprocess.run(["tar", "-x", "-C", destination], input=debian, check=True)


def files_below(root):
    return sorted(os.path.relpath(os.path.join(d, name), root) for d, _, names in os.walk(root) for name in names)


def tarball_digest(path):
    """Each member of a tarball with a hash of its contents."""
    with tarfile.open(path) as tar:
        return {member.name: hashlib.sha256(tar.extractfile(member).read()).hexdigest() if member.isfile()
                else member.type for member in tar.getmembers()}


def build_environment(extra, jobs=harness.processors()):
    """The environment for dpkg-buildpackage: this one, without what a
    Debian builder does not set (the bytecode switch), with `extra` (its
    DEB_BUILD_OPTIONS beside parallel=`jobs`)."""
    env = {name: value for name, value in os.environ.items() if name != "PYTHONDONTWRITEBYTECODE"}
    options = " ".join(filter(None, [extra.get("DEB_BUILD_OPTIONS", ""), "parallel=%d" % jobs]))
    return {**env, **extra, "DEB_BUILD_OPTIONS": options}


# Tool output that the tests read is read in the C locale.
C_LOCALE = {**os.environ, "LC_ALL": "C"}


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True, check=True,
                          env=C_LOCALE).stdout.strip()


def relations(deb, name):
    return {part.split()[0] for part in field(deb, name).split(",") if part.strip()}


def converted_by(program):
    """What `program -c ADDRESS` writes, and its exit status."""
    result = subprocess.run([program, "-c", ADDRESS], env={"CHARSET": "UTF-8"}, capture_output=True, check=False)
    return result.stdout, result.returncode


def tag_of(line):
    """The tag of a lintian line: "W: PACKAGE[ source]: TAG details"."""
    match = re.match(r"[A-Z]: \S+(?: source)?: (\S+)", line)
    return match.group(1) if match else ""


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(scratch, ignore_errors=True)
        os.makedirs(os.path.join(scratch, "again"))
        cls.orig = make_orig_tarball(scratch)
        cls.orig_again = make_orig_tarball(os.path.join(scratch, "again"))
        cls.source = os.path.join(scratch, "velmora-" + UPSTREAM_VERSION)
        unpack_source(cls.orig, cls.source)
        # A tree in which the quick start has been run builds all the same.
        quick_start_build(cls.source)
        cls.pristine = files_below(cls.source)

        language, codeset, name = FOREIGN_LOCALE
        locales = os.path.join(scratch, "locales")
        os.makedirs(locales)
        subprocess.run(["localedef", "-i", language, "-f", codeset, os.path.join(locales, name)], check=True)
        foreign = {"LOCPATH": locales, "LC_ALL": name, "LANGUAGE": "fr"}
        subprocess.run(["dpkg-buildpackage", "-us", "-uc"], cwd=cls.source, env=build_environment(foreign), check=True)
        first = os.path.join(scratch, "first")
        os.mkdir(first)
        for path in glob.glob(os.path.join(scratch, "velmora_%s*" % VERSION)):
            shutil.copy(path, first)
        subprocess.run(["dpkg-buildpackage", "-us", "-uc"], cwd=cls.source, env=build_environment({}), check=True)
        cls.debian_tarball = "velmora_%s.debian.tar.xz" % VERSION
        cls.first_dir = first

        arch = architecture()
        cls.dsc = os.path.join(scratch, "velmora_%s.dsc" % VERSION)
        cls.changes = os.path.join(scratch, "velmora_%s_%s.changes" % (VERSION, arch))
        cls.debs = {package: os.path.join(scratch, "%s_%s_%s.deb" % (package, VERSION, arch)) for package in PACKAGES}
        cls.installed_before = {p for p in PACKAGES if is_installed(p)}

    @classmethod
    def tearDownClass(cls):
        left = [p for p in PACKAGES if is_installed(p) and p not in cls.installed_before]
        if left:
            subprocess.run(["dpkg", "--purge"] + left, stdout=subprocess.DEVNULL, check=False)

    def test_upstream_tarball_is_the_same_each_time(self):
        with open(self.orig, "rb") as one, open(self.orig_again, "rb") as two:
            self.assertEqual(one.read(), two.read())
        with tarfile.open(self.orig) as tar:
            self.assertFalse([name for name in tar.getnames() if name.split("/")[1:2] == ["debian"]])

    def test_a_debian_only_commit_leaves_the_upstream_tarball(self):
        clone = os.path.join(scratch, "clone")
        subprocess.run(["git", "clone", "-q", TOP, clone], check=True)
        with open(os.path.join(clone, "debian", "README.Debian"), "a") as f:
            f.write("\n")
        identity = ["-c", "user.name=velmora test", "-c", "user.email=test@example.org"]
        subprocess.run(["git"] + identity + ["commit", "-q", "-am", "debian/ only"], cwd=clone, check=True)
        os.makedirs(os.path.join(clone, "out"))
        with open(self.orig, "rb") as one, open(make_orig_tarball(os.path.join(clone, "out"), clone), "rb") as two:
            self.assertEqual(one.read(), two.read())

    def test_source_is_quilt_with_the_upstream_tarball(self):
        with open(self.dsc) as dsc:
            text = dsc.read()
        self.assertIn("Format: 3.0 (quilt)", text)
        self.assertIn(ORIG, text)
        self.assertIn(self.debian_tarball, text)

    def test_second_build_has_the_same_source_package(self):
        self.assertEqual(tarball_digest(os.path.join(scratch, self.debian_tarball)),
                         tarball_digest(os.path.join(self.first_dir, self.debian_tarball)))

    def test_every_standard_build_option_builds_and_passes_its_tests(self):
        # The source package unpacked once per option set, and built with
        # its tests, as many at a time as there are processors.
        def build(index):
            extra = OPTION_SETS[index]
            where = os.path.join(scratch, "options-%d" % index)
            os.makedirs(where)
            subprocess.run(["dpkg-source", "-x", self.dsc, "source"], cwd=where, stdout=subprocess.DEVNULL, check=True)
            result = subprocess.run(["dpkg-buildpackage", "-us", "-uc", "-b"], cwd=os.path.join(where, "source"),
                                    env=build_environment(extra, jobs=1), capture_output=True, text=True, check=False)
            return extra, result

        with concurrent.futures.ThreadPoolExecutor(max_workers=harness.processors()) as pool:
            results = list(pool.map(build, range(len(OPTION_SETS))))
        for extra, result in results:
            with self.subTest(options=extra):
                self.assertEqual(result.returncode, 0, (result.stdout + result.stderr)[-6000:])

    def test_clean_leaves_the_tree_as_it_was(self):
        subprocess.run(["debian/rules", "clean"], cwd=self.source, stdout=subprocess.DEVNULL, check=True)
        self.assertEqual(files_below(self.source), self.pristine)

    def test_lintian_finds_no_error_or_warning(self):
        # Every tag is shown (with --fail-on, lintian leaves the info tags
        # out); errors and warnings fail the test, but the one that only a
        # real maintainer can settle: the first upload closes the ITP bug
        # that person files (CONTRIBUTING.md, Packaging).
        result = subprocess.run(["lintian", "--display-info", "--pedantic", "--display-experimental", self.changes],
                                capture_output=True, text=True, check=False, env=C_LOCALE)
        print(result.stdout, end="", file=sys.stderr)
        # A lintian older than the package's Standards-Version (bookworm's,
        # which knows policy 4.6.2) says so, and asks for the Priority field
        # that policy 4.7.3 made redundant: those two only, and only from it.
        tags = [(line, tag_of(line)) for line in result.stdout.splitlines() if line.startswith(("E: ", "W: "))]
        older_lintian = any(tag == "newer-standards-version" for _, tag in tags)
        failing = [line for line, tag in tags if not (
            tag == "initial-upload-closes-no-bugs"
            or (older_lintian and tag == "newer-standards-version")
            or (older_lintian and tag == "recommended-field" and "Priority" in line.split()))]
        self.assertEqual((failing, result.returncode), ([], 0), result.stderr)

    def test_each_package(self):
        for package, (library, domain, build) in PACKAGES.items():
            with self.subTest(package=package):
                deb = self.debs[package]
                self.assertEqual(field(deb, "Package"), package)
                self.assertEqual(relations(deb, "Conflicts"), {OTHER[package]})
                self.assertEqual(relations(deb, "Replaces"), {OTHER[package]})
                # Neither stands in for the other: a dependent on velmora
                # never gets IDNA2003.
                self.assertEqual(relations(deb, "Provides"), set())
                depends = relations(deb, "Depends")
                self.assertIn("libc6", depends)
                self.assertEqual(depends & IDNA_LIBRARIES, {library})

                root = os.path.join(scratch, "root-" + package)
                subprocess.run(["dpkg", "-x", deb, root], check=True)
                doc = "usr/share/doc/%s/" % package
                for path in ("usr/share/man/man1/velmora.1.gz", doc + "copyright", doc + "changelog.Debian.gz",
                             doc + "README.Debian"):
                    self.assertTrue(os.path.isfile(os.path.join(root, path)), path)
                with gzip.open(os.path.join(root, "usr/share/man/man1/velmora.1.gz"), "rt") as page:
                    self.assertIn(build, page.read())
                program = os.path.join(root, "usr/bin/velmora")
                sections = subprocess.run(["readelf", "-S", "--wide", program], capture_output=True, text=True,
                                          check=True, env=C_LOCALE).stdout
                self.assertNotIn(".symtab", sections, "not stripped")
                self.assertEqual(converted_by(program), (NAME + b"<joerg@" + domain + b">", 0))

    def test_installing_one_package_replaces_the_other(self):
        for package in ["velmora", "velmora-idna2003", "velmora"]:
            with self.subTest(installed=package):
                subprocess.run(["dpkg", "-i", self.debs[package]], stdout=subprocess.DEVNULL, check=True)
                self.assertTrue(is_installed(package))
                self.assertFalse(is_installed(OTHER[package]))
                domain = PACKAGES[package][1]
                self.assertEqual(converted_by("/usr/bin/velmora"), (NAME + b"<joerg@" + domain + b">", 0))
                # As a user reads it, on a terminal, through man-db's cache
                # of formatted pages.
                page = subprocess.run(["script", "-qec", "man velmora", "/dev/null"], capture_output=True, text=True,
                                      check=True, env={**C_LOCALE, "LC_ALL": "C.UTF-8", "MANPAGER": "cat",
                                                       "COLUMNS": "80", "TERM": "dumb"}).stdout
                self.assertIn(PACKAGES[package][2], " ".join(page.split()))

    def test_autopkgtest(self):
        subprocess.run(["autopkgtest", "--no-built-binaries"] + list(self.debs.values())
                       + [self.source + "/", "--", "null"], check=True)


def architecture():
    return subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True, env=C_LOCALE).stdout.strip()


def is_installed(package):
    result = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", package], capture_output=True, text=True,
                            check=False, env=C_LOCALE)
    return result.stdout == "install ok installed"


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    scratch = os.path.abspath(sys.argv.pop(1))
    unittest.main()
