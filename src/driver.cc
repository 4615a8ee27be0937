#include "driver.h"

#include <array>
#include <cstring>

#include "address_syntax.h"
#include "charset.h"
#include "convert.h"
#include "encoder.h"
#include "messages.h"
#include "splitter.h"
#include "unicode.h"
#include "utf8_reader.h"

namespace velmora {

const char usage_text[] =
    "usage: velmora [-c] <domain_name in locale's encoding>\n"
    "       -c convert domain_name according the idn specification\n"
    "       supported address formats:\n"
    "       name <user@example.com>\n"
    "       <user@example.com>\n"
    "       user@example.com\n";

namespace {

using working_copy = std::array<char, working_copy_size>;
using result_buffer = std::array<char, max_result_bytes>;

// An address that does not fit with its terminator is refused, never cut.
bool copy_address(const char* address, working_copy& copy) {
  return memccpy(copy.data(), address, '\0', copy.size()) != nullptr;
}

// The domain the bracketed address carries: as written, or its ASCII form
// by the conversion, and the blanks that stood around it.
struct written_domain {
  blank_framed framed;
  const char* text = nullptr;
  std::size_t length = 0;
  malloced_string owned;
};

// The domain as -c and the build ask: converted when the build converts
// and it is a name; a domain as written (a domain literal always) must
// read as one domain.
outcome<written_domain> prepare_domain(const char* domain, bool convert, const charset_name& charset) {
  written_domain written;
  written.framed = frame_blanks(domain);
  const std::string_view core = written.framed.core;
  written.text = core.data();
  written.length = core.size();
  if (!convert || !converts_domain || core.starts_with('[')) {
    if (!is_valid_domain(core))
      return failure_kind::bad_domain;
    return written;
  }
  if constexpr (converts_domain) {
    // Text of a codeset that could not be loaded cannot be read but for
    // ASCII.
    if (charset.ascii_only && !is_ascii(core))
      return failure_kind::unreadable;
    // The blanks stay outside the conversion.
    working_copy terminated;
    std::memcpy(terminated.data(), core.data(), core.size());
    terminated[core.size()] = '\0';
    outcome<malloced_string> converted = convert_domain(terminated.data(), charset.name);
    if (!converted)
      return converted.error();
    written.owned = std::move(converted.value());
    written.text = written.owned.get();
    written.length = std::strlen(written.text);
  }
  return written;
}

// Runs every stage that can fail before the first byte of the result is
// written, so `out` gets the result whole or nothing.
outcome<passed> format_address(const command_line& command, std::FILE* out) {
  working_copy copy;
  if (!copy_address(command.address, copy))
    return failure_kind::too_long;
  outcome<address_parts> split = split_address(copy.data());
  if (!split)
    return split.error();
  const address_parts& parts = split.value();
  const bool has_name = parts.display_name.data() != nullptr;

  charset_name charset;
  if (has_name || (command.convert && converts_domain)) {
    outcome<charset_name> found = user_charset();
    if (!found)
      return found.error();
    charset = std::move(found.value());
  }
  if (has_name) {
    // The label goes into the header as it is: nothing in it may end the
    // encoded word or the line; and the name must be text in it.
    if (!is_valid_charset_label(charset.name) || (charset.ascii_only && !is_ascii(parts.display_name)))
      return failure_kind::bad_label;
    // The name at the same place in the argument as in the working copy.
    const std::string_view argument(command.address);
    const std::string_view name(command.address + (parts.display_name.data() - copy.data()),
                                parts.display_name.size());
    name_text_buffers room;
    outcome<std::string_view> text = read_name_text(argument, name, charset.name, room);
    if (!text)
      return text.error();
    if (outcome<passed> shape = check_name_shape(name, text.value()); !shape)
      return shape.error();
  }
  if (!is_valid_local_part(parts.local_part))
    return failure_kind::bad_local_part;
  outcome<written_domain> prepared = prepare_domain(parts.domain, command.convert, charset);
  if (!prepared)
    return prepared.error();
  const written_domain& domain = prepared.value();
  const blank_framed& framed = domain.framed;

  escaped_name escaped;
  const std::string_view text = has_name ? encode_display_name(parts.display_name, escaped) : std::string_view();
  // The pieces of the result, in order; without a name, the encoded word's
  // ("=?", the label, "?Q?", the text, "?= ") are all empty.
  const std::string_view pieces[] = {
      has_name ? "=?" : "", has_name ? charset.name : "", has_name ? "?Q?" : "", text, has_name ? "?= " : "",
      "<",                  parts.local_part,             "@",                   framed.leading,
      {domain.text, domain.length}, framed.trailing,     ">"};
  // The result is composed whole before any of it is written: one too long
  // for a header line writes nothing, and the stream gets it in one call,
  // so that it leaves in one write(2) even when the stream has no buffer.
  result_buffer result;
  std::size_t length = 0;
  for (const std::string_view piece : pieces) {
    if (piece.size() > result.size() - length)
      return failure_kind::too_long;
    if (!piece.empty())  // an empty view may hold no pointer at all
      std::memcpy(result.data() + length, piece.data(), piece.size());
    length += piece.size();
  }
  std::fwrite(result.data(), 1, length, out);
  return passed{};
}

// True when everything written to `out` has reached its file and the
// stream closed cleanly: a full disk or a closed output fails here.
bool closed_cleanly(std::FILE* out) {
  const bool flushed = std::fflush(out) == 0 && !std::ferror(out);
  return std::fclose(out) == 0 && flushed;
}

}  // namespace

const char* message_for(failure_kind kind) {
  switch (kind) {
    case failure_kind::wrong_command_line:
      return usage_text;
    case failure_kind::too_long:
      return messages::too_long;
    case failure_kind::no_at:
      return messages::no_at;
    case failure_kind::right_bracket_before_at:
      return messages::right_bracket;
    case failure_kind::left_bracket_after_at:
      return messages::left_bracket;
    case failure_kind::line_break:
      return messages::line_break;
    case failure_kind::text_after_address:
      return messages::text_after;
    case failure_kind::bad_label:
    case failure_kind::not_text:
      return messages::charset;
    case failure_kind::bad_display_name:
      return messages::display_name;
    case failure_kind::bad_local_part:
      return messages::local_part;
    case failure_kind::bad_domain:
      return messages::domain;
    case failure_kind::unreadable:
    case failure_kind::conversion_failed:
    case failure_kind::out_of_memory:
      break;
  }
  return nullptr;
}

void write_failure(const failure& why, std::FILE* out) {
  if (const char* message = message_for(why.kind)) {
    std::fputs(message, out);
    return;
  }
  if constexpr (converts_domain) {
    // A domain the character set cannot read gets the IDNA library's own
    // code for unreadable text, as if the library had read it.
    const int code = why.kind == failure_kind::unreadable ? unreadable_code : why.code;
    if (why.kind != failure_kind::out_of_memory)
      std::fprintf(out, "ToASCII() failed (%d): %s\n", code, conversion_text(code));
  }
}

outcome<command_line> scan_command_line(int argc, const char* const* argv) {
  constexpr failure_kind usage = failure_kind::wrong_command_line;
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
        return usage;
      command.convert = true;
    }
  }
  // Exactly one argument must be left, and it must not be an option.
  if (remaining != 1)
    return usage;
  command.address = argv[cursor];
  return command;
}

int run(int argc, const char* const* argv, std::FILE* out) {
  outcome<command_line> command = scan_command_line(argc, argv);
  outcome<passed> done = command ? format_address(command.value(), out) : outcome<passed>(command.error());
  if (!done)
    write_failure(done.error(), out);
  const bool written = closed_cleanly(out);
  return done && written ? 0 : 1;
}

}  // namespace velmora
