#include "normalization.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "unicode.h"

namespace velmora {
namespace {

// Each row's NFC as Python's unicodedata gives it: compositions, Hangul,
// canonical order, singletons, composition exclusions, blocked marks.
TEST(ToNfc, Table) {
  const struct {
    std::u32string text, nfc;
  } cases[] = {
      {U"", U""},
      {U"abc", U"abc"},
      {U"e\u0301", U"\u00E9"},
      {U"A\u030A", U"\u00C5"},
      {U"\u212B", U"\u00C5"},                    // a singleton: the angstrom sign
      {U"\u1100\u1161\u11A8", U"\uAC01"},        // Hangul L V T
      {U"\uAC01", U"\uAC01"},
      {U"\u0958", U"\u0915\u093C"},              // excluded from composition
      {U"a\u0323\u0302", U"\u1EAD"},
      {U"a\u0302\u0323", U"\u1EAD"},             // reordered, then composed
      {U"\u0301a", U"\u0301a"},                  // a mark with no starter before it
      {U"a\u0301\u0301", U"\u00E1\u0301"},       // the second mark is blocked
      {U"a\u0308\u0301", U"\u00E4\u0301"},
      {U"\u1E0B\u0323", U"\u1E0D\u0307"},
      {U"\u0B47\u0B3E", U"\u0B4B"},              // two starters that compose
      {U"u\u0308\u0304", U"\u01D6"},
      {U"bu\u0308cher", U"b\u00FCcher"},
      {U"\u00E9\u0323", U"\u1EB9\u0301"},        // a Latin-1 letter decomposed, its marks reordered
      {U"\u01D6\u0323", U"\u1EE5\u0308\u0304"},  // decomposed to the end, then composed again
      {U"\uAC00\u11A7", U"\uAC00\u11A7"},        // U+11A7 is no trailing consonant
      {U"\u1100\u1176", U"\u1100\u1176"},        // U+1176 is no vowel of a syllable
      {U"\uAC01\u11A8", U"\uAC01\u11A8"},        // an LVT syllable takes no second T
      {U"\uAC00\uB098", U"\uAC00\uB098"},        // two syllables stay two
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u32string_view(c.text).size()));
    std::array<char32_t, 64> out;
    const std::size_t length = to_nfc(c.text.data(), c.text.size(), out.data(), out.size());
    ASSERT_NE(length, no_code_points);
    EXPECT_EQ(std::u32string(out.data(), length), c.nfc);
    std::array<char32_t, 64> scratch;
    EXPECT_EQ(is_nfc(c.text.data(), c.text.size(), scratch.data()), c.text == c.nfc);
  }
}

TEST(ToNfc, RefusesWhatDoesNotFit) {
  const std::u32string decomposing = U"\u1E08\u1E08";  // six code points decomposed
  const std::u32string latin = U"abcd";
  std::array<char32_t, 3> out;
  EXPECT_EQ(to_nfc(decomposing.data(), decomposing.size(), out.data(), out.size()), no_code_points);
  EXPECT_EQ(to_nfc(latin.data(), latin.size(), out.data(), out.size()), no_code_points);
}

}  // namespace
}  // namespace velmora
