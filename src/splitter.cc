#include "splitter.h"

#include <cstring>

#include "byte_set.h"

namespace velmora {
namespace {

// Whitespace as the C locale classifies it; bytes above 0x7F never are.
bool is_c_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool has_line_break(const char* text) {
  return std::strchr(text, '\n') != nullptr || std::strchr(text, '\r') != nullptr;
}

// The first "@", "<" and ">" of the whole text (nullptr where there is
// none), and whether a line break stands anywhere: before the first ">" it
// may lie in a piece, after it in what follows the address.
struct landmarks {
  char* at = nullptr;
  char* left = nullptr;
  char* right = nullptr;
  bool line_break = false;
};

// One pass of strcspn, the C library's vectorised search for any of a set
// of bytes: a long argument is read once, not once for each byte searched,
// and the run binds one C library function (strcspn), not two (strchr and
// strpbrk).
landmarks find_landmarks(char* text) {
  landmarks found;
  for (char* cursor = text;; ++cursor) {
    cursor += std::strcspn(cursor, "@<>\r\n");
    switch (*cursor) {
      case '\0':
        return found;
      case '@':
        found.at = found.at ? found.at : cursor;
        break;
      case '<':
        found.left = found.left ? found.left : cursor;
        break;
      case '>':
        found.right = found.right ? found.right : cursor;
        break;
      default:
        found.line_break = true;
        break;
    }
  }
}

// Trims the name that ends just before `end` in place: trailing whitespace
// becomes terminators, leading whitespace is skipped. No name (a view of
// nullptr) if nothing is left.
std::string_view trim_display_name(char* begin, char* end) {
  while (end > begin && is_c_space(end[-1]))
    *--end = '\0';
  while (begin < end && is_c_space(*begin))
    ++begin;
  if (begin == end)
    return {};
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

outcome<address_parts> split_address(char* working_copy) {
  // All three searches run over the whole text before anything is cut.
  const landmarks found = find_landmarks(working_copy);
  char* const at = found.at;
  char* const left = found.left;
  char* const right = found.right;
  if (at == nullptr)
    return failure_kind::no_at;

  // The address ends at the first ">".
  if (right != nullptr) {
    *right = '\0';
    if (right < at)
      return failure_kind::right_bracket_before_at;
  }

  address_parts parts;
  parts.domain = at + 1;
  *at = '\0';

  if (left == nullptr) {
    parts.local_part = working_copy;
  } else {
    if (left > at)
      return failure_kind::left_bracket_after_at;
    parts.local_part = left + 1;
    *left = '\0';
    parts.display_name = trim_display_name(working_copy, left);
  }

  // A raw line break in the bracketed address would let the argument start a
  // new header line of its own. Escaped in the name it is harmless to the
  // header but decodes to a name with a line break, which mail readers
  // mangle or refuse: no real name holds one, so it is refused there too.
  // One at the name's ends has been trimmed away.
  if (found.line_break &&
      ((parts.display_name.data() != nullptr && has_line_break(parts.display_name.data())) ||
       has_line_break(parts.local_part) || has_line_break(parts.domain)))
    return failure_kind::line_break;

  // Whatever followed the address would be dropped without a word, or,
  // as a second address or a header line of its own, read by others.
  if (right != nullptr) {
    const char* rest = right + 1;
    while (is_blank(*rest))
      ++rest;
    if (*rest != '\0')
      return found.line_break && has_line_break(rest) ? failure_kind::line_break : failure_kind::text_after_address;
  }
  return parts;
}

}  // namespace velmora
