#include "address_syntax.h"

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "byte_search.h"
#include "byte_set.h"
#include "size_limits.h"
#include "unicode.h"

namespace velmora {
namespace {

bool is_eight_bit(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

// Bytes above 0x7F: strict UTF-8 of code points that `allowed` takes.
bool is_address_text(std::string_view text, bool (*allowed)(char32_t)) {
  while (!text.empty()) {
    if (!is_eight_bit(text[0])) {
      text.remove_prefix(1);
      continue;
    }
    const decoded next = decode_utf8(text);
    if (next.length == 0 || !allowed(next.code_point))
      return false;
    text.remove_prefix(next.length);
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
// shape. (No local part is longer than the argument.)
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
    unquoted[length++] = static_cast<char>(b);
  }
  return !has_encoded_word_shape({unquoted.data(), length});
}

// The length of the Punycode (RFC 3492) of `code_points`, the basic ones
// and their delimiter included, or more than `most` once it passes `most`.
// At most max_argument_bytes (1023) code points, so every delta fits 32
// bits: (0x10FFFF - 0x80) * 1024 and the increments stay below 2^31, and
// 32-bit arithmetic needs nothing of libgcc on 32-bit machines.
std::size_t punycode_length(const char32_t* code_points, std::size_t count, std::size_t most) {
  using number = std::uint32_t;
  constexpr number base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700;
  std::size_t basic = 0;
  for (std::size_t i = 0; i < count; ++i)
    basic += code_points[i] < 0x80;
  std::size_t length = basic + (basic > 0 ? 1 : 0);
  number n = 0x80, delta = 0, bias = 72;
  for (std::size_t handled = basic; handled < count; ++delta, ++n) {
    char32_t next = 0x10FFFF;
    for (std::size_t i = 0; i < count; ++i)
      if (code_points[i] >= n && code_points[i] < next)
        next = code_points[i];
    delta += (next - n) * static_cast<number>(handled + 1);
    n = next;
    for (std::size_t i = 0; i < count; ++i) {
      if (code_points[i] < n)
        ++delta;
      if (code_points[i] != n)
        continue;
      // One digit for each step of the variable-length integer delta.
      number q = delta;
      for (number k = base;; k += base) {
        const number t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
        if (q < t)
          break;
        ++length;
        q = (q - t) / (base - t);
      }
      ++length;
      if (length > most)
        return length;
      // The bias adapts to the deltas seen so far.
      number adapted = handled == basic ? delta / damp : delta / 2;
      adapted += adapted / static_cast<number>(handled + 1);
      number k = 0;
      for (; adapted > ((base - tmin) * tmax) / 2; k += base)
        adapted /= base - tmin;
      bias = k + (base - tmin + 1) * adapted / (adapted + skew);
      delta = 0;
      ++handled;
    }
  }
  return length;
}

// The length of the label that IDNA sends for `label`: itself when it is
// ASCII, else "xn--" and its Punycode; at most max_label_bytes + 1.
std::size_t sent_label_length(std::string_view label) {
  if (is_ascii(label))
    return label.size();
  std::array<char32_t, max_argument_bytes> code_points;
  std::size_t count = 0;
  while (!label.empty() && count < code_points.size()) {
    const decoded next = decode_utf8(label);
    if (next.length == 0)
      return max_label_bytes + 1;
    code_points[count++] = next.code_point;
    label.remove_prefix(next.length);
  }
  constexpr std::string_view ace_prefix = "xn--";
  return ace_prefix.size() + punycode_length(code_points.data(), count, max_label_bytes);
}

// Letters, digits and hyphens, no hyphen at either end, and, where
// `eight_bit`, UTF-8 text that reads as a domain's.
bool is_label(std::string_view label, bool eight_bit) {
  if (label.empty() || label.front() == '-' || label.back() == '-')
    return false;
  for (char c : label)
    if (!ldh.contains(c) && !(eight_bit && is_eight_bit(c)))
      return false;
  return !eight_bit || is_address_text(label, is_uts46_valid);
}

// Labels joined by single dots, none empty, of DNS's lengths in the form
// IDNA sends them (a label with bytes above 0x7F as its A-label).
bool is_dotted_labels(std::string_view text, bool eight_bit) {
  std::size_t sent = 0;
  for (;;) {
    std::size_t dot = 0;
    while (dot < text.size() && text[dot] != '.')
      ++dot;
    const std::string_view label(text.data(), dot);
    if (!is_label(label, eight_bit))
      return false;
    const std::size_t length = sent_label_length(label);
    sent += length;
    if (length > max_label_bytes || sent > max_domain_bytes)
      return false;
    if (dot == text.size())
      return true;
    text.remove_prefix(dot + 1);
    ++sent;  // the dot
  }
}

// Four decimal numbers of one to three digits, each at most 255, joined by
// dots.
bool is_ipv4_literal(std::string_view text) {
  for (int part = 0; part < 4; ++part) {
    std::size_t digits = 0;
    unsigned value = 0;
    while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9')
      value = value * 10 + static_cast<unsigned>(text[digits++] - '0');
    if (digits == 0 || digits > 3 || value > 255)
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

outcome<passed> check_name_shape(std::string_view name, std::string_view text) {
  if (has_encoded_word_shape(name) || (text.data() != name.data() && has_encoded_word_shape(text)))
    return failure_kind::bad_display_name;
  return passed{};
}

bool is_valid_local_part(std::string_view local_part) {
  const std::string_view core = frame_blanks(local_part).core;
  if (core.empty() || has_encoded_word_shape(core) || !is_address_text(core, is_local_part_code_point))
    return false;
  if (core.front() == '"')
    return is_quoted_string(core);
  for (char c : core)
    if (c != '.' && !atext.contains(c) && !is_eight_bit(c))
      return false;
  return true;
}

bool is_valid_domain(std::string_view domain) {
  const std::string_view core = frame_blanks(domain).core;
  return is_address_literal(core) || is_dotted_labels(core, true);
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
