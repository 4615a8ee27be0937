#include "splitter.h"

#include <cstring>

#include "failure.h"

namespace velmora {
namespace {

// Whitespace as the C locale classifies it; bytes above 0x7F never are.
bool is_c_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Two passes of strchr, the C library's vectorised search that the splitter
// already calls: quicker on a long name than a loop over its bytes, and no
// other library function to bind at start-up.
bool has_line_break(const char* text) {
  return std::strchr(text, '\n') != nullptr || std::strchr(text, '\r') != nullptr;
}

// Trims the name that ends just before `end` in place: trailing whitespace
// becomes terminators, leading whitespace is skipped. nullptr if nothing is left.
const char* trim_display_name(char* begin, char* end) {
  while (end > begin && is_c_space(end[-1]))
    *--end = '\0';
  while (begin < end && is_c_space(*begin))
    ++begin;
  return begin < end ? begin : nullptr;
}

}  // namespace

address_parts split_address(char* working_copy) {
  // All three searches run over the whole text before anything is cut.
  char* at = std::strchr(working_copy, '@');
  if (at == nullptr)
    throw failure("not valid at");
  char* left = std::strchr(working_copy, '<');
  char* right = std::strchr(working_copy, '>');

  // Everything from the first ">" on is dropped.
  if (right != nullptr) {
    *right = '\0';
    if (right < at)
      throw failure("no valid domain name with RB");
  }

  address_parts parts;
  parts.domain = at + 1;
  *at = '\0';

  if (left == nullptr) {
    parts.local_part = working_copy;
  } else {
    if (left > at)
      throw failure("not valid leftbracket");
    parts.local_part = left + 1;
    *left = '\0';
    parts.display_name = trim_display_name(working_copy, left);
  }

  // A raw line break in the bracketed address would let the argument start a
  // new header line of its own. Escaped in the name it is harmless to the
  // header but decodes to a name with a line break, which mail readers
  // mangle or refuse: no real name holds one, so it is refused there too.
  if ((parts.display_name != nullptr && has_line_break(parts.display_name)) ||
      has_line_break(parts.local_part) || has_line_break(parts.domain))
    throw failure("not valid line break");
  return parts;
}

}  // namespace velmora
