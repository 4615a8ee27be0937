#include "unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

TEST(DecodeUtf8, Table) {
  const struct {
    std::string text;
    char32_t code_point;
    std::size_t length;  // 0: not strict UTF-8
  } cases[] = {
      {"a", 'a', 1},
      {"\xC2\x80", 0x80, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xEE\x80\x80", 0xE000, 3},
      {"\xEF\xBC\xA0", 0xFF20, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xC3\xB6rest", 0xF6, 2},
      {"", 0, 0},
      {"\x80", 0, 0},
      {"\xC0\x80", 0, 0},            // overlong
      {"\xC1\xBF", 0, 0},            // overlong
      {"\xE0\x9F\xBF", 0, 0},        // overlong
      {"\xED\xA0\x80", 0, 0},        // U+D800
      {"\xED\xBF\xBF", 0, 0},        // U+DFFF
      {"\xF0\x8F\xBF\xBF", 0, 0},    // overlong
      {"\xF4\x90\x80\x80", 0, 0},    // U+110000
      {"\xF0\x90\x80\x41", 0, 0},    // a fourth byte that does not continue
      {"\xF0\x90\x41\x80", 0, 0},    // a third byte that does not continue
      {"\xE2\x82\x41", 0, 0},
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xF8\x88\x80\x80\x80", 0, 0},
      {"\xC3", 0, 0},
      {"\xE2\x82", 0, 0},
      {"\xF0\x90\x80", 0, 0},
      {"\xC3(", 0, 0},
      {"\xFE", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const decoded found = decode_utf8(c.text);
    EXPECT_EQ(found.length, c.length);
    if (c.length != 0) {
      EXPECT_EQ(static_cast<std::uint32_t>(found.code_point), static_cast<std::uint32_t>(c.code_point));
    }
    // A text that starts with a sequence that is not strict is not strict.
    if (c.length == 0 && !c.text.empty()) {
      EXPECT_FALSE(is_strict_utf8(c.text));
    }
  }
  EXPECT_TRUE(is_strict_utf8(""));
  EXPECT_TRUE(is_strict_utf8("J\xC3\xB6rg \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_strict_utf8("J\xC3\xB6rg \xF0\x9F\x98"));
}

TEST(IsAddressCodePoint, Table) {
  const struct {
    char32_t code_point;
    bool local_part, domain;
  } cases[] = {
      {0xF6, true, true},     // ö
      {0x4E2D, true, true},   // 中
      {0xFF21, true, true},   // fullwidth A: NFKC makes a letter
      {0x85, false, false},   // C1 and White_Space
      {0x9F, false, false},   // C1
      {0xA0, false, false},   // no-break space
      {0x2028, false, false},
      {0x3000, false, false},
      {0xFF20, true, false},  // fullwidth @
      {0xFF0E, true, false},  // fullwidth full stop, a dot to IDNA
      {0x3002, true, false},  // ideographic full stop, a dot to IDNA
      {0x2024, true, false},  // one dot leader
      {0x2488, true, false},  // "1."
      {0xFE64, true, false},  // small <
      {0x1F100, true, false},  // "0."
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.code_point));
    EXPECT_EQ(is_address_code_point(c.code_point, false), c.local_part);
    EXPECT_EQ(is_address_code_point(c.code_point, true), c.domain);
  }
}

}  // namespace
}  // namespace velmora
