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
  // "ib9b" and "a-qo7g" are U+D800 and a U+DFFF (Python's codec); U+D7FF
  // ("hb9b") and U+E000 ("0y0c") beside them decode.
  const char* cases[] = {"zz", "0", "a_b", "99999999999", "bcher-kva!", "abc-9", "\x80", "ib9b", "a-qo7g",
                         "zzzzzzzzzzzz", "a-999999999999",
                         // Its number passes 2^31 - 1 in a digit; wrapped
                         // around, it would read as two code points.
                         "kzs99543836q"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    std::array<char32_t, 80> decoded;
    EXPECT_EQ(punycode_decode(text, decoded.data(), decoded.size()), no_code_points);
  }
  for (const auto& [text, code_point] : {std::pair{"hb9b", U'\uD7FF'}, std::pair{"0y0c", U'\uE000'}}) {
    std::array<char32_t, 4> decoded;
    ASSERT_EQ(punycode_decode(text, decoded.data(), decoded.size()), 1u);
    EXPECT_EQ(decoded[0], code_point);
  }
  std::array<char32_t, 3> small;
  EXPECT_EQ(punycode_decode("bcher-kva", small.data(), small.size()), no_code_points);
  EXPECT_EQ(punycode_encode(U"b\u00FCcher", 6, nullptr, 8), 9u);  // more than 8: 8 + 1
}

}  // namespace
}  // namespace velmora
