#!/usr/bin/env python3
"""The Debian source package: builds its binary packages with
dpkg-buildpackage from a clean copy of the tree, checks them with lintian,
unpacks each with dpkg -x and runs the unpacked program, and runs the
packages' autopkgtest with the null runner (which installs each package on
this machine in turn, and purges them afterwards).

usage: package_test.py SCRATCH_DIR
"""

import glob
import os
import shutil
import subprocess
import sys
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VERSION = "1.0.0"
ADDRESS = "J\u00f6rg <joerg@stra\u00dfe.de>".encode()
NAME = b"=?UTF-8?Q?J=C3=B6rg?= "

# package: (the IDNA library it depends on, the domain it writes for -c)
PACKAGES = {
    "velmora": ("libidn12", b"strasse.de"),
    "velmora-idn2": ("libidn2-0", b"xn--strae-oqa.de"),
    "velmora-noidn": (None, "stra\u00dfe.de".encode()),
}
IDNA_LIBRARIES = {"libidn12", "libidn2-0"}

scratch = None


def copy_tree(destination):
    """The tree as the source package holds it: no build trees, no git."""
    ignored = shutil.ignore_patterns(".git", "build", "obj-*")
    shutil.copytree(TOP, destination, ignore=lambda d, names: ignored(d, names) if d == TOP else set())


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True, check=True).stdout.strip()


def relations(deb, name):
    return {part.split()[0] for part in field(deb, name).split(",") if part.strip()}


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(scratch, ignore_errors=True)
        cls.source = os.path.join(scratch, "velmora-" + VERSION)
        copy_tree(cls.source)
        env = {**os.environ, "DEB_BUILD_OPTIONS": "parallel=%d" % (os.cpu_count() or 2)}
        subprocess.run(["dpkg-buildpackage", "-us", "-uc", "-b"], cwd=cls.source, env=env, check=True)
        arch = architecture()
        cls.changes = os.path.join(scratch, "velmora_%s_%s.changes" % (VERSION, arch))
        cls.debs = {package: os.path.join(scratch, "%s_%s_%s.deb" % (package, VERSION, arch)) for package in PACKAGES}

    def test_lintian_finds_no_error_or_warning(self):
        # Every tag is shown (with --fail-on, lintian leaves the info tags
        # out); errors and warnings fail the test.
        result = subprocess.run(["lintian", "--display-info", "--pedantic", "--display-experimental", self.changes],
                                capture_output=True, text=True, check=False)
        print(result.stdout, end="", file=sys.stderr)
        failing = [line for line in result.stdout.splitlines() if line.startswith(("E: ", "W: "))]
        self.assertEqual((failing, result.returncode), ([], 0), result.stderr)

    def test_each_package(self):
        for package, (library, domain) in PACKAGES.items():
            with self.subTest(package=package):
                deb = self.debs[package]
                others = set(PACKAGES) - {package}
                self.assertEqual(field(deb, "Package"), package)
                self.assertEqual(relations(deb, "Conflicts"), others)
                self.assertEqual(relations(deb, "Replaces"), others)
                depends = relations(deb, "Depends")
                self.assertIn("libc6", depends)
                self.assertEqual(depends & IDNA_LIBRARIES, {library} if library else set())

                root = os.path.join(scratch, "root-" + package)
                subprocess.run(["dpkg", "-x", deb, root], check=True)
                for path in ("usr/share/man/man1/velmora.1.gz", "usr/share/doc/%s/copyright" % package,
                             "usr/share/doc/%s/changelog.gz" % package):
                    self.assertTrue(os.path.isfile(os.path.join(root, path)), path)
                program = os.path.join(root, "usr/bin/velmora")
                sections = subprocess.run(["readelf", "-S", "--wide", program], capture_output=True, text=True,
                                          check=True).stdout
                self.assertNotIn(".symtab", sections, "not stripped")
                result = subprocess.run([program, "-c", ADDRESS], env={"CHARSET": "UTF-8"}, capture_output=True,
                                        check=False)
                self.assertEqual((result.stdout, result.returncode), (NAME + b"<joerg@" + domain + b">", 0))

    def test_autopkgtest(self):
        installed_before = {p for p in PACKAGES if is_installed(p)}
        try:
            subprocess.run(["autopkgtest", "--no-built-binaries"] + list(self.debs.values())
                           + [self.source + "/", "--", "null"], check=True)
        finally:
            left = [p for p in PACKAGES if is_installed(p) and p not in installed_before]
            if left:
                subprocess.run(["dpkg", "--purge"] + left, stdout=subprocess.DEVNULL, check=False)


def architecture():
    return subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()


def is_installed(package):
    result = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", package], capture_output=True, text=True,
                            check=False)
    return result.stdout == "install ok installed"


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    scratch = os.path.abspath(sys.argv.pop(1))
    unittest.main()
