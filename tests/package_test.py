#!/usr/bin/env python3
"""The Debian source package, built as a Debian builder would and checked
as a sponsor would: dpkg-buildpackage from a clean copy of the tree, first
in a non-English locale generated for the purpose, then a second time in
the same tree, whose source package must be the same and which must be as
clean as before after debian/rules clean; lintian; each binary package
unpacked with dpkg -x and its program run; installing one package over the
other with dpkg, both ways; and the packages' autopkgtest with the null
runner (which installs each package on this machine in turn). Packages it
installs are purged afterwards.

usage: package_test.py SCRATCH_DIR
"""

import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tarfile
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VERSION = "1.0.0"
ADDRESS = "J\u00f6rg <joerg@stra\u00dfe.de>".encode()
NAME = b"=?UTF-8?Q?J=C3=B6rg?= "
# A locale whose messages are not English, as a builder's may be.
FOREIGN_LOCALE = ("fr_CH", "UTF-8", "fr_CH.UTF-8")

# package: (the IDNA library it depends on, the domain it writes for -c)
PACKAGES = {
    "velmora": ("libidn2-0", b"xn--strae-oqa.de"),
    "velmora-idna2003": ("libidn12", b"strasse.de"),
}
IDNA_LIBRARIES = {"libidn12", "libidn2-0"}
OTHER = {"velmora": "velmora-idna2003", "velmora-idna2003": "velmora"}

scratch = None


def copy_tree(destination):
    """The tree as the source package holds it: no build trees, no git, no
    bytecode."""
    ignored = shutil.ignore_patterns(".git", "build", "obj-*")
    shutil.copytree(TOP, destination, ignore=lambda d, names: (ignored(d, names) if d == TOP else set())
                    | {name for name in names if name == "__pycache__"})


def files_below(root):
    return sorted(os.path.relpath(os.path.join(d, name), root) for d, _, names in os.walk(root) for name in names)


def tarball_digest(path):
    """Each member of a tarball with a hash of its contents."""
    with tarfile.open(path) as tar:
        return {member.name: hashlib.sha256(tar.extractfile(member).read()).hexdigest() if member.isfile()
                else member.type for member in tar.getmembers()}


def build_environment(extra):
    """The environment for dpkg-buildpackage: this one, without what a
    Debian builder does not set (the bytecode switch), with `extra`."""
    env = {name: value for name, value in os.environ.items() if name != "PYTHONDONTWRITEBYTECODE"}
    env["DEB_BUILD_OPTIONS"] = "parallel=%d" % (os.cpu_count() or 2)
    return {**env, **extra}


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


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(scratch, ignore_errors=True)
        cls.source = os.path.join(scratch, "velmora-" + VERSION)
        copy_tree(cls.source)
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
        cls.first_tarball = os.path.join(first, "velmora_%s.tar.xz" % VERSION)
        cls.second_tarball = os.path.join(scratch, "velmora_%s.tar.xz" % VERSION)

        arch = architecture()
        cls.changes = os.path.join(scratch, "velmora_%s_%s.changes" % (VERSION, arch))
        cls.debs = {package: os.path.join(scratch, "%s_%s_%s.deb" % (package, VERSION, arch)) for package in PACKAGES}
        cls.installed_before = {p for p in PACKAGES if is_installed(p)}

    @classmethod
    def tearDownClass(cls):
        left = [p for p in PACKAGES if is_installed(p) and p not in cls.installed_before]
        if left:
            subprocess.run(["dpkg", "--purge"] + left, stdout=subprocess.DEVNULL, check=False)

    def test_second_build_has_the_same_source_package(self):
        self.assertEqual(tarball_digest(self.second_tarball), tarball_digest(self.first_tarball))

    def test_clean_leaves_the_tree_as_it_was(self):
        subprocess.run(["debian/rules", "clean"], cwd=self.source, stdout=subprocess.DEVNULL, check=True)
        self.assertEqual(files_below(self.source), self.pristine)

    def test_lintian_finds_no_error_or_warning(self):
        # Every tag is shown (with --fail-on, lintian leaves the info tags
        # out); errors and warnings fail the test.
        result = subprocess.run(["lintian", "--display-info", "--pedantic", "--display-experimental", self.changes],
                                capture_output=True, text=True, check=False, env=C_LOCALE)
        print(result.stdout, end="", file=sys.stderr)
        failing = [line for line in result.stdout.splitlines() if line.startswith(("E: ", "W: "))]
        self.assertEqual((failing, result.returncode), ([], 0), result.stderr)

    def test_each_package(self):
        for package, (library, domain) in PACKAGES.items():
            with self.subTest(package=package):
                deb = self.debs[package]
                self.assertEqual(field(deb, "Package"), package)
                self.assertEqual(relations(deb, "Conflicts"), {OTHER[package]})
                self.assertEqual(relations(deb, "Replaces"), {OTHER[package]})
                self.assertEqual(relations(deb, "Provides"), set() if package == "velmora" else {"velmora"})
                depends = relations(deb, "Depends")
                self.assertIn("libc6", depends)
                self.assertEqual(depends & IDNA_LIBRARIES, {library})

                root = os.path.join(scratch, "root-" + package)
                subprocess.run(["dpkg", "-x", deb, root], check=True)
                doc = "usr/share/doc/%s/" % package
                for path in ("usr/share/man/man1/velmora.1.gz", doc + "copyright", doc + "changelog.gz",
                             doc + "README.md.gz"):
                    self.assertTrue(os.path.isfile(os.path.join(root, path)), path)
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
