#include "address_syntax.h"

#include "byte_set.h"

namespace velmora {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// RFC 5322's atext; bytes above 0x7F are the user's text, kept as written
// when `eight_bit`.
bool is_atom_byte(char c, bool eight_bit) {
  return static_cast<unsigned char>(c) >= 0x80 ? eight_bit : atext.contains(c);
}

// Labels of atom bytes joined by single dots, none empty.
bool is_dot_atom(std::string_view text, bool eight_bit) {
  bool label_empty = true;
  for (char c : text) {
    if (c == '.') {
      if (label_empty)
        return false;
      label_empty = true;
    } else if (is_atom_byte(c, eight_bit)) {
      label_empty = false;
    } else {
      return false;
    }
  }
  return !label_empty;
}

bool is_printable_or_blank(unsigned char b) {
  return b == '\t' || (b >= 0x20 && b < 0x7F);
}

// A quoted string with at least one byte inside: no control byte but tab,
// no raw '"' or '\'; a '\' escapes one printable byte, blank or byte above
// 0x7F.
bool is_quoted_string(std::string_view text) {
  if (text.size() < 3 || text.front() != '"' || text.back() != '"')
    return false;
  const std::string_view inside(text.data() + 1, text.size() - 2);
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(inside[i]);
    if (b == '\\') {
      if (++i == inside.size())
        return false;
      const unsigned char escaped = static_cast<unsigned char>(inside[i]);
      if (!is_printable_or_blank(escaped) && escaped < 0x80)
        return false;
    } else if (b == '"' || (b < 0x80 && !is_printable_or_blank(b))) {
      return false;
    }
  }
  return true;
}

// "[", printable ASCII but "[", "]" and "\", "]". No blanks: parsers read
// "[a b]" as no domain at all, and fold "[ a]" into another one.
bool is_domain_literal(std::string_view text) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']')
    return false;
  for (char c : std::string_view(text.data() + 1, text.size() - 2)) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b <= ' ' || b >= 0x7F || b == '[' || b == ']' || b == '\\')
      return false;
  }
  return true;
}

}  // namespace

blank_framed frame_blanks(std::string_view piece) {
  std::size_t begin = 0;
  while (begin < piece.size() && is_blank(piece[begin]))
    ++begin;
  std::size_t end = piece.size();
  while (end > begin && is_blank(piece[end - 1]))
    --end;
  const char* p = piece.data();
  return {{p, begin}, {p + begin, end - begin}, {p + end, piece.size() - end}};
}

bool is_valid_local_part(std::string_view local_part) {
  const std::string_view core = frame_blanks(local_part).core;
  if (core.empty())
    return false;
  if (core.front() == '"')
    return is_quoted_string(core);
  for (char c : core)
    if (c != '.' && !is_atom_byte(c, true))
      return false;
  return true;
}

bool is_valid_domain(std::string_view domain) {
  const std::string_view core = frame_blanks(domain).core;
  return is_dot_atom(core, true) || is_domain_literal(core);
}

bool is_converted_domain(std::string_view ascii, std::size_t labels) {
  std::size_t dots = 0;
  for (char c : ascii)
    dots += c == '.';
  return is_dot_atom(ascii, false) && dots + 1 == labels;
}

std::size_t idna_label_count(std::string_view utf8) {
  // U+3002 is E3 80 82, U+FF0E is EF BC 8E, U+FF61 is EF BD A1.
  auto is_wide_dot = [](std::string_view three) {
    return three == "\xE3\x80\x82" || three == "\xEF\xBC\x8E" || three == "\xEF\xBD\xA1";
  };
  std::size_t labels = 1;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '.')
      ++labels;
    else if (utf8.size() - i >= 3 && is_wide_dot({utf8.data() + i, 3}))
      ++labels;
  }
  return labels;
}

}  // namespace velmora
