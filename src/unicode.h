#pragma once

#include <cstddef>
#include <string_view>

#include "unicode_data.h"

namespace velmora {

// One code point read from UTF-8, and the length of its sequence.
struct decoded {
  char32_t code_point;
  std::size_t length;
};

namespace utf8_detail {
inline bool is_continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The lowest and highest second byte of a sequence of three or four bytes
// that `lead` starts: the range rules out overlong forms, surrogates
// (U+D800 to U+DFFF) and code points above U+10FFFF.
struct second_byte_range {
  unsigned char low, high;
};
inline constexpr second_byte_range second_byte(unsigned char lead) {
  if (lead == 0xE0)
    return {0xA0, 0xBF};
  if (lead == 0xED)
    return {0x80, 0x9F};
  if (lead == 0xF0)
    return {0x90, 0xBF};
  if (lead == 0xF4)
    return {0x80, 0x8F};
  return {0x80, 0xBF};
}

}  // namespace utf8_detail

// The code point that the UTF-8 sequence at the start of `text` encodes,
// and its length in bytes; a length of 0 when the sequence is not strict
// UTF-8 (RFC 3629: no overlong form, surrogate or code point above
// U+10FFFF, nothing cut short). Inline: long names run it on every byte.
inline decoded decode_utf8(std::string_view text) {
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t left = text.size();
  if (left == 0)
    return {0, 0};
  const unsigned char lead = b[0];
  if (lead < 0x80)
    return {lead, 1};
  if (lead < 0xC2)
    return {0, 0};  // a continuation byte, or the lead of an overlong form
  if (lead < 0xE0) {
    if (left < 2 || !utf8_detail::is_continuation(b[1]))
      return {0, 0};
    return {static_cast<char32_t>((lead & 0x1F) << 6 | (b[1] & 0x3F)), 2};
  }
  if (lead >= 0xF5)
    return {0, 0};
  const std::size_t length = lead < 0xF0 ? 3 : 4;
  const utf8_detail::second_byte_range range = utf8_detail::second_byte(lead);
  if (left < length || b[1] < range.low || b[1] > range.high || !utf8_detail::is_continuation(b[2]) ||
      (length == 4 && !utf8_detail::is_continuation(b[3])))
    return {0, 0};
  if (length == 3)
    return {static_cast<char32_t>((lead & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F)), 3};
  return {static_cast<char32_t>((lead & 0x07) << 18 | (b[1] & 0x3F) << 12 | (b[2] & 0x3F) << 6 | (b[3] & 0x3F)), 4};
}

// How many bytes at the start of `text` are ASCII (below 0x80).
std::size_t ascii_prefix_length(std::string_view text);

// Whether every byte of `text` is ASCII.
bool is_ascii(std::string_view text);

// The code points of strict UTF-8 `utf8` into `out`, and how many there
// are; no_code_points when it is not strict UTF-8 or they do not fit.
inline constexpr std::size_t no_code_points = static_cast<std::size_t>(-1);
std::size_t decode_code_points(std::string_view utf8, char32_t* out, std::size_t capacity);

// Whether `text` is UTF-8 as RFC 3629 defines it.
bool is_strict_utf8(std::string_view text);

// Whether a code point above 0x7F that a local part may hold reads as text
// everywhere: not a C1 control, not White_Space (which parsers fold or
// split on).
bool is_local_part_code_point(char32_t code_point);

// Whether a code point above 0x7F has UTS #46 status valid: IDNA sends it
// as it is, neither mapped to another, ignored, a deviation nor disallowed.
bool is_uts46_valid(char32_t code_point);

}  // namespace velmora
