#include "driver.h"

#include <array>
#include <cstring>

#include "charset.h"
#include "convert.h"
#include "encoder.h"
#include "failure.h"
#include "splitter.h"

namespace velmora {
namespace {

using working_copy = std::array<char, working_copy_size>;
static_assert(max_name_bytes + 1 >= working_copy_size, "a name may fill the working copy");

// An address that does not fit with its terminator is refused, never cut.
bool copy_address(const char* address, working_copy& copy) {
  return memccpy(copy.data(), address, '\0', copy.size()) != nullptr;
}

// Runs every stage that can fail before the first byte of the result is
// written, so `out` gets the result whole or nothing; returns why it wrote
// nothing.
std::optional<failure> format_address(const command_line& command, std::FILE* out) {
  working_copy copy;
  if (!copy_address(command.address, copy))
    return refusal("address too long");
  outcome<address_parts> split = split_address(copy.data());
  if (split.error)
    return split.error;
  const address_parts& parts = split.value;
  const bool has_name = parts.display_name.data() != nullptr;

  charset_name charset;
  if (has_name || (command.convert && convert_domain_reads_charset))
    charset = user_charset();
  // The label goes into the header as it is: nothing in it may end the
  // encoded word or the line.
  if (has_name && !is_valid_charset_label(charset.name))
    return refusal("not valid charset");

  converted_domain domain{parts.domain, nullptr};
  if (command.convert) {
    outcome<converted_domain> converted = convert_domain(parts.domain, charset.name);
    if (converted.error)
      return converted.error;
    domain = std::move(converted.value);
  }

  if (has_name) {
    escaped_name escaped;
    if (!encode_display_name(parts.display_name, escaped))
      return refusal("address too long");
    std::fprintf(out, "=?%s?Q?%s?= <%s@%s>", charset.name, escaped.data(), parts.local_part, domain.text);
  } else {
    std::fprintf(out, "<%s@%s>", parts.local_part, domain.text);
  }
  return std::nullopt;
}

// True when everything written to `out` has reached its file. The program
// has one thread, so the error flag is read without the stream's lock
// (which glibc inlines: no library call to bind at start-up).
bool flushed_cleanly(std::FILE* out) {
  return std::fflush(out) == 0 && !ferror_unlocked(out);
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
  int status = 0;
  if (std::optional<command_line> command = scan_command_line(argc, argv)) {
    if (std::optional<failure> refused = format_address(*command, out)) {
      write_failure(*refused, out);
      status = 1;
    }
  } else {
    print_usage(out);
    status = 1;
  }
  // A result that did not reach its file (a full disk, a closed output)
  // is a failure like any other.
  return flushed_cleanly(out) ? status : 1;
}

}  // namespace velmora
