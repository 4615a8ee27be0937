#!/usr/bin/env python3
"""Checks what the velmora binary needs and carries: the shared libraries it
asks for (NEEDED: the C library, and the IDNA library of its build and no
other), nothing of the C++ runtime, neither linked nor built in, and the
usual hardening (PIE, RELRO, stack protector, fortified C library calls
whenever it was optimised). Given the build's compile commands, it checks
that no compile line carries a flag twice.

usage: deps_test.py BINARY --idna libidn|libidn2|none --fortify-probe PROBE
                    [--compile-commands FILE] [--wrapper 'COMMAND ...']
"""

import json
import os
import re
import shlex
import subprocess
import sys

import harness

C_LIBRARY = {"libc.so.6"}
IDNA_LIBRARY = {"libidn": {"libidn.so.12"}, "libidn2": {"libidn2.so.0"}, "none": set()}
# Every C program's start-up code (crtbeginS.o) refers weakly to the C
# library's __cxa_finalize; it is no part of the C++ runtime.
C_START_UP = {"__cxa_finalize"}


def tool(*command):
    """A binutils command's output, read in the C locale: translated
    output would not match."""
    return subprocess.run(list(command), capture_output=True, text=True, check=True,
                          env={**os.environ, "LC_ALL": "C"}).stdout


def readelf(*args):
    return tool("readelf", "--wide", *args)


def needed(binary):
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf("-d", binary)))


def loader_for_stack_guard(binary):
    """The dynamic loader the binary names (PT_INTERP), when the binary
    takes the stack protector's guard from it, as on arm64, where glibc's
    loader defines __stack_chk_guard; else nothing."""
    if not re.search(r"\b__stack_chk_guard@", readelf("--dyn-syms", binary)):
        return set()
    interpreter = re.search(r"\[Requesting program interpreter: ([^\]]+)\]", readelf("-l", binary))
    return {os.path.basename(interpreter.group(1))} if interpreter else set()


def symbols(binary):
    """The names of the binary's dynamic symbols and, unless it is
    stripped, of its own symbol table, without their versions."""
    names = tool("nm", "--dynamic", binary).split("\n")
    if ".symtab" in readelf("-S", binary):
        names += tool("nm", binary).split("\n")
    return {line.split()[-1].split("@")[0] for line in names if line.strip()}


def runtime_symbols(binary):
    """Symbols of the C++ runtime: its exception personality, its ABI
    functions (__cxa_*) and the standard library's (_ZSt*)."""
    return sorted(name for name in symbols(binary) - C_START_UP
                  if name == "__gxx_personality_v0" or name.startswith(("__cxa_", "_ZSt")))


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


def repeated_flags(compile_commands):
    """(file, flag) for each flag that a compile line of velmora's own
    sources gives more than once."""
    with open(compile_commands) as f:
        entries = json.load(f)
    repeated = []
    for entry in entries:
        if "/src/" not in entry["file"]:
            continue
        words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        flags = [word for word in words[1:] if word.startswith("-") and word not in ("-o", "-c")]
        repeated += [(os.path.basename(entry["file"]), flag) for flag in sorted(set(flags)) if flags.count(flag) > 1]
    return repeated


def check(binary, idna, fortify, compile_commands=None):
    """What is wrong with the binary, one line each."""
    problems = []
    required = C_LIBRARY | IDNA_LIBRARY[idna]
    found = needed(binary) - loader_for_stack_guard(binary)
    if found != required:
        problems.append("needs %s; expected %s" % (sorted(needed(binary)), sorted(required)))
    runtime = runtime_symbols(binary)
    if runtime:
        problems.append("carries the C++ runtime: %s" % ", ".join(runtime[:10]))
    missing = missing_hardening(binary, fortify)
    if missing:
        problems.append("lacks: %s" % ", ".join(missing))
    if compile_commands:
        problems += ["%s is compiled with %s twice" % pair for pair in repeated_flags(compile_commands)]
    return problems


def main():
    options, _ = harness.parse_command_line(
        [("--fortify-probe", "a program built with velmora's flags that prints whether they optimise"),
         ("--compile-commands", "the build tree's compile_commands.json")])
    probe = subprocess.run(options.wrapper + [options.fortify_probe], capture_output=True, text=True, check=True)
    fortify = probe.stdout.strip() == "optimised"
    problems = check(options.path, options.idna, fortify, options.compile_commands)
    for problem in problems:
        print("%s %s" % (options.path, problem))
    if problems:
        return 1
    print("%s needs %s only, carries nothing of the C++ runtime and is hardened (fortified calls %s)"
          % (options.path, sorted(needed(options.path)), "checked" if fortify else "not checked: not optimised"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
