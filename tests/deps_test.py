#!/usr/bin/env python3
"""Checks the shared libraries the velmora binary asks for (NEEDED):
the C library and its loader, and Libidn exactly when IDNA support is on.

usage: deps_test.py BINARY --idna on|off
"""

import re
import subprocess
import sys

C_LIBRARY = {"libc.so.6"}
LOADER = {"ld-linux-x86-64.so.2"}  # the static unwinder's _dl_find_object
LIBIDN = {"libidn.so.12"}


def needed(binary):
    dynamic = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True, check=True).stdout
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic))


def main():
    binary, idna = sys.argv[1], sys.argv[3] == "on"
    required = C_LIBRARY | (LIBIDN if idna else set())
    found = needed(binary)
    if not (required <= found <= required | LOADER):
        print("%s needs %s; expected %s (and at most %s besides)"
              % (binary, sorted(found), sorted(required), sorted(LOADER)))
        return 1
    print("%s needs %s" % (binary, sorted(found)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
