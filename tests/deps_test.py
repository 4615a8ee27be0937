#!/usr/bin/env python3
"""Checks the shared libraries the velmora binary asks for (NEEDED): the C
library and its loader, and the IDNA library of its build and no other; and
that it carries the usual hardening (PIE, RELRO, stack protector, fortified
C library calls whenever it was optimised).

usage: deps_test.py BINARY --idna libidn|libidn2|none --fortify-probe PROBE [--wrapper 'COMMAND ...']
"""

import os
import re
import subprocess
import sys

import harness

C_LIBRARY = {"libc.so.6"}
IDNA_LIBRARY = {"libidn": {"libidn.so.12"}, "libidn2": {"libidn2.so.0"}, "none": set()}


def readelf(*args):
    return subprocess.run(["readelf", "--wide"] + list(args), capture_output=True, text=True, check=True).stdout


def needed(binary):
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf("-d", binary)))


def loader(binary):
    """The dynamic loader the binary names (PT_INTERP), whatever the
    architecture calls it: libstdc++'s thread-local exception globals,
    linked in statically, need its __tls_get_addr."""
    interpreter = re.search(r"\[Requesting program interpreter: ([^\]]+)\]", readelf("-l", binary))
    return {os.path.basename(interpreter.group(1))} if interpreter else set()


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
    options, _ = harness.parse_command_line(
        [("--fortify-probe", "a program built with velmora's flags that prints whether they optimise")])
    binary = options.path
    probe = subprocess.run(options.wrapper + [options.fortify_probe], capture_output=True, text=True, check=True)
    fortify = probe.stdout.strip() == "optimised"
    required = C_LIBRARY | IDNA_LIBRARY[options.idna]
    allowed = required | loader(binary)
    found = needed(binary)
    if not (required <= found <= allowed):
        print("%s needs %s; expected %s (and at most %s besides)"
              % (binary, sorted(found), sorted(required), sorted(allowed - required)))
        return 1
    missing = missing_hardening(binary, fortify)
    if missing:
        print("%s lacks: %s" % (binary, ", ".join(missing)))
        return 1
    print("%s needs %s and is hardened (fortified calls %s)"
          % (binary, sorted(found), "checked" if fortify else "not checked: not optimised"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
