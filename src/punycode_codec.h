#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// The Punycode (RFC 3492) of `count` code points, the basic ones and their
// delimiter included, into `out` (nullptr: measured only): its length, or
// `most` + 1 once it passes `most` bytes. At most max_argument_bytes code
// points (no argument holds more).
std::size_t punycode_encode(const char32_t* code_points, std::size_t count, char* out, std::size_t most);

// The code points that Punycode `text` (lower-case letters, digits and
// hyphens) decodes to, into `out`: how many, or no_code_points where it is
// no Punycode (a digit it has no value for, a number that overflows, a
// code point past U+10FFFF or a surrogate) or they do not fit `capacity`.
std::size_t punycode_decode(std::string_view text, char32_t* out, std::size_t capacity);

}  // namespace velmora
