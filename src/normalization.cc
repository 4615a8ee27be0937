/*
 * Puts code points into NFC by decomposing them into the caller's buffer, sorting the combining
 * marks there, then composing in place. The steps must run in that order, since composition relies
 * on sorted marks to tell whether one is blocked. Lookups are binary searches over sorted tables,
 * with Hangul syllables computed instead. The output buffer is the only working memory, so it must
 * hold the decomposed text, not just the result.
 */
#include "normalization.h"

#include <algorithm>
#include <cstring>

#include "unicode.h"
#include "unicode_data.h"

namespace velmora {
namespace {

// Hangul syllables decompose and compose by arithmetic (Unicode 3.12).
constexpr char32_t hangul_s = 0xAC00, hangul_l = 0x1100, hangul_v = 0x1161, hangul_t = 0x11A7;
constexpr char32_t hangul_l_count = 19, hangul_v_count = 21, hangul_t_count = 28;
constexpr char32_t hangul_n_count = hangul_v_count * hangul_t_count;
constexpr char32_t hangul_s_count = hangul_l_count * hangul_n_count;

unsigned char combining_class(char32_t code_point) {
  return code_point < 0x300 ? 0 : value_in(combining_classes, combining_classes_count, code_point);
}

const decomposition* decomposition_of(char32_t code_point) {
  const decomposition* end = decompositions + decompositions_count;
  // The search gives the first entry not below the code point, so equality must still be checked.
  const decomposition* found = std::lower_bound(
      decompositions, end, code_point, [](const decomposition& d, char32_t c) { return d.code_point < c; });
  return found != end && found->code_point == code_point ? found : nullptr;
}

// The primary composite of `first` and `second`, or 0.
char32_t composite_of(char32_t first, char32_t second) {
  if (first >= hangul_l && first < hangul_l + hangul_l_count && second >= hangul_v &&
      second < hangul_v + hangul_v_count)
    return hangul_s + ((first - hangul_l) * hangul_v_count + (second - hangul_v)) * hangul_t_count;
  // The remainder test turns away a syllable that already has a trailing consonant. hangul_t
  // itself stands for none, so the second must lie above it: U+AC00 and U+11A8 give U+AC01.
  if (first >= hangul_s && first < hangul_s + hangul_s_count && (first - hangul_s) % hangul_t_count == 0 &&
      second > hangul_t && second < hangul_t + hangul_t_count)
    return first + (second - hangul_t);
  const composition* end = compositions + compositions_count;
  const composition* found = std::lower_bound(compositions, end, first, [second](const composition& c, char32_t f) {
    return c.first < f || (c.first == f && c.second < second);
  });
  return found != end && found->first == first && found->second == second ? found->composite : 0;
}

// Appends the full canonical decomposition of `code_point` to `out`.
bool decompose(char32_t code_point, char32_t* out, std::size_t capacity, std::size_t& length) {
  if (code_point >= hangul_s && code_point < hangul_s + hangul_s_count) {
    const char32_t index = code_point - hangul_s;
    const char32_t parts[3] = {hangul_l + index / hangul_n_count, hangul_v + (index % hangul_n_count) / hangul_t_count,
                               hangul_t + index % hangul_t_count};
    // U+AC01 has index 1 and gives U+1100, U+1161, U+11A8; U+AC00 has index 0, so its third part
    // equals hangul_t and is left out.
    const std::size_t count = parts[2] == hangul_t ? 2 : 3;
    if (capacity - length < count)
      return false;
    for (std::size_t i = 0; i < count; ++i)
      out[length++] = parts[i];
    return true;
  }
  if (code_point >= 0xC0) {
    // The parts of an entry may decompose further, so both go through again: U+1E69 gives U+1E63
    // and U+0307, and U+1E63 gives U+0073 and U+0323.
    if (const decomposition* found = decomposition_of(code_point))
      return decompose(found->first, out, capacity, length) &&
             (found->second == 0 || decompose(found->second, out, capacity, length));
  }
  if (length == capacity)
    return false;
  out[length++] = code_point;
  return true;
}

}  // namespace

std::size_t to_nfc(const char32_t* text, std::size_t count, char32_t* out, std::size_t capacity) {
  // Text of code points below U+0300 (ASCII, Latin-1 and its extensions)
  // is its own NFC: none decomposes, and no two of them compose.
  std::size_t below = 0;
  while (below < count && text[below] < 0x300)
    ++below;
  if (below == count) {
    if (count > capacity)
      return no_code_points;
    std::copy(text, text + count, out);
    return count;
  }
  std::size_t length = 0;
  // The input must not overlap the output: one code point can become several, which would
  // overwrite input not yet read.
  for (std::size_t i = 0; i < count; ++i)
    if (!decompose(text[i], out, capacity, length))
      return no_code_points;
  // Canonical order: each run of non-starters sorted by combining class,
  // stably.
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char moving = combining_class(out[i]);
    if (moving == 0)
      continue;
    // A strict comparison keeps marks of equal class in order, and a starter's class 0 stops the
    // walk, so no mark crosses a starter.
    for (std::size_t j = i; j > 0 && combining_class(out[j - 1]) > moving; --j)
      std::swap(out[j - 1], out[j]);
  }
  // Canonical composition, in place: a character joins the last starter
  // when nothing between them blocks it.
  if (length == 0)
    return 0;
  std::size_t starter = 0;
  bool have_starter = combining_class(out[0]) == 0;
  unsigned char last_class = 0;  // of the last character kept after the starter
  std::size_t written = 1;
  for (std::size_t i = 1; i < length; ++i) {
    const char32_t code_point = out[i];
    const unsigned char this_class = combining_class(code_point);
    const char32_t composite = have_starter ? composite_of(out[starter], code_point) : 0;
    // A last_class of 0 means nothing was kept since the starter; otherwise the class must rise.
    // In U+0061 U+0305 U+0301 both marks have class 230, so U+0305 stays and blocks U+0301 from
    // joining the letter.
    if (composite != 0 && (last_class < this_class || last_class == 0)) {
      out[starter] = composite;
      continue;
    }
    if (this_class == 0) {
      have_starter = true;
      starter = written;
    }
    last_class = this_class;
    // At most one code point is written for each one read, so this never overtakes the reading
    // index.
    out[written++] = code_point;
  }
  return written;
}

bool is_nfc(const char32_t* text, std::size_t count, char32_t* scratch) {
  const std::size_t length = to_nfc(text, count, scratch, 4 * count);
  return length == count && std::memcmp(text, scratch, count * sizeof(char32_t)) == 0;
}

}  // namespace velmora
