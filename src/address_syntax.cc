#include "address_syntax.h"

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "byte_search.h"
#include "byte_set.h"
#include "idna2008.h"
#include "normalization.h"
#include "punycode_codec.h"
#include "size_limits.h"
#include "unicode.h"
#include "unicode_data.h"

namespace velmora {
namespace {

bool is_eight_bit(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

// Whether the text of a local part (a dot-atom, or a quoted string's
// inside with its quoted pairs read) reads as what it shows, in every
// reader: strict UTF-8 whose first code point is no combining mark (it
// would sit on the "<" or the quote before it), and whose code points above
// U+007F are neither White_Space, C1 controls nor any other of
// General_Category C (format characters, private use, unassigned), but
// the zero-width joiners where RFC 5892's CONTEXTJ rule takes them; outside
// quotes, none that NFC turns into a special.
bool is_local_part_text(std::string_view text, bool quoted) {
  if (is_ascii(text))
    return true;
  std::array<char32_t, max_argument_bytes> code_points;
  const std::size_t count = decode_code_points(text, code_points.data(), code_points.size());
  if (count == no_code_points)
    return false;
  if (code_points[0] >= 0x80 && in_table(combining_marks, combining_marks_count, code_points[0]))
    return false;
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t code_point = code_points[i];
    if (code_point < 0x80)
      continue;
    if (!is_local_part_code_point(code_point))
      return false;
    if (in_table(general_category_c, general_category_c_count, code_point) &&
        !((code_point == 0x200C || code_point == 0x200D) && is_joiner_allowed(code_points.data(), count, i)))
      return false;
    if (!quoted && in_table(nfc_ascii_specials, nfc_ascii_specials_count, code_point))
      return false;
  }
  return true;
}

bool is_printable_or_blank(unsigned char b) {
  return b == '\t' || (b >= 0x20 && b < 0x7F);
}

// Where `first` followed by `second` stands in `text`, from `from` on, or
// npos.
std::size_t find_pair(std::string_view text, char first, char second, std::size_t from) {
  for (std::size_t i = find_byte(text, first, from); i != std::string_view::npos; i = find_byte(text, first, i + 1))
    if (i + 1 < text.size() && text[i + 1] == second)
      return i;
  return std::string_view::npos;
}

// A quoted string with at least one byte inside: no control byte but tab,
// no raw '"' or '\'; a '\' escapes one printable byte, blank or byte above
// 0x7F. Read, with its quoted pairs undone, it holds no encoded word's
// shape, no "," "(" or ")" (a sender that drops the quotes would hand on
// two addresses, or a comment), and text as is_local_part_text takes it.
// (No local part is longer than the argument.)
bool is_quoted_string(std::string_view text) {
  std::array<char, max_argument_bytes> unquoted;
  if (text.size() < 3 || text.size() > unquoted.size() || text.front() != '"' || text.back() != '"')
    return false;
  const std::string_view inside(text.data() + 1, text.size() - 2);
  std::size_t length = 0;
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
    if (b == ',' || b == '(' || b == ')')
      return false;
    unquoted[length++] = static_cast<char>(b);
  }
  const std::string_view read(unquoted.data(), length);
  return !has_encoded_word_shape(read) && is_local_part_text(read, true);
}

constexpr std::string_view ace_prefix = "xn--";

// What a label must be beside its bytes: where it may hold bytes above
// 0x7F (a domain as written), and whether its A-labels must decode to
// IDNA2008 labels (the IDNA2008 build's converted domain).
struct label_rules {
  bool eight_bit;
  bool idna2008_a_labels;
};

// Whether an ASCII label with "--" in its third and fourth places is a
// true A-label: "xn--" in any case, then Punycode that decodes to a label
// with a code point above U+007F, in NFC, of code points a sender's IDNA
// sends (UTS #46 valid or deviation), and that encodes back to the same
// text, case aside; and, where `idna2008`, an IDNA2008 label.
bool is_true_a_label(std::string_view label, bool idna2008) {
  if (label.size() <= ace_prefix.size() || label.size() > max_label_bytes ||
      !equals_ignoring_case({label.data(), ace_prefix.size()}, ace_prefix))
    return false;
  std::array<char, max_label_bytes> lower;
  const std::size_t length = label.size() - ace_prefix.size();
  for (std::size_t i = 0; i < length; ++i)
    lower[i] = ascii_lower(label[ace_prefix.size() + i]);
  const std::string_view punycode(lower.data(), length);
  std::array<char32_t, max_label_bytes> code_points;
  const std::size_t count = punycode_decode(punycode, code_points.data(), code_points.size());
  if (count == no_code_points)
    return false;
  bool wide = false;
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t code_point = code_points[i];
    if (code_point < 0x80)
      continue;
    wide = true;
    if (!is_uts46_valid(code_point) && !in_table(uts46_deviation, uts46_deviation_count, code_point))
      return false;
  }
  std::array<char32_t, 4 * max_label_bytes> scratch;
  std::array<char, max_label_bytes> encoded;
  if (!wide || !is_nfc(code_points.data(), count, scratch.data()) ||
      punycode_encode(code_points.data(), count, encoded.data(), length) != length ||
      std::string_view(encoded.data(), length) != punycode)
    return false;
  return !idna2008 || is_idna2008_label(code_points.data(), count);
}

// The length a label is sent with, once it is known to be one: an ASCII
// label of letters, digits and hyphens (no hyphen at either end, "--" in
// its third and fourth places only in a true A-label) as it is; where
// `rules` let it hold bytes above 0x7F, UTF-8 of UTS #46 valid code points
// whose NFC, ASCII letters in lower case, is an IDNA2008 label, as "xn--"
// and the Punycode of that form. More than max_label_bytes where it is
// none, or too long.
std::size_t checked_label_length(std::string_view label, label_rules rules) {
  constexpr std::size_t refused = max_label_bytes + 1;
  if (label.empty() || label.front() == '-' || label.back() == '-')
    return refused;
  bool wide = false;
  for (char c : label) {
    if (is_eight_bit(c))
      wide = true;
    else if (!ldh.contains(c))
      return refused;
  }
  if (!wide) {
    if (label.size() > max_label_bytes)
      return refused;
    if (label.size() >= 4 && label[2] == '-' && label[3] == '-' && !is_true_a_label(label, rules.idna2008_a_labels))
      return refused;
    return label.size();
  }
  if (!rules.eight_bit)
    return refused;
  std::array<char32_t, max_argument_bytes> code_points;
  const std::size_t count = decode_code_points(label, code_points.data(), code_points.size());
  if (count == no_code_points)
    return refused;
  for (std::size_t i = 0; i < count; ++i) {
    char32_t& code_point = code_points[i];
    if (code_point >= 0x80 && !is_uts46_valid(code_point))
      return refused;
    if (code_point < 0x80)
      code_point = static_cast<unsigned char>(ascii_lower(static_cast<char>(code_point)));
  }
  // As a sender takes it: NFC (of at most four code points a code point).
  std::array<char32_t, 4 * max_argument_bytes> normal;
  const std::size_t normal_count = to_nfc(code_points.data(), count, normal.data(), normal.size());
  if (normal_count == no_code_points || !is_idna2008_label(normal.data(), normal_count))
    return refused;
  return ace_prefix.size() + punycode_encode(normal.data(), normal_count, nullptr, max_label_bytes);
}

// Labels joined by single dots, none empty, of DNS's lengths in the form
// IDNA sends them (a label with bytes above 0x7F as its A-label).
bool is_dotted_labels(std::string_view text, label_rules rules) {
  std::size_t sent = 0;
  for (;;) {
    std::size_t dot = 0;
    while (dot < text.size() && text[dot] != '.')
      ++dot;
    const std::size_t length = checked_label_length({text.data(), dot}, rules);
    sent += length;
    if (length > max_label_bytes || sent > max_domain_bytes)
      return false;
    if (dot == text.size())
      return true;
    text.remove_prefix(dot + 1);
    ++sent;  // the dot
  }
}

// Four decimal numbers of one to three digits, each at most 255 and "0"
// or without a leading zero (which some read as octal), joined by dots.
bool is_ipv4_literal(std::string_view text) {
  for (int part = 0; part < 4; ++part) {
    std::size_t digits = 0;
    unsigned value = 0;
    while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9')
      value = value * 10 + static_cast<unsigned>(text[digits++] - '0');
    if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[0] == '0'))
      return false;
    text.remove_prefix(digits);
    if (part == 3)
      return text.empty();
    if (text.empty() || text[0] != '.')
      return false;
    text.remove_prefix(1);
  }
  return false;
}

// "IPv6:" in any case, then an address the C library reads as IPv6.
bool is_ipv6_literal(std::string_view text) {
  constexpr std::string_view tag = "IPv6:";
  if (text.size() <= tag.size() || !equals_ignoring_case({text.data(), tag.size()}, tag))
    return false;
  text.remove_prefix(tag.size());
  char address[INET6_ADDRSTRLEN];
  if (text.size() >= sizeof address)
    return false;
  std::memcpy(address, text.data(), text.size());
  address[text.size()] = '\0';
  unsigned char binary[16];
  return inet_pton(AF_INET6, address, binary) == 1;
}

// An RFC 5321 address literal: "[" and an IPv4 address, or "IPv6:" and an
// IPv6 address, then "]".
bool is_address_literal(std::string_view text) {
  if (text.size() < 3 || text.front() != '[' || text.back() != ']')
    return false;
  const std::string_view inside(text.data() + 1, text.size() - 2);
  return is_ipv4_literal(inside) || is_ipv6_literal(inside);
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

bool has_encoded_word_shape(std::string_view text) {
  const std::size_t open = find_pair(text, '=', '?', 0);
  return open != std::string_view::npos && find_pair(text, '?', '=', open + 2) != std::string_view::npos;
}

// Whether `text` has an encoded word's shape once its Default_Ignorable
// code points are passed over: "=?" and, after it, "?=", each pair of
// characters next to each other but for those between them. Bytes that
// are no UTF-8 stand for themselves.
bool has_encoded_word_shape_without_ignorables(std::string_view text) {
  // Without both "=" and "?" there is no shape to find.
  if (find_byte(text, '=', 0) == std::string_view::npos || find_byte(text, '?', 0) == std::string_view::npos)
    return false;
  bool opened = false;
  char32_t previous = 0;  // the last character that counts; 0: none
  while (!text.empty()) {
    const decoded next = decode_utf8(text);
    const std::size_t length = next.length == 0 ? 1 : next.length;
    const char32_t character = next.length == 0 ? 0xFFFD : next.code_point;
    text.remove_prefix(length);
    if (character >= 0x80 && in_table(default_ignorable, default_ignorable_count, character))
      continue;
    if (!opened && previous == '=' && character == '?') {
      opened = true;
      previous = 0;  // the "?" of "=?" does not begin "?="
      continue;
    }
    if (opened && previous == '?' && character == '=')
      return true;
    previous = character;
  }
  return false;
}

outcome<passed> check_name_shape(std::string_view name, std::string_view text) {
  // The scan of the text finds every shape the plain search would find in
  // it; the name's own bytes need a search of their own only where they
  // are not that text (another character set than UTF-8).
  if ((text.data() != name.data() && has_encoded_word_shape(name)) || has_encoded_word_shape_without_ignorables(text))
    return failure_kind::bad_display_name;
  return passed{};
}

bool is_valid_local_part(std::string_view local_part) {
  const std::string_view core = frame_blanks(local_part).core;
  if (core.empty() || has_encoded_word_shape(core))
    return false;
  // A quoted string is read with its quoted pairs undone; what it is
  // written as must be strict UTF-8 too. A dot-atom is decoded once, by
  // is_local_part_text.
  if (core.front() == '"')
    return is_strict_utf8(core) && is_quoted_string(core);
  for (char c : core)
    if (c != '.' && !atext.contains(c) && !is_eight_bit(c))
      return false;
  return is_local_part_text(core, false);
}

bool is_valid_domain(std::string_view domain) {
  const std::string_view core = frame_blanks(domain).core;
  return is_address_literal(core) || is_dotted_labels(core, {true, false});
}

bool is_converted_domain(std::string_view ascii, std::size_t labels, bool idna2008) {
  std::size_t dots = 0;
  for (char c : ascii)
    dots += c == '.';
  return dots + 1 == labels && is_dotted_labels(ascii, {false, idna2008});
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
