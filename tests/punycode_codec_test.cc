#include "punycode_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "unicode.h"

namespace velmora {
namespace {

// Each row as Python's punycode codec encodes and decodes it.
TEST(Punycode, EncodesAndDecodes) {
  const struct {
    std::u32string text;
    std::string punycode;
  } cases[] = {
      {U"b\u00FCcher", "bcher-kva"},
      {U"\u00FC", "tda"},
      {U"\u30A2\u30FB\u30A4", "ccke4x"},
      {U"\u2246\u224E\u2248", "bcher"},
      {U"\u0082\u0081\u0080", "abc"},
      {U"abc", "abc-"},
      {U"-> $1.00 <-", "-> $1.00 <--"},
      {std::u32string(50, U'x') + U"\u1A0E" + U"aaaa", std::string(50, 'x') + "aaaa-z070a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.punycode);
    std::array<char, 80> encoded;
    const std::size_t length = punycode_encode(c.text.data(), c.text.size(), encoded.data(), encoded.size());
    EXPECT_EQ(std::string(encoded.data(), length), c.punycode);
    EXPECT_EQ(punycode_encode(c.text.data(), c.text.size(), nullptr, 80), c.punycode.size());
    std::array<char32_t, 80> decoded;
    const std::size_t count = punycode_decode(c.punycode, decoded.data(), decoded.size());
    ASSERT_NE(count, no_code_points);
    EXPECT_EQ(std::u32string(decoded.data(), count), c.text);
  }
}

// What is no Punycode: digits cut short, a digit with no value, a code point
// past U+10FFFF or a surrogate, a number that overflows; and what does not
// fit.
TEST(Punycode, RefusesWhatIsNone) {
  const char* cases[] = {"zz", "0", "a_b", "99999999999", "bcher-kva!", "abc-9", "\x80"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    std::array<char32_t, 80> decoded;
    EXPECT_EQ(punycode_decode(text, decoded.data(), decoded.size()), no_code_points);
  }
  std::array<char32_t, 3> small;
  EXPECT_EQ(punycode_decode("bcher-kva", small.data(), small.size()), no_code_points);
  EXPECT_EQ(punycode_encode(U"b\u00FCcher", 6, nullptr, 8), 9u);  // more than 8: 8 + 1
}

}  // namespace
}  // namespace velmora
