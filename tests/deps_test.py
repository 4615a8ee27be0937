#!/usr/bin/env python3
"""Checks what the velmora binary needs and carries: the shared libraries it
asks for (NEEDED: the C library, and the IDNA library of its build and no
other), nothing of the C++ runtime, neither imported nor built in, and the
hardening the build asked for, as its CMake cache says (its build type,
VELMORA_HARDENING and the flags given): PIE always; RELRO when CMake's
hardening is on or the linker flags ask for it; the stack protector and
fortified C library calls when CMake adds them or the compile flags ask
for them. Given the build's compile commands, it checks that no flag CMake
adds to a compile line stands there twice (the flags given from outside
are the builder's own choice).

usage: deps_test.py BINARY --idna libidn|libidn2|none --cmake-cache FILE
                    [--compile-commands FILE] [--not-pie BINARY] [--wrapper 'COMMAND ...']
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


def symbol_names(binary, *which):
    """The names of the symbols nm lists with the options `which`, without
    their versions."""
    names = tool("nm", *which, binary).split("\n")
    return {line.split()[-1].split("@")[0] for line in names if line.strip()}


def carried_symbols(binary):
    """The names of the code and data the binary defines, from its symbol
    table, or its dynamic one when it is stripped."""
    stripped = ".symtab" not in readelf("-S", binary)
    return symbol_names(binary, *(["--dynamic"] if stripped else []), "--defined-only")


# What the C++ runtime is made of, as a binary would import it.
def is_runtime_import(name):
    return name.startswith(("_ZSt", "_ZNSt", "__cxa_", "_Unwind_", "__gxx_")) and name not in C_START_UP


# The runtime's own code, as a binary would carry it linked in: the
# personality routines, the throw machinery and std::terminate. Inline
# template code that an unoptimised build emits (weak std:: helpers) is
# not the runtime.
RUNTIME_CODE = {"__gxx_personality_v0", "__gcc_personality_v0", "__cxa_throw", "__cxa_begin_catch",
                "__cxa_allocate_exception", "_ZSt9terminatev", "_Unwind_RaiseException"}


def runtime_symbols(binary):
    """The C++ runtime the binary imports or carries."""
    imported = {name for name in symbol_names(binary, "--dynamic", "--undefined-only") if is_runtime_import(name)}
    carried = carried_symbols(binary) & RUNTIME_CODE
    return sorted(imported | carried)


def is_pie(binary):
    """An executable of type DYN whose dynamic section marks it PIE
    (FLAGS_1 may hold NOW and others beside it)."""
    header = readelf("-h", binary)
    return re.search(r"Type:\s+DYN\b", header) is not None and \
        re.search(r"\(FLAGS_1\)\s+Flags:[^\n]*\bPIE\b", readelf("-d", binary)) is not None


def cache_values(cmake_cache):
    """The cache's entries, name -> value."""
    values = {}
    with open(cmake_cache) as f:
        for line in f:
            match = re.match(r"([A-Za-z_0-9]+):\w+=(.*)", line.rstrip("\n"))
            if match:
                values[match.group(1)] = match.group(2)
    return values


def last_word(words, pattern):
    """The last of `words` that matches `pattern`, or None."""
    found = [word for word in words if re.fullmatch(pattern, word)]
    return found[-1] if found else None


def asked_hardening(cmake_cache):
    """What the build asked for, from its cache alone: what CMake adds when
    VELMORA_HARDENING is on (the stack protector and RELRO where the flags
    given choose none; _FORTIFY_SOURCE=2 where they do not choose it, in
    every build type but Debug), and what the flags given hold. Fortified
    calls need the optimiser: the last -O of the compile line, the flags
    given before the build type's, must not be -O0."""
    values = cache_values(cmake_cache)
    hardening = re.fullmatch(r"ON|TRUE|1|YES", values.get("VELMORA_HARDENING", ""), re.I) is not None
    cxx_flags = values.get("CMAKE_CXX_FLAGS", "")
    build_type = values.get("CMAKE_BUILD_TYPE", "").upper()
    words = given_flags(cmake_cache)
    linker = " ".join(value for name, value in values.items() if re.fullmatch(r"CMAKE_EXE_LINKER_FLAGS(_\w+)?", name))
    asked = set()
    protector = last_word(words, r"-f(no-)?stack-protector(-\w+)?")
    if (protector and not protector.startswith("-fno-")) or (hardening and not re.search(r"-f(no-)?stack-protector",
                                                                                          cxx_flags)):
        asked.add("stack-protector")
    optimiser = last_word(words, r"-O\w*")
    fortify_given = last_word(words, r"-D_FORTIFY_SOURCE=[1-9]|-U_FORTIFY_SOURCE")
    fortify_added = hardening and "_FORTIFY_SOURCE" not in cxx_flags and build_type != "DEBUG"
    if optimiser not in (None, "-O0") and ((fortify_given or "").startswith("-D") or fortify_added):
        asked.add("fortify")
    if hardening or re.search(r"-z,?\s*relro", linker):
        asked.add("relro")
    return asked


def missing_hardening(binary, asked):
    """What the binary lacks of the hardening `asked` for (and PIE)."""
    missing = []
    if not is_pie(binary):
        missing.append("position-independent executable")
    if "relro" in asked and "GNU_RELRO" not in readelf("-l", binary):
        missing.append("RELRO")
    imported = readelf("--dyn-syms", binary)
    if "stack-protector" in asked and "__stack_chk_fail" not in imported:
        missing.append("stack protector")
    # Which calls get a checked twin depends on the compiler (g++ checks
    # fprintf, clang only memcpy here) and on the code (a build may keep no
    # call whose size the compiler cannot prove: the build without IDNA
    # support writes its messages with fputs and its result with fwrite),
    # so any checked twin will do, and a plain formatted-output call beside
    # none says the flags did not reach the code.
    checked = re.search(r"\b__\w+_chk@", imported.replace("__stack_chk_fail", ""))
    unchecked = re.search(r"\b(v?[fs]?n?printf)@", imported)
    if "fortify" in asked and not checked and unchecked:
        missing.append("_FORTIFY_SOURCE")
    return missing


def given_flags(cmake_cache):
    """The words of the compile flags given from outside: CMAKE_CXX_FLAGS
    (CXXFLAGS) and those of the build type, in the order of a compile line."""
    values = cache_values(cmake_cache)
    build_type = values.get("CMAKE_BUILD_TYPE", "").upper()
    words = shlex.split(values.get("CMAKE_CXX_FLAGS", ""))
    if build_type:
        words += shlex.split(values.get("CMAKE_CXX_FLAGS_" + build_type, ""))
    return words


def repeated_flags(compile_commands, given):
    """(file, flag) for each flag that CMake adds to a compile line of
    velmora's own sources more than once, or that the flags given already
    hold. A flag given twice from outside is the builder's own choice."""
    with open(compile_commands) as f:
        entries = json.load(f)
    repeated = []
    for entry in entries:
        if "/src/" not in entry["file"]:
            continue
        words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        added = [word for word in words[1:] if word.startswith("-") and word not in ("-o", "-c")]
        for word in given:
            if word in added:
                added.remove(word)
        repeated += [(os.path.basename(entry["file"]), flag) for flag in sorted(set(added))
                     if added.count(flag) > 1 or flag in given]
    return repeated


def check(binary, idna, asked, compile_commands=None, cmake_cache=None):
    """What is wrong with the binary, one line each."""
    problems = []
    required = C_LIBRARY | IDNA_LIBRARY[idna]
    found = needed(binary) - loader_for_stack_guard(binary)
    if found != required:
        problems.append("needs %s; expected %s" % (sorted(needed(binary)), sorted(required)))
    runtime = runtime_symbols(binary)
    if runtime:
        problems.append("carries the C++ runtime: %s" % ", ".join(runtime[:10]))
    missing = missing_hardening(binary, asked)
    if missing:
        problems.append("lacks: %s" % ", ".join(missing))
    if compile_commands:
        given = given_flags(cmake_cache) if cmake_cache else []
        problems += ["%s is compiled with %s twice" % pair for pair in repeated_flags(compile_commands, given)]
    return problems


def main():
    options, _ = harness.parse_command_line(
        [("--compile-commands", "the build tree's compile_commands.json"),
         ("--cmake-cache", "the build tree's CMakeCache.txt, for its build type, hardening and flags"),
         ("--not-pie", "the program linked on purpose as a fixed-address executable, which must be refused")])
    asked = asked_hardening(options.cmake_cache)
    problems = check(options.path, options.idna, asked, options.compile_commands, options.cmake_cache)
    # The check sees a binary that is no PIE: one built so on purpose fails.
    if options.not_pie and "position-independent executable" not in missing_hardening(options.not_pie, asked):
        problems.append("passes the PIE check although %s is linked -no-pie" % options.not_pie)
    for problem in problems:
        print("%s %s" % (options.path, problem))
    if problems:
        return 1
    print("%s needs %s only, carries nothing of the C++ runtime and has the hardening asked for: PIE, %s"
          % (options.path, sorted(needed(options.path)), ", ".join(sorted(asked)) or "nothing more"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
