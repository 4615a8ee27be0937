#!/usr/bin/env python3
"""Installs a build tree into a scratch root with cmake --install and
DESTDIR, and runs the installed program.

usage: install_test.py BUILD_TREE --idna libidn|libidn2|none [--wrapper 'COMMAND ...']
"""

import os
import subprocess
import unittest

import harness

ADDRESS = "J\u00f6rg <joerg@b\u00fccher.example>".encode()


def expected_output(idna):
    domain = "b\u00fccher.example".encode() if idna == "none" else b"xn--bcher-kva.example"
    return b"=?UTF-8?Q?J=C3=B6rg?= <joerg@" + domain + b">"


class InstallTest(unittest.TestCase):
    def test_install(self):
        with harness.scratch_directory() as root:
            subprocess.run(["cmake", "--install", harness.options.path, "--prefix", "/usr"],
                           env={**os.environ, "DESTDIR": root}, stdout=subprocess.DEVNULL, check=True)
            self.assertTrue(os.path.isfile(os.path.join(root, "usr/share/man/man1/velmora.1")))
            result = subprocess.run(harness.options.wrapper + [os.path.join(root, "usr/bin/velmora"), "-c", ADDRESS],
                                    env=harness.environment({}), capture_output=True, check=False)
            self.assertEqual((result.stdout, result.returncode), (expected_output(harness.options.idna), 0))


if __name__ == "__main__":
    harness.main()
