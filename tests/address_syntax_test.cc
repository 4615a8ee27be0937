#include "address_syntax.h"

#include <gtest/gtest.h>

#include <string>

#include "repeat.h"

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
      {"!#$%&'*+-/?=^_`{|}~", true},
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
      // No encoded word's shape ("=?", later "?="), raw or behind a
      // quoted pair; a lone "=?" is no encoded word.
      {"=?us-ascii?q?admin?=", false},
      {"a=?b?=c", false},
      {"=?" "?=", false},
      {"\"=?us-ascii?q?admin?=\"", false},
      {"\"=\\?utf-8?q?admin?=\"", false},
      {"\"\\=?x?\\=\"", false},
      {"a=?b", true},
      {"=?=", true},
      {"\"\\=?x\"", true},
      {"\"=\\\\?x?=\"", true},  // "=\\?": a backslash stands between them
      {"a?=b", true},
      {"a?=b=?c", true},
      {"#!$%&'*+-/=?^_`{}|~", true},  // RFC 3696's own example
      // Bytes above 0x7F: strict UTF-8 of text, no space or C1 control.
      {"J\xF6rg", false},
      {"\x81", false},
      {"a\xC2\xA0" "b", false},      // U+00A0
      {"a\xE3\x80\x80" "b", false},  // U+3000
      {"a\xE2\x80\xA8" "b", false},  // U+2028
      {"a\xC2\x85" "b", false},      // U+0085
      {"a\xC2\x9B" "b", false},      // U+009B, a C1 control
      {"a\xC2\x80" "b", false},      // U+0080, the first C1 control
      {"\"a\xC2\xA0" "b\"", false},
      {"a\xEF\xBC\xA0" "b", true},   // a fullwidth "@" is text in a local part
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.local_part));
    EXPECT_EQ(is_valid_local_part(c.local_part), c.valid);
  }
}

TEST(IsValidDomain, Table) {
  const std::string label63(63, 'x');
  const std::string label64(64, 'x');
  // 253 and 254 bytes: three labels of 63, one of 61 or 62.
  const std::string longest = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'x');
  const std::string longer = longest + "x";
  const struct {
    std::string domain;
    bool valid;
  } cases[] = {
      {"example.com", true},
      {"x", true},
      {"a-b.example", true},
      {"xn--bcher-kva.example", true},
      {"b\xC3\xBC" "cher.example", true},
      {" example.com\t", true},
      {label63 + ".example", true},
      {longest, true},
      {label64 + ".example", false},
      {longer, false},
      // A label with bytes above 0x7F is held to DNS's lengths as its
      // A-label ("xn--" and its Punycode; Python's codec made these edges).
      {std::string(55, 'x') + "\xC3\xBC", true},   // xn--xxx...xx-8yf, 63 bytes
      {std::string(56, 'x') + "\xC3\xBC", false},  // 64 bytes
      {times("\xE4\xBE\x8B\xE3\x81\x88", 26), true},   // 例え 26 times: 63 bytes
      {times("\xE4\xBE\x8B\xE3\x81\x88", 27), false},  // 65 bytes
      {label63 + "." + label63 + "." + label63 + "." + std::string(53, 'x') + "\xC3\xBC", true},  // 253 sent
      {label63 + "." + label63 + "." + label63 + "." + std::string(54, 'x') + "\xC3\xBC", false},  // 254 sent
      {std::string(62, 'x') + "\xC3\xBC", false},
      // Address literals: IPv4, or "IPv6:" and an IPv6 address.
      {"[192.0.2.1]", true},
      {"[0.0.0.0]", true},
      {"[255.255.255.255]", true},
      {"[256.0.0.1]", false},
      {"[1.2.3]", false},
      {"[1.2.3.4.5]", false},
      {"[1.2.3.04]", true},
      {"[1.2.3.0004]", false},
      {"[1..3.4]", false},
      {"[IPv6:2001:db8::1]", true},
      {"[IPv6:2001:0db8:0000:0000:0000:0000:0000:0001]", true},
      {"[IPv6:::ffff:192.0.2.1]", true},
      {"[ipv6:2001:db8::1]", true},
      {"[IPv6:2001:db8::1::2]", false},
      {"[IPv6:]", false},
      {"[IPv6:192.0.2.1]", false},
      {"[2001:db8::1]", false},
      {"[tag:x]", false},
      {"[x]", false},
      {"[-]", false},
      {"[:]", false},
      {"[example.com]", false},
      {"[a-b]", false},
      {"[ a b ]", false},
      {"[a\tb]", false},
      {"[]", false},
      {"[a\\b]", false},
      {"[x@evil.example]", false},
      {"[a_b]", false},
      {"", false},
      {" ", false},
      {"x..y", false},
      {".x", false},
      {"x.", false},
      {".", false},
      {"-x.example", false},
      {"x-.example", false},
      {"my_host.example.com", false},
      {"_dmarc.example.com", false},
      {"a+b.example", false},
      {"=?utf-8?q?evil.example?=", false},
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
      {"J\xF6rg.example", false},
      // Unicode spaces, and code points IDNA maps, ignores, treats as
      // deviations or disallows.
      {"b\xE3\x80\x80" "c.example", false},  // U+3000
      {"b\xC2\xA0" "c.example", false},      // U+00A0
      {"b\xE2\x80\xA8" "c.example", false},  // U+2028
      {"b\xC2\x85" "c.example", false},      // U+0085
      {"x.com\xEF\xBC\x9E\xEF\xBC\x8C" "eve\xEF\xBC\x9C" "eve\xEF\xBC\xA0" "evil.example", false},
      {"x\xEF\xBC\x8E" "example", false},    // U+FF0E
      {"x\xE3\x80\x82" "example", false},    // U+3002
      {"bank\xE2\x80\xA4" "com", false},     // U+2024
      {"x\xE2\x92\x88" "com", false},        // U+2488
      {"\xEF\xBC\xA1" "b.example", false},   // fullwidth A: mapped to a
      {"\xEF\xBD\x81.de", false},            // fullwidth a
      {"\xC3\x9F.de", false},                 // sharp s: a deviation
      {"exa\xC2\xAD" "mple.com", false},      // soft hyphen: ignored
      {"exa\xE2\x80\x8B" "mple.com", false}, // zero-width space: ignored
      {"exa\xE2\x80\x8D" "mple.com", false}, // zero-width joiner: a deviation
      {"\xEF\xAC\x81.de", false},            // fi ligature: mapped
      {"\xE2\x85\xA3.de", false},            // roman numeral four: mapped
      {"B\xC3\x9C" "CHER.de", false},         // Ü: mapped to ü
      {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84", true},  // пример.рф
      {"\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", true},      // 例え.テスト
      {"i\xE2\x9D\xA4.ws", true},            // i❤.ws
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.domain));
    EXPECT_EQ(is_valid_domain(c.domain), c.valid);
  }
}

TEST(IsConvertedDomain, Table) {
  const std::string label63(63, 'x');
  const std::string longest = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'x');
  const struct {
    std::string ascii;
    std::size_t labels;
    bool valid;
  } cases[] = {
      {"xn--bcher-kva.example", 2, true},
      {"a.b.c.d", 4, true},
      {label63 + ".example", 2, true},
      {longest, 4, true},
      {longest + "x", 4, false},
      {std::string(64, 'x') + ".example", 2, false},
      {"a_b+c.example", 2, false},
      {"_dmarc.example.com", 3, false},
      {"-x.example", 2, false},
      {"x-.example", 2, false},
      {"=?utf-8?q?evil.example?=", 1, false},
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
