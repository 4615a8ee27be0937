/*
 * Decodes and checks UTF-8 one sequence at a time through decode_utf8, with a fast scan over ASCII
 * runs, and answers two code point questions from range tables.
 */
#include "unicode.h"

#include <cstdint>
#include <cstring>

namespace velmora {

std::size_t decode_code_points(std::string_view utf8, char32_t* out, std::size_t capacity) {
  std::size_t count = 0;
  while (!utf8.empty()) {
    const decoded next = decode_utf8(utf8);
    if (next.length == 0 || count == capacity)
      return no_code_points;
    out[count++] = next.code_point;
    utf8.remove_prefix(next.length);
  }
  return count;
}

std::size_t ascii_prefix_length(std::string_view text) {
  // Eight bytes at a time: most names are mostly ASCII.
  constexpr std::uint64_t high_bits = 0x8080808080808080u;
  std::size_t i = 0;
  std::uint64_t eight;
  // The copy allows any alignment, and the mask is the same for every byte, so byte order does not
  // matter. A block with a high bit set is left to the next loop, which finds the exact byte.
  while (text.size() - i >= 8 && (std::memcpy(&eight, text.data() + i, 8), (eight & high_bits) == 0))
    i += 8;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
    ++i;
  return i;
}

bool is_ascii(std::string_view text) {
  return ascii_prefix_length(text) == text.size();
}

bool is_strict_utf8(std::string_view text) {
  for (;;) {
    text.remove_prefix(ascii_prefix_length(text));
    if (text.empty())
      return true;
    // The text now starts with a byte of 0x80 or above, so a valid sequence here is two to four
    // bytes long.
    const std::size_t length = decode_utf8(text).length;
    if (length == 0)
      return false;
    text.remove_prefix(length);
  }
}

bool is_local_part_code_point(char32_t code_point) {
  return !(code_point >= 0x80 && code_point <= 0x9F) && !in_table(white_space, white_space_count, code_point);
}

bool is_uts46_valid(char32_t code_point) {
  return in_table(uts46_valid, uts46_valid_count, code_point);
}

}  // namespace velmora
