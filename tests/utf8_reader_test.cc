#include "utf8_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "repeat.h"

namespace velmora {
namespace {

// What TSCII's byte 0x82 reads as: four code points from one byte.
const std::string tscii_82 = "\u0BB8\u0BCD\u0BB0\u0BC0";

TEST(ReadAsUtf8, Table) {
  const struct {
    std::string text;
    const char* charset;
    std::string expected;  // ignored where `readable` is false
    bool readable;
  } cases[] = {
      {"b\xC3\xBC" "cher.example", "UTF-8", "b\xC3\xBC" "cher.example", true},
      {"", "UTF-8", "", true},
      {"example.com", "", "example.com", true},
      // CP1258 keeps the last character back until the end of the input.
      {"ba.com", "CP1258", "ba.com", true},
      {"ba.co\xCC", "CP1258", "ba.c\xC3\xB2", true},  // o and a combining grave: U+00F2
      // Results longer than the text: the buffer grows.
      {times("\xFC", 100), "ISO-8859-1", times("\xC3\xBC", 100), true},
      {times("\x82", 300), "TSCII", times(tscii_82, 300), true},
      // Eight labels alike read alike, wherever the buffer ran out.
      {times("\x82\x82\x82.", 8) + "in", "TSCII", times(tscii_82 + tscii_82 + tscii_82 + ".", 8) + "in", true},
      {"x.com+AA0ACg-", "UTF-7", "x.com\r\n", true},
      {"\x81\x25\x82", "IBM037", "a\nb", true},
      // Unreadable.
      {"b+AAA-c.com", "UTF-7", "", false},
      {"a\x82", "SHIFT_JIS", "", false},
      {"N", "UTF-16", "", false},
      {"b\xC3(.example", "UTF-8", "", false},
      {"example.b\xC3", "UTF-8", "", false},
      {"\xF4\x90\x80\x80.com", "UTF-8", "", false},
      {"\xED\xA0\x80.com", "UTF-8", "", false},
      {"\xF8\x88\x80\x80\x80.com", "UTF-8", "", false},
      {"b\xC3\xBC" "cher", "", "", false},
      {"example.com", "NO-SUCH-CHARSET", "", false},
      // UTF-8 is checked, not converted; a language suffix is set aside.
      {"b\xC3\xBC" "cher", "utf8*de", "b\xC3\xBC" "cher", true},
      {"b\xFC" "cher", "ISO-8859-1*de", "b\xC3\xBC" "cher", true},
      {"b\xFC" "cher", "UTF-8", "", false},
      {"\xC0\xAE", "UTF-8", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.charset << ": " << testing::PrintToString(c.text));
    outcome<utf8_text> utf8 = read_as_utf8(c.text.c_str(), c.charset);
    if (c.readable) {
      ASSERT_TRUE(utf8);
      EXPECT_EQ(std::string(utf8.value().text), c.expected);
    } else {
      ASSERT_FALSE(utf8);
      EXPECT_EQ(utf8.error().kind, failure_kind::unreadable);
    }
  }
}

// UTF-8 is read as it is: no copy, no conversion.
TEST(ReadAsUtf8, Utf8IsTheTextItself) {
  const char* text = "b\xC3\xBC" "cher.example";
  outcome<utf8_text> utf8 = read_as_utf8(text, "UTF-8");
  ASSERT_TRUE(utf8);
  EXPECT_EQ(utf8.value().text, text);
  EXPECT_EQ(utf8.value().owned, nullptr);
}

// A display name must be text in its label's character set; a label iconv
// does not know, or an empty one, is not checked.
TEST(CheckNameText, Table) {
  const struct {
    std::string name;
    const char* label;
    bool passes;
  } cases[] = {
      {"J\xC3\xB6rg", "UTF-8", true},
      {"J\xF6rg", "UTF-8", false},
      {"J\xF6rg", "utf8", false},
      {"J\xF6rg", "UTF-8*fr", false},
      {"\xC0\xAE", "UTF-8", false},  // an overlong "."
      {"J\xF6rg", "ISO-8859-1", true},
      {"J\xF6rg", "ISO-8859-1*de", true},
      {"J\xF6rg", "NO-SUCH-CHARSET", true},
      {"J\xF6rg", "", true},
      {"x+AAo-y", "UTF-7", false},
      {"x+AA0-y", "UTF-7", false},
      {"x+AOk-y", "UTF-7", true},
      {"%x", "IBM037", false},
      {"\x82", "SHIFT_JIS", false},  // the first byte of a pair, cut short
      {"\x82\xA0", "SHIFT_JIS", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.label << ": " << testing::PrintToString(c.name));
    outcome<passed> checked = check_name_text(c.name, c.label);
    EXPECT_EQ(static_cast<bool>(checked), c.passes);
    if (!checked) {
      EXPECT_EQ(checked.error().kind, failure_kind::not_text);
    }
  }
}

TEST(IsStrictUtf8, Table) {
  const struct {
    std::string text;
    bool strict;
  } cases[] = {
      {"", true},
      {"ascii", true},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xE0\xA0\x80", true},
      {"\xED\x9F\xBF", true},  // U+D7FF
      {"\xEE\x80\x80", true},  // U+E000
      {"\xF0\x90\x80\x80", true},
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
      {"\x80", false},
      {"\xC0\x80", false},  // overlong
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},  // overlong
      {"\xED\xA0\x80", false},  // U+D800
      {"\xED\xBF\xBF", false},  // U+DFFF
      {"\xF0\x8F\xBF\xBF", false},  // overlong
      {"\xF4\x90\x80\x80", false},  // U+110000
      {"\xF5\x80\x80\x80", false},
      {"\xF8\x88\x80\x80\x80", false},
      {"\xFC\x84\x80\x80\x80\x80", false},
      {"\xC3", false},
      {"\xE2\x82", false},
      {"\xC3(", false},
      {"\xFE", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(is_strict_utf8(c.text), c.strict);
  }
}

}  // namespace
}  // namespace velmora
