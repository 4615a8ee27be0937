#!/usr/bin/env python3
"""Builds velmora afresh with hardening flags of its own choosing in the
environment, as a distribution gives them (_FORTIFY_SOURCE=3 among them):
CMake must add none of its own on top, so the build has no warning (a
redefined macro would be one: warnings are errors here), no compile line
carries a flag twice, and the binary is hardened all the same. Then once
more without optimisation, as Debian's DEB_BUILD_OPTIONS=noopt builds it:
what the optimiser removed no longer hides a call into the C++ runtime
(std::string_view::substr's out_of_range throw, for one).

usage: flags_test.py SOURCE_DIR SCRATCH_DIR --idna libidn|libidn2|none
"""

import os
import shutil
import subprocess
import sys

import deps_test
import harness

# The flags given, and the hardening each asks for (fortification needs
# the optimiser).
FLAG_SETS = [
    ({"CXXFLAGS": "-g -O2 -fstack-protector-strong -D_FORTIFY_SOURCE=3", "LDFLAGS": "-Wl,-z,relro"},
     {"stack-protector", "fortify", "relro"}),
    ({"CXXFLAGS": "-g -O0 -fstack-protector-strong", "LDFLAGS": "-Wl,-z,relro"}, {"stack-protector", "relro"}),
]


def main():
    options, _ = harness.parse_command_line([("scratch", "where the build tree goes")])
    failed = [flags for flags, hardening in FLAG_SETS if not builds_clean(options, flags, hardening)]
    return 1 if failed else 0


def builds_clean(options, flags, hardening):
    """Whether the build with `flags` has no warning, no flag twice, the
    `hardening` they ask for and nothing of the C++ runtime."""
    source, tree = options.path, options.scratch
    shutil.rmtree(tree, ignore_errors=True)
    env = {**os.environ, **flags, "LC_ALL": "C"}
    subprocess.run(["cmake", "-S", source, "-B", tree, "-DVELMORA_IDNA=" + options.idna, "-DVELMORA_TESTS=ON",
                    "-DCMAKE_BUILD_TYPE=None", "-DCMAKE_COMPILE_WARNING_AS_ERROR=ON"],
                   env=env, stdout=subprocess.DEVNULL, check=True)
    build = subprocess.run(["cmake", "--build", tree, "--target", "velmora"], env=env,
                           capture_output=True, text=True, check=False)
    if build.returncode != 0 or "warning" in build.stdout + build.stderr:
        print(build.stdout + build.stderr)
        return False
    asked = deps_test.asked_hardening(os.path.join(tree, "CMakeCache.txt"))
    problems = ["the flags ask for %s only" % sorted(asked)] if asked != hardening else []
    problems += deps_test.check(os.path.join(tree, "velmora"), options.idna, asked,
                                os.path.join(tree, "compile_commands.json"), os.path.join(tree, "CMakeCache.txt"))
    for problem in problems:
        print("with %s: %s" % (flags, problem))
    shutil.rmtree(tree, ignore_errors=True)
    if problems:
        return False
    print("with %s: no warning, no flag twice, hardened" % flags)
    return True


if __name__ == "__main__":
    sys.exit(main())
