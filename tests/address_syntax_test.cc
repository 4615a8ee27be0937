#include "address_syntax.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

TEST(IsValidLocalPart, Table) {
  const struct {
    std::string local_part;
    bool valid;
  } cases[] = {
      {"user", true},
      {"a..b", true},
      {".a.", true},
      {"O'Brien+tag", true},
      {"!#$%&'*+-/=?^_`{|}~", true},
      {"J\xC3\xB6rg", true},
      {" a ", true},
      {"\ta", true},
      {"\"john doe\"", true},
      {"\"a,b\"", true},
      {"\"a\\\"b\"", true},
      {"\"a\\\\b\"", true},
      {"\"tab\there\"", true},
      {"\"J\xC3\xB6rg\"", true},
      {"\"\\\xC3\xB6\"", true},
      {"", false},
      {"  ", false},
      {"\"\"", false},
      {"\"", false},
      {"\"a", false},
      {"\"a\"b", false},
      {"a\"b\"", false},
      {"\"a\"b\"", false},
      {"\"a\\\"", false},
      {"\"a\x01\"", false},
      {"\"a\x7F\"", false},
      {"\"a\\\x01\"", false},
      {"bob, Eve <eve", false},
      {"a,b", false},
      {"3 <j", false},
      {"a b", false},
      {"a(b)", false},
      {"a;b", false},
      {"a:b", false},
      {"a\\b", false},
      {"[a]", false},
      {"a\x01", false},
      {"a\x7F", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.local_part));
    EXPECT_EQ(is_valid_local_part(c.local_part), c.valid);
  }
}

TEST(IsValidDomain, Table) {
  const struct {
    std::string domain;
    bool valid;
  } cases[] = {
      {"example.com", true},
      {"x", true},
      {"_dmarc.example.com", true},
      {"b\xC3\xBC" "cher.example", true},
      {" example.com\t", true},
      {"[192.0.2.1]", true},
      {"[IPv6:2001:db8::1]", true},
      {"[ a b ]", false},
      {"[a\tb]", false},
      {"[]", true},
      {"", false},
      {" ", false},
      {"x..y", false},
      {".x", false},
      {"x.", false},
      {".", false},
      {"b@c", false},
      {"b c.de", false},
      {"a.de,y@b.de", false},
      {"[\\", false},
      {"[a\\]]", false},
      {"[a[b]", false},
      {"[a", false},
      {"[a]b", false},
      {"[\xC3\xBC]", false},
      {"[a\x01]", false},
      {"x\x01y", false},
      {"x(y)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.domain));
    EXPECT_EQ(is_valid_domain(c.domain), c.valid);
  }
}

TEST(IsConvertedDomain, Table) {
  const struct {
    std::string ascii;
    std::size_t labels;
    bool valid;
  } cases[] = {
      {"xn--bcher-kva.example", 2, true},
      {"a_b+c.example", 2, true},
      {"_dmarc.example.com", 3, true},
      {"a.b.c.d", 4, true},
      {"bank.com", 1, false},  // U+2024 became a dot
      {"x..com", 3, false},    // an ignored code point dropped
      {"", 1, false},
      {".", 2, false},
      {"example.com.", 3, false},
      {"x.com>, eve <eve@evil.com", 3, false},
      {"x.com\r\nbcc: victim@evil.com", 3, false},
      {"[192.0.2.1]", 4, false},
      {"b\xC3\xBC" "cher", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.ascii));
    EXPECT_EQ(is_converted_domain(c.ascii, c.labels), c.valid);
  }
}

TEST(IdnaLabelCount, Table) {
  const struct {
    std::string utf8;
    std::size_t labels;
  } cases[] = {
      {"", 1},
      {"example", 1},
      {"example.com", 2},
      {"a\xE3\x80\x82" "b\xEF\xBC\x8E" "c\xEF\xBD\xA1" "d", 4},  // ideographic and fullwidth dots
      {"bank\xE2\x80\xA4" "com", 1},                          // U+2024 is not a label separator
      {"x.\xC2\xAD.com", 3},
      {"example.com.", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(idna_label_count(c.utf8), c.labels);
  }
}

TEST(FrameBlanks, KeepsEveryByte) {
  const blank_framed framed = frame_blanks(" \ta.b\t ");
  EXPECT_EQ(framed.leading, " \t");
  EXPECT_EQ(framed.core, "a.b");
  EXPECT_EQ(framed.trailing, "\t ");
  EXPECT_EQ(frame_blanks("  ").core, "");
}

}  // namespace
}  // namespace velmora
