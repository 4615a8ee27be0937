// Fuzzes the splitter and the encoder on arbitrary bytes as the working
// copy, checking what must hold for every input rather than recomputing the
// answer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "encoder.h"
#include "invariants.h"
#include "splitter.h"

namespace {

using fuzz::require;

// Space and the bytes 9 to 13: tab, line feed, vertical tab, form feed and carriage return. No
// locale is consulted.
bool is_c_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// Gives -1 for anything else, lower-case digits included, so check_escaped rejects "=c3" and takes
// "=C3".
int hex_value(char digit) {
  if (digit >= '0' && digit <= '9')
    return digit - '0';
  if (digit >= 'A' && digit <= 'F')
    return digit - 'A' + 10;
  return -1;
}

// The escaped name is safe inside "=?charset?Q?...?=" and un-escapes to the
// name exactly.
void check_escaped(std::string_view name, std::string_view escaped) {
  std::string decoded;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    // Raw, only what RFC 2047 allows in a phrase: letters, digits, "!*+-/".
    require((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '=' || std::string_view("!*+-/").find(c) != std::string_view::npos);
    // "_" stands for a space alone: a name's own underscore has to arrive as "=5F", or the
    // comparison at the end fails.
    if (c == '_') {
      decoded += ' ';
      continue;
    }
    if (c != '=') {
      decoded += c;
      continue;
    }
    // Both digits must lie inside the text, so one that ends in "=4" aborts here before the reads
    // below.
    require(i + 2 < escaped.size());
    int high = hex_value(escaped[i + 1]);
    int low = hex_value(escaped[i + 2]);
    require(high >= 0 && low >= 0);
    // "=C3" gives 12 * 16 + 3 = 195, the byte 0xC3.
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  require(decoded == name);
}

// The end is inclusive because an empty piece may point at the terminator, copy + length.
bool points_into(const char* piece, const char* copy, std::size_t length) {
  return piece >= copy && piece <= copy + length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  char copy[velmora::working_copy_size];
  // The input counts up to its first NUL and is cut to leave one byte of the copy for the
  // terminator.
  std::size_t length = strnlen(reinterpret_cast<const char*>(data), std::min(size, sizeof copy - 1));
  std::memcpy(copy, data, length);
  copy[length] = '\0';

  velmora::outcome<velmora::address_parts> split = velmora::split_address(copy);
  if (!split) {
    require(fuzz::is_splitter_failure(split.error().kind));
    return 0;
  }
  const velmora::address_parts& parts = split.value();
  // Nothing but blanks followed the first ">".
  const char* right = static_cast<const char*>(std::memchr(data, '>', length));
  // Scans the fuzzer's input, which the splitter is never handed, rather than the copy.
  if (right != nullptr)
    for (const char* c = right + 1; c < reinterpret_cast<const char*>(data) + length; ++c)
      require(*c == ' ' || *c == '\t');
  // Comes before the line-break checks, which read each piece up to its NUL and so need a pointer
  // into the copy.
  require(points_into(parts.local_part, copy, length) && points_into(parts.domain, copy, length));
  require(!has_line_break(parts.local_part) && !has_line_break(parts.domain));
  // Null data means no display name; a name that is present but empty fails below.
  if (parts.display_name.data() != nullptr) {
    std::string_view name = parts.display_name;
    require(points_into(name.data(), copy, length) && name.data()[name.size()] == '\0');
    require(!name.empty() && !is_c_space(name.front()) && !is_c_space(name.back()));
    require(!has_line_break(name));
    velmora::escaped_name escaped;
    check_escaped(name, velmora::encode_display_name(name, escaped));
  }
  return 0;
}
