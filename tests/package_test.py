#!/usr/bin/env python3
"""Installs a build tree into a scratch root, makes its Debian package,
unpacks that with dpkg -x and runs the unpacked program.

usage: package_test.py BUILD_TREE --idna on|off
"""

import os
import subprocess
import tempfile
import unittest

import harness

ADDRESS = "J\u00f6rg <joerg@b\u00fccher.example>".encode()


def expected_output():
    domain = b"xn--bcher-kva.example" if harness.options.idna else "b\u00fccher.example".encode()
    return b"=?UTF-8?Q?J=C3=B6rg?= <joerg@" + domain + b">"


def run_velmora(root):
    return subprocess.run([os.path.join(root, "usr/bin/velmora"), "-c", ADDRESS],
                          env={"CHARSET": "UTF-8"}, capture_output=True, check=False)


class PackageTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)

    def test_install(self):
        root = os.path.join(self.scratch.name, "root")
        subprocess.run(["cmake", "--install", harness.options.path, "--prefix", "/usr"],
                       env={**os.environ, "DESTDIR": root}, stdout=subprocess.DEVNULL, check=True)
        self.assertTrue(os.path.isfile(os.path.join(root, "usr/share/man/man1/velmora.1")))
        result = run_velmora(root)
        self.assertEqual((result.stdout, result.returncode), (expected_output(), 0))

    def test_debian_package(self):
        out = os.path.join(self.scratch.name, "out")
        config = os.path.join(harness.options.path, "CPackConfig.cmake")
        subprocess.run(["cpack", "-G", "DEB", "--config", config, "-B", out], stdout=subprocess.DEVNULL, check=True)
        [package] = [os.path.join(out, f) for f in os.listdir(out) if f.endswith(".deb")]

        def field(name):
            return subprocess.run(["dpkg-deb", "-f", package, name], capture_output=True, text=True,
                                  check=True).stdout.strip()

        name, other = ("velmora", "velmora-noidn") if harness.options.idna else ("velmora-noidn", "velmora")
        self.assertEqual(field("Package"), name)
        self.assertEqual(field("Conflicts"), other)
        self.assertEqual(field("Replaces"), other)
        self.assertIn("libc6", field("Depends"))
        self.assertEqual("libidn12" in field("Depends"), harness.options.idna)

        root = os.path.join(self.scratch.name, "root")
        subprocess.run(["dpkg", "-x", package, root], check=True)
        self.assertTrue(os.path.isfile(os.path.join(root, "usr/share/man/man1/velmora.1")))
        result = run_velmora(root)
        self.assertEqual((result.stdout, result.returncode), (expected_output(), 0))


if __name__ == "__main__":
    harness.main()
