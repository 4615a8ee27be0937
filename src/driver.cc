#include "driver.h"

#include <array>
#include <cstring>
#include <new>
#include <string>

#include "charset.h"
#include "convert.h"
#include "encoder.h"
#include "failure.h"
#include "splitter.h"

namespace velmora {
namespace {

using working_copy = std::array<char, working_copy_size>;

// An address that does not fit with its terminator is refused, never cut.
void copy_address(const char* address, working_copy& copy) {
  std::size_t length = std::strlen(address);
  if (length >= copy.size())
    throw failure("address too long");
  std::memcpy(copy.data(), address, length + 1);
}

// Runs every stage that can fail before the first byte of the result is
// written, so `out` gets the result whole or not at all.
int format_address(int argc, const char* const* argv, std::FILE* out) {
  std::optional<command_line> command = scan_command_line(argc, argv);
  if (!command) {
    print_usage(out);
    return 1;
  }

  working_copy copy;
  copy_address(command->address, copy);
  address_parts parts = split_address(copy.data());

  std::string charset;
  if (parts.display_name != nullptr || (command->convert && convert_domain_reads_charset))
    charset = user_charset();

  const char* domain = parts.domain;
  malloced_string converted;
  if (command->convert) {
    converted = convert_domain(parts.domain, charset.c_str());
    domain = converted.get();
  }

  if (parts.display_name != nullptr) {
    std::string escaped = encode_display_name(parts.display_name);
    std::fprintf(out, "=?%s?Q?%s?= <%s@%s>", charset.c_str(), escaped.c_str(), parts.local_part, domain);
  } else {
    std::fprintf(out, "<%s@%s>", parts.local_part, domain);
  }
  return 0;
}

// True when everything written to `out` has reached its file.
bool flushed_cleanly(std::FILE* out) {
  return std::fflush(out) == 0 && !std::ferror(out);
}

}  // namespace

std::optional<command_line> scan_command_line(int argc, const char* const* argv) {
  command_line command;
  int remaining = argc;
  int cursor = 0;
  while (--remaining > 0) {
    const char* argument = argv[++cursor];
    if (argument[0] != '-')
      break;
    // Letters may be grouped; a lone "-" carries none and is passed over.
    for (const char* letter = argument + 1; *letter != '\0'; ++letter) {
      if (*letter != 'c')
        return std::nullopt;
      command.convert = true;
    }
  }
  // Exactly one argument must be left, and it must not be an option.
  if (remaining != 1)
    return std::nullopt;
  command.address = argv[cursor];
  return command;
}

void print_usage(std::FILE* out) {
  std::fputs("usage: velmora [-c] <domain_name in locale's encoding>\n", out);
  std::fputs("       -c convert domain_name according the idn specification\n", out);
  std::fputs("       supported address formats:\n", out);
  std::fputs("       name <user@example.com>\n", out);
  std::fputs("       <user@example.com>\n", out);
  std::fputs("       user@example.com\n", out);
}

int run(int argc, const char* const* argv, std::FILE* out) {
  int status = 1;
  try {
    status = format_address(argc, argv, out);
  } catch (const failure& refused) {
    std::fputs(refused.what(), out);
  } catch (const std::bad_alloc&) {
    // Out of memory: nothing is written, the status alone tells.
  }
  // A result that did not reach its file (a full disk, a closed output)
  // is a failure like any other.
  return flushed_cleanly(out) ? status : 1;
}

}  // namespace velmora
