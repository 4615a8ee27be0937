#include "address_syntax.h"

#include "byte_set.h"
#include "unicode.h"

namespace velmora {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

bool is_eight_bit(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

// Bytes above 0x7F: strict UTF-8 of code points that read as text.
bool is_address_text(std::string_view text, bool in_domain) {
  while (!text.empty()) {
    if (!is_eight_bit(text[0])) {
      text.remove_prefix(1);
      continue;
    }
    const decoded next = decode_utf8(text);
    if (next.length == 0 || !is_address_code_point(next.code_point, in_domain))
      return false;
    text.remove_prefix(next.length);
  }
  return true;
}

bool is_printable_or_blank(unsigned char b) {
  return b == '\t' || (b >= 0x20 && b < 0x7F);
}

// (Loops of its own here and below: the common run binds no C library
// search function for them.)
bool has_encoded_word_start(std::string_view text) {
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i - 1] == '=' && text[i] == '?')
      return true;
  return false;
}

// A quoted string with at least one byte inside: no control byte but tab,
// no raw '"' or '\'; a '\' escapes one printable byte, blank or byte above
// 0x7F. Read, with its quoted pairs undone, it holds no "=?".
bool is_quoted_string(std::string_view text) {
  if (text.size() < 3 || text.front() != '"' || text.back() != '"')
    return false;
  const std::string_view inside(text.data() + 1, text.size() - 2);
  char previous = '\0';
  for (std::size_t i = 0; i < inside.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(inside[i]);
    if (b == '\\') {
      if (++i == inside.size())
        return false;
      b = static_cast<unsigned char>(inside[i]);
      if (!is_printable_or_blank(b) && b < 0x80)
        return false;
    } else if (b == '"' || (b < 0x80 && !is_printable_or_blank(b))) {
      return false;
    }
    if (previous == '=' && b == '?')
      return false;
    previous = static_cast<char>(b);
  }
  return true;
}

// Letters, digits and hyphens, no hyphen at either end, and, where
// `eight_bit`, UTF-8 text that reads as a domain's.
bool is_label(std::string_view label, bool eight_bit) {
  if (label.empty() || label.front() == '-' || label.back() == '-')
    return false;
  for (char c : label)
    if (!ldh.contains(c) && !(eight_bit && is_eight_bit(c)))
      return false;
  return !eight_bit || is_address_text(label, true);
}

// Labels joined by single dots, none empty; all-ASCII text is held to
// DNS's lengths.
bool is_dotted_labels(std::string_view text, bool eight_bit) {
  bool ascii = true;
  for (char c : text)
    ascii = ascii && !is_eight_bit(c);
  if (ascii && text.size() > max_domain_bytes)
    return false;
  for (;;) {
    std::size_t dot = 0;
    while (dot < text.size() && text[dot] != '.')
      ++dot;
    const std::string_view label(text.data(), dot);
    if (!is_label(label, eight_bit) || (ascii && label.size() > max_label_bytes))
      return false;
    if (dot == text.size())
      return true;
    text.remove_prefix(dot + 1);
  }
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
  if (core.empty() || has_encoded_word_start(core) || !is_address_text(core, false))
    return false;
  if (core.front() == '"')
    return is_quoted_string(core);
  for (char c : core)
    if (c != '.' && !atext.contains(c) && !is_eight_bit(c))
      return false;
  return true;
}

bool is_domain_literal(std::string_view text) {
  if (text.size() < 3 || text.front() != '[' || text.back() != ']')
    return false;
  for (char c : std::string_view(text.data() + 1, text.size() - 2))
    if (!domain_literal_text.contains(c))
      return false;
  return true;
}

bool is_valid_domain(std::string_view domain) {
  const std::string_view core = frame_blanks(domain).core;
  return is_domain_literal(core) || is_dotted_labels(core, true);
}

bool is_converted_domain(std::string_view ascii, std::size_t labels) {
  std::size_t dots = 0;
  for (char c : ascii)
    dots += c == '.';
  return dots + 1 == labels && is_dotted_labels(ascii, false);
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
