#pragma once

#include <cstddef>
#include <cstdio>

#include "failure.h"
#include "size_limits.h"

namespace velmora {

// What the command line asks for: the address and whether -c was given.
struct command_line {
  bool convert = false;
  const char* address = nullptr;
};

// The usage text, written for a wrong command line.
extern const char usage_text[];

// Scans the options before the one address; a wrong command line is
// refused with the usage text.
outcome<command_line> scan_command_line(int argc, const char* const* argv);

// The fixed message (or the usage text) that a failure writes; nullptr for
// the conversion's message, which carries the library's code and text, and
// for out of memory, which writes nothing.
const char* message_for(failure_kind kind);

// Writes what `why` says to `out`.
void write_failure(const failure& why, std::FILE* out);

// Runs the whole program: writes a whole result, the usage text or one
// message to `out`, closes it, and returns the exit status (0 only for a
// result that was written in full).
int run(int argc, const char* const* argv, std::FILE* out);

}  // namespace velmora
