/*
 * Judges one label in three passes: its ends and hyphens, then the code points one by one, then
 * its direction as a whole. is_idna2008_label drives this, and a code point whose validity depends
 * on its neighbours goes to is_joiner_allowed or is_contexto_allowed with its position. The small
 * lookups answer for ASCII themselves and take the other values from the Unicode tables. The Bidi
 * pass comes last because its ASCII classes suit only the letters, digits and hyphen that the
 * earlier pass lets through.
 */
#include "idna2008.h"

#include "unicode_data.h"

namespace velmora {
namespace {

constexpr unsigned char virama_class = 9;

unsigned char joining_of(char32_t code_point) {
  return code_point < 0x80 ? static_cast<unsigned char>(joining_U) : value_in(joining_types, joining_types_count, code_point);
}

unsigned char script_of(char32_t code_point) {
  return code_point < 0x80 ? static_cast<unsigned char>(script_other) : value_in(scripts, scripts_count, code_point);
}

unsigned char bidi_of(char32_t code_point) {
  if (code_point >= 0x80)
    return value_in(bidi_classes, bidi_classes_count, code_point);
  if (code_point >= '0' && code_point <= '9')
    return bidi_EN;
  return code_point == '-' ? bidi_ES : bidi_L;
}

bool has_code_point_in(const char32_t* label, std::size_t count, char32_t first, char32_t last) {
  for (std::size_t i = 0; i < count; ++i)
    if (label[i] >= first && label[i] <= last)
      return true;
  return false;
}

// RFC 5892 appendix A's rules for the CONTEXTO code points.
bool is_contexto_allowed(const char32_t* label, std::size_t count, std::size_t position) {
  const char32_t code_point = label[position];
  // Each rule tests the bounds before it reads a neighbour, so a dot at either end of the label is
  // refused.
  if (code_point == 0x00B7)  // middle dot: only in "l·l"
    return position > 0 && position + 1 < count && label[position - 1] == 'l' && label[position + 1] == 'l';
  if (code_point == 0x0375)  // Greek keraia: before a Greek letter
    return position + 1 < count && script_of(label[position + 1]) == script_greek;
  if (code_point == 0x05F3 || code_point == 0x05F4)  // Hebrew geresh, gershayim: after a Hebrew letter
    return position > 0 && script_of(label[position - 1]) == script_hebrew;
  if (code_point == 0x30FB) {  // katakana middle dot: with kana or Han
    // The whole label is searched, so the kana or Han character may stand before or after the dot,
    // at any distance.
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char script = script_of(label[i]);
      if (script == script_hiragana || script == script_katakana || script == script_han)
        return true;
    }
    return false;
  }
  // Arabic-Indic digits and the extended ones are not mixed.
  if (code_point >= 0x0660 && code_point <= 0x0669)
    return !has_code_point_in(label, count, 0x06F0, 0x06F9);
  if (code_point >= 0x06F0 && code_point <= 0x06F9)
    return !has_code_point_in(label, count, 0x0660, 0x0669);
  // A CONTEXTO code point without a rule above is refused, so a new table entry needs its own
  // branch here.
  return false;
}

// RFC 5893's Bidi rule, for a label that holds a right-to-left character.
bool passes_bidi_rule(const char32_t* label, std::size_t count) {
  bool right_to_left = false;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char bidi = bidi_of(label[i]);
    right_to_left = right_to_left || bidi == bidi_R || bidi == bidi_AL || bidi == bidi_AN;
  }
  // Without R, AL or AN nothing more is asked: "1abc" passes here, though a leading digit (EN)
  // would fail the next test.
  if (!right_to_left)
    return true;
  const unsigned char first = bidi_of(label[0]);
  if (first != bidi_R && first != bidi_AL && first != bidi_L)
    return false;
  const bool rtl = first != bidi_L;
  bool valid_ending = false;
  unsigned char number_type = bidi_L;  // none yet
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char bidi = bidi_of(label[i]);
    if (rtl) {
      // Rules 2 to 4.
      if (bidi == bidi_L)
        return false;
      // A nonspacing mark leaves the verdict alone, so the last character before trailing marks
      // decides: U+05D0 then "1" ends well, U+05D0 then "-" does not.
      if (bidi == bidi_R || bidi == bidi_AL || bidi == bidi_EN || bidi == bidi_AN)
        valid_ending = true;
      else if (bidi != bidi_NSM)
        valid_ending = false;
      if (bidi == bidi_AN || bidi == bidi_EN) {
        // bidi_L can mean "none yet" because a real L has already returned. The first number sets
        // the type; "1" (EN) followed by U+0661 (AN) is then refused.
        if (number_type == bidi_L)
          number_type = bidi;
        else if (number_type != bidi)
          return false;
      }
    } else {
      // Rules 5 and 6.
      if (bidi == bidi_R || bidi == bidi_AL || bidi == bidi_AN)
        return false;
      if (bidi == bidi_L || bidi == bidi_EN)
        valid_ending = true;
      else if (bidi != bidi_NSM)
        valid_ending = false;
    }
  }
  return valid_ending;
}

// Upper case is refused, so the caller must have lowered the label first.
bool is_ldh(char32_t code_point) {
  return (code_point >= 'a' && code_point <= 'z') || (code_point >= '0' && code_point <= '9') || code_point == '-';
}

}  // namespace

bool is_joiner_allowed(const char32_t* text, std::size_t count, std::size_t position) {
  if (position > 0 && text[position - 1] >= 0x80 &&
      value_in(combining_classes, combining_classes_count, text[position - 1]) == virama_class)
    return true;
  // The joiner, U+200D, has only the virama rule; the search below is for the non-joiner.
  if (text[position] != 0x200C)
    return false;
  // A letter that joins on its left side (L or D) before, transparent ones
  // between, and one that joins on its right (R or D) after.
  std::size_t before = position;
  // For types D, T, U+200C, T, R the position is 2: before stops at 1 and after at 4, so D and R
  // are compared and the result is true.
  while (before > 0 && joining_of(text[before - 1]) == joining_T)
    --before;
  if (before == 0 || (joining_of(text[before - 1]) != joining_L && joining_of(text[before - 1]) != joining_D))
    return false;
  std::size_t after = position + 1;
  while (after < count && joining_of(text[after]) == joining_T)
    ++after;
  return after < count && (joining_of(text[after]) == joining_R || joining_of(text[after]) == joining_D);
}

bool is_idna2008_label(const char32_t* label, std::size_t count) {
  // The test for an empty label must come first, since the next ones read label[0] and label[count
  // - 1]. "xn--a" is refused for its third and fourth places.
  if (count == 0 || label[0] == '-' || label[count - 1] == '-' || (count >= 4 && label[2] == '-' && label[3] == '-'))
    return false;
  if (in_table(combining_marks, combining_marks_count, label[0]))
    return false;
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t code_point = label[i];
    if (code_point < 0x80) {
      if (!is_ldh(code_point))
        return false;
    } else if (in_table(idna2008_contextj, idna2008_contextj_count, code_point)) {
      if (!is_joiner_allowed(label, count, i))
        return false;
    } else if (in_table(idna2008_contexto, idna2008_contexto_count, code_point)) {
      if (!is_contexto_allowed(label, count, i))
        return false;
    } else if (!in_table(idna2008_pvalid, idna2008_pvalid_count, code_point)) {
      return false;
    }
  }
  return passes_bidi_rule(label, count);
}

}  // namespace velmora
