#pragma once

#include <cstdio>
#include <optional>

namespace velmora {

// What the command line asks for: the address and whether -c was given.
struct command_line {
  bool convert = false;
  const char* address = nullptr;
};

// Scans the options before the one address; nullopt when the command line
// is wrong and the usage text is due.
std::optional<command_line> scan_command_line(int argc, const char* const* argv);

// Writes the usage text to `out`.
void print_usage(std::FILE* out);

// Runs the whole program: writes a whole result, the usage text or one
// message to `out` and returns the exit status (0 only for a result that
// was written in full).
int run(int argc, const char* const* argv, std::FILE* out);

}  // namespace velmora
