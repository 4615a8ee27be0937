#!/usr/bin/env python3
"""What the Debian packaging promises, checked without building or
installing a package: each binary package is built on its own IDNA library
(velmora on libidn2, velmora-idna2003 on GNU Libidn), as debian/rules runs
it (make -n), and the two conflict with and replace each other, neither
providing the other (debian/control). A source tree without debian/ (the
upstream tarball) has nothing to check: the test reports a skip.

usage: debian_test.py SOURCE_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

SKIPPED = 77

# package -> the IDNA library its build converts with, and the package it
# conflicts with and replaces.
PACKAGES = {
    "velmora": ("libidn2", "velmora-idna2003"),
    "velmora-idna2003": ("libidn", "velmora"),
}


def control_stanzas(path):
    """The binary packages' stanzas of debian/control: name -> fields."""
    with open(path, encoding="utf-8") as f:
        stanzas = f.read().strip().split("\n\n")
    found = {}
    for stanza in stanzas:
        fields = {}
        for match in re.finditer(r"^([\w-]+):[ \t]*(.*(?:\n[ \t].*)*)", stanza, re.M):
            fields[match.group(1)] = " ".join(match.group(2).split())
        if "Package" in fields:
            found[fields["Package"]] = fields
    return found


def relations(value):
    """The package names of a relation field, versions and architectures aside."""
    return {re.split(r"[\s(:\[]", item.strip())[0] for item in value.split(",") if item.strip()}


class DebianTest(unittest.TestCase):
    def test_control_relations(self):
        stanzas = control_stanzas(os.path.join(DEBIAN, "control"))
        self.assertEqual(set(stanzas), set(PACKAGES))
        for package, (_, other) in PACKAGES.items():
            with self.subTest(package=package):
                fields = stanzas[package]
                self.assertEqual(relations(fields.get("Conflicts", "")), {other})
                self.assertEqual(relations(fields.get("Replaces", "")), {other})
                self.assertNotIn(other, relations(fields.get("Provides", "")))

    def test_each_package_built_on_its_library(self):
        if shutil.which("make") is None or not os.path.exists("/usr/share/dpkg/pkg-info.mk"):
            self.skipTest("make and dpkg-dev are needed to read debian/rules")
        plan = subprocess.run(["make", "-s", "-n", "-f", "debian/rules", "override_dh_auto_configure",
                               "override_dh_auto_install"], cwd=SOURCE_DIR, capture_output=True, text=True,
                              check=True, env={**os.environ, "LC_ALL": "C"}).stdout
        configured = dict(re.findall(r"dh_auto_configure -B(\S+) -- -DVELMORA_IDNA=(\S+)", plan))
        installed = dict(re.findall(r"dh_auto_install -B(\S+) --destdir=debian/(\S+)", plan))
        self.assertEqual(sorted(installed.values()), sorted(PACKAGES))
        for tree, package in installed.items():
            with self.subTest(package=package):
                self.assertEqual(configured.get(tree), PACKAGES[package][0])


if __name__ == "__main__":
    SOURCE_DIR = sys.argv.pop(1)
    DEBIAN = os.path.join(SOURCE_DIR, "debian")
    if not os.path.isdir(DEBIAN):
        print("no debian/ in %s: nothing to check" % SOURCE_DIR)
        sys.exit(SKIPPED)
    unittest.main()
