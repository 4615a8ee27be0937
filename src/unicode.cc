/*
 * Checks text at two levels: whether its bytes are strict UTF-8, and whether a single decoded code
 * point may stand in an address. The second check looks the code point up in two range tables by
 * binary search, so both tables must stay in ascending order without overlap.
 */
#include "unicode.h"

#include <algorithm>
#include <iterator>

namespace velmora {

const code_point_range white_space[] = {
    {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};
// The header declares the table without a bound, so code outside this file needs the count.
const std::size_t white_space_count = std::size(white_space);

// Made from Unicode 14.0's NFKC (the tests derive it again from Python's
// unicodedata): every code point whose NFKC form holds an ASCII character
// other than a letter, digit or hyphen (the fullwidth and small forms of
// "<>@,;:." and the like, U+2024, U+2488), and the dots U+3002, U+FF0E and
// U+FF61, which IDNA reads as ".".
const code_point_range folds_to_ascii_punctuation[] = {
    {0x00A0, 0x00A0}, {0x00A8, 0x00A8}, {0x00AF, 0x00AF}, {0x00B4, 0x00B4}, {0x00B8, 0x00B8},
    {0x02D8, 0x02DD}, {0x037A, 0x037A}, {0x037E, 0x037E}, {0x0384, 0x0385}, {0x1FBD, 0x1FBD},
    {0x1FBF, 0x1FC1}, {0x1FCD, 0x1FCF}, {0x1FDD, 0x1FDF}, {0x1FED, 0x1FEF}, {0x1FFD, 0x1FFE},
    {0x2000, 0x200A}, {0x2017, 0x2017}, {0x2024, 0x2026}, {0x202F, 0x202F}, {0x203C, 0x203C},
    {0x203E, 0x203E}, {0x2047, 0x2049}, {0x205F, 0x205F}, {0x207A, 0x207A}, {0x207C, 0x207E},
    {0x208A, 0x208A}, {0x208C, 0x208E}, {0x2100, 0x2101}, {0x2105, 0x2106}, {0x2474, 0x24B5},
    {0x2A74, 0x2A76}, {0x3000, 0x3000}, {0x3002, 0x3002}, {0x309B, 0x309C}, {0x3200, 0x321E},
    {0x3220, 0x3243}, {0x33C2, 0x33C2}, {0x33C7, 0x33C7}, {0x33D8, 0x33D8}, {0xFB29, 0xFB29},
    {0xFC5E, 0xFC63}, {0xFDFA, 0xFDFB}, {0xFE10, 0xFE10}, {0xFE13, 0xFE16}, {0xFE19, 0xFE19},
    {0xFE30, 0xFE30}, {0xFE33, 0xFE38}, {0xFE47, 0xFE50}, {0xFE52, 0xFE52}, {0xFE54, 0xFE57},
    {0xFE59, 0xFE5C}, {0xFE5F, 0xFE62}, {0xFE64, 0xFE66}, {0xFE68, 0xFE6B}, {0xFE70, 0xFE70},
    {0xFE72, 0xFE72}, {0xFE74, 0xFE74}, {0xFE76, 0xFE76}, {0xFE78, 0xFE78}, {0xFE7A, 0xFE7A},
    {0xFE7C, 0xFE7C}, {0xFE7E, 0xFE7E}, {0xFF01, 0xFF0C}, {0xFF0E, 0xFF0F}, {0xFF1A, 0xFF20},
    {0xFF3B, 0xFF40}, {0xFF5B, 0xFF5E}, {0xFF61, 0xFF61}, {0xFFE3, 0xFFE3}, {0x1F100, 0x1F10A},
    {0x1F110, 0x1F129},
};
const std::size_t folds_to_ascii_punctuation_count = std::size(folds_to_ascii_punctuation);

namespace {

// Only the last range that starts at or below the code point can hold it. In white_space, 0x2005
// and 0x200B both make the search stop at 0x2028; the range before it ends at 0x200A, so the first
// is found and the second is not.
template <std::size_t n>
bool in_ranges(const code_point_range (&ranges)[n], char32_t code_point) {
  const code_point_range* after = std::upper_bound(
      ranges, ranges + n, code_point, [](char32_t c, const code_point_range& r) { return c < r.first; });
  // A code point below the first range leaves no earlier entry to read.
  return after != ranges && code_point <= after[-1].last;
}

}  // namespace

bool is_strict_utf8(std::string_view text) {
  const char* next = text.data();
  const char* const end = next + text.size();
  while (next != end) {
    if (static_cast<unsigned char>(*next) < 0x80) {
      ++next;
      continue;
    }
    const std::size_t length = decode_utf8({next, static_cast<std::size_t>(end - next)}).length;
    // A zero length must end the loop here, since it would never advance. Empty text never enters
    // the loop and passes.
    if (length == 0)
      return false;
    next += length;
  }
  return true;
}

// ASCII passes every test here, so a true result says nothing about ASCII punctuation.
bool is_address_code_point(char32_t code_point, bool in_domain) {
  if (code_point >= 0x80 && code_point <= 0x9F)
    return false;
  if (in_ranges(white_space, code_point))
    return false;
  // U+FF20, which folds to "@", is refused in a domain but accepted elsewhere.
  return !in_domain || !in_ranges(folds_to_ascii_punctuation, code_point);
}

}  // namespace velmora
