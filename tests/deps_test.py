#!/usr/bin/env python3
"""Checks the shared libraries the velmora binary asks for (NEEDED):
the C library and its loader, and Libidn exactly when IDNA support is on;
and that it carries the usual hardening (PIE, RELRO, stack protector,
fortified C library calls).

usage: deps_test.py BINARY --idna on|off [--fortify on|off]
"""

import re
import subprocess
import sys

import harness

C_LIBRARY = {"libc.so.6"}
LOADER = {"ld-linux-x86-64.so.2"}  # the static unwinder's _dl_find_object
LIBIDN = {"libidn.so.12"}


def needed(binary):
    dynamic = readelf("-d", binary)
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic))


def readelf(*args):
    return subprocess.run(["readelf", "--wide"] + list(args), capture_output=True, text=True, check=True).stdout


def missing_hardening(binary, fortify):
    missing = []
    if "Flags: PIE" not in readelf("-d", binary):
        missing.append("position-independent executable")
    if "GNU_RELRO" not in readelf("-l", binary):
        missing.append("RELRO")
    imported = readelf("--dyn-syms", binary)
    if "__stack_chk_fail" not in imported:
        missing.append("stack protector")
    # Which calls get a checked twin depends on the compiler (g++ checks
    # fprintf, clang only memcpy here), so any one of them will do.
    if fortify and not re.search(r"\b__\w+_chk@", imported.replace("__stack_chk_fail", "")):
        missing.append("_FORTIFY_SOURCE")
    return missing


def main():
    options, _ = harness.parse_command_line()
    binary, idna, fortify = options.path, options.idna, options.fortify
    required = C_LIBRARY | (LIBIDN if idna else set())
    found = needed(binary)
    if not (required <= found <= required | LOADER):
        print("%s needs %s; expected %s (and at most %s besides)"
              % (binary, sorted(found), sorted(required), sorted(LOADER)))
        return 1
    missing = missing_hardening(binary, fortify)
    if missing:
        print("%s lacks: %s" % (binary, ", ".join(missing)))
        return 1
    print("%s needs %s and is hardened" % (binary, sorted(found)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
