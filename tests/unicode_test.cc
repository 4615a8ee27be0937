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

// What a local part and a domain take above 0x7F: each status of UTS #46
// and each kind the local part refuses.
TEST(CodePointRules, Table) {
  const struct {
    char32_t code_point;
    bool local_part, domain;
  } cases[] = {
      {0x80, false, false},    // the first C1 control
      {0xF6, true, true},      // ö, valid
      {0x4E2D, true, true},    // 中, valid
      {0x2764, true, true},    // ❤, valid
      {0x85, false, false},    // C1 and White_Space
      {0x9F, false, false},    // the last C1 control
      {0xA0, false, false},    // no-break space
      {0x2028, false, false},  // line separator
      {0x3000, false, false},  // ideographic space
      {0xC0, true, false},     // À: mapped to à
      {0xFF41, true, false},   // fullwidth a: mapped
      {0xFF20, true, false},   // fullwidth @: disallowed under STD3 rules
      {0x3002, true, false},   // ideographic full stop: mapped to "."
      {0x2024, true, false},   // one dot leader: disallowed
      {0x2488, true, false},   // "1.": disallowed
      {0xAD, true, false},     // soft hyphen: ignored
      {0x200B, true, false},   // zero-width space: ignored
      {0x200D, true, false},   // zero-width joiner: deviation
      {0xDF, true, false},     // sharp s: deviation
      {0x3C2, true, false},    // final sigma: deviation
      {0xFB01, true, false},   // fi ligature: mapped
      {0x2163, true, false},   // roman numeral four: mapped
      {0x1D400, true, false},  // mathematical bold A: mapped
      {0x0378, true, false},   // unassigned: disallowed
      {0x10FFFF, true, false}, // the last code point: disallowed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.code_point));
    EXPECT_EQ(is_local_part_code_point(c.code_point), c.local_part);
    EXPECT_EQ(is_uts46_valid(c.code_point), c.domain);
  }
}

}  // namespace
}  // namespace velmora
