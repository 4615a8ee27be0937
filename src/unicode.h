#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// The code point that the UTF-8 sequence at the start of `text` encodes,
// and its length in bytes; a length of 0 when the sequence is not strict
// UTF-8 (RFC 3629: no overlong form, surrogate or code point above
// U+10FFFF, nothing cut short).
struct decoded {
  char32_t code_point;
  std::size_t length;
};
decoded decode_utf8(std::string_view text);

// Whether `text` is UTF-8 as RFC 3629 defines it.
bool is_strict_utf8(std::string_view text);

// Whether a code point that a local part or a domain may hold (bytes above
// 0x7F) reads as text everywhere: not a C1 control, not White_Space (which
// parsers fold or split on), and, in a domain, nothing that NFKC or IDNA's
// dot mapping turns into ASCII other than a letter, digit or hyphen.
bool is_address_code_point(char32_t code_point, bool in_domain);

// The White_Space code points above U+007F, and the code points that
// NFKC or IDNA's dot mapping turns into ASCII other than a letter, digit or
// hyphen, both as ranges of first and last code point.
struct code_point_range {
  char32_t first, last;
};
extern const code_point_range white_space[];
extern const std::size_t white_space_count;
extern const code_point_range folds_to_ascii_punctuation[];
extern const std::size_t folds_to_ascii_punctuation_count;

}  // namespace velmora
