#pragma once

#include <cstddef>

namespace velmora {

// A run of code points (first and last), a run that shares a value, and a
// canonical decomposition or composition, as the tables hold them.
struct code_point_range {
  char32_t first, last;
};
struct code_point_value {
  char32_t first, last;
  unsigned char value;
};
struct decomposition {
  char32_t code_point, first, second;  // second: 0 for a singleton
};
struct composition {
  char32_t first, second, composite;
};

// The values of bidi_classes, joining_types and scripts; a code point a
// table does not hold has the first.
enum bidi_class : unsigned char {
  bidi_L, bidi_R, bidi_AL, bidi_AN, bidi_EN, bidi_ES, bidi_CS, bidi_ET, bidi_ON, bidi_BN, bidi_NSM
};
enum joining_type : unsigned char { joining_U, joining_T, joining_L, joining_D, joining_R };
enum script_name : unsigned char { script_other, script_greek, script_hebrew, script_hiragana, script_katakana, script_han };

// Whether `code_point` is in a table of ranges; the value a table of
// valued ranges gives it (0 where the table does not hold it).
bool in_table(const code_point_range* ranges, std::size_t count, char32_t code_point);
unsigned char value_in(const code_point_value* values, std::size_t count, char32_t code_point);

#define VELMORA_TABLE(type, name) \
  extern const type name[];       \
  extern const std::size_t name##_count;
VELMORA_TABLE(code_point_range, white_space)
VELMORA_TABLE(code_point_range, uts46_valid)
VELMORA_TABLE(code_point_range, uts46_deviation)
VELMORA_TABLE(code_point_range, general_category_c)
VELMORA_TABLE(code_point_range, combining_marks)
VELMORA_TABLE(code_point_range, nfc_ascii_specials)
VELMORA_TABLE(code_point_range, default_ignorable)
VELMORA_TABLE(code_point_range, idna2008_pvalid)
VELMORA_TABLE(code_point_range, idna2008_contextj)
VELMORA_TABLE(code_point_range, idna2008_contexto)
VELMORA_TABLE(code_point_value, bidi_classes)
VELMORA_TABLE(code_point_value, joining_types)
VELMORA_TABLE(code_point_value, scripts)
VELMORA_TABLE(code_point_value, combining_classes)
VELMORA_TABLE(decomposition, decompositions)
VELMORA_TABLE(composition, compositions)
#undef VELMORA_TABLE

}  // namespace velmora
