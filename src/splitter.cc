#include "splitter.h"

#include <cstring>

#include "messages.h"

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
// none), and whether a line break stands before the first ">" (or anywhere,
// without one): every piece of the address lies there.
struct landmarks {
  char* at = nullptr;
  char* left = nullptr;
  char* right = nullptr;
  bool line_break = false;
};

// One pass of strcspn, the C library's vectorised search for any of a set
// of bytes: a long name is read once, not once for each byte searched.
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
        found.line_break = found.line_break || found.right == nullptr;
        break;
    }
    if (found.at && found.left && found.right)
      return found;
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
  if (found.at == nullptr)
    return refusal(messages::no_at);

  // Everything from the first ">" on is dropped.
  if (found.right != nullptr) {
    *found.right = '\0';
    if (found.right < found.at)
      return refusal(messages::right_bracket);
  }

  address_parts parts;
  parts.domain = found.at + 1;
  *found.at = '\0';

  if (found.left == nullptr) {
    parts.local_part = working_copy;
  } else {
    if (found.left > found.at)
      return refusal(messages::left_bracket);
    parts.local_part = found.left + 1;
    *found.left = '\0';
    parts.display_name = trim_display_name(working_copy, found.left);
  }

  // A raw line break in the bracketed address would let the argument start a
  // new header line of its own. Escaped in the name it is harmless to the
  // header but decodes to a name with a line break, which mail readers
  // mangle or refuse: no real name holds one, so it is refused there too.
  // Only a line break somewhere before the cut needs the pieces looked at:
  // one at the name's ends has been trimmed away.
  if (found.line_break &&
      ((parts.display_name.data() != nullptr && has_line_break(parts.display_name.data())) ||
       has_line_break(parts.local_part) || has_line_break(parts.domain)))
    return refusal(messages::line_break);
  return parts;
}

}  // namespace velmora
