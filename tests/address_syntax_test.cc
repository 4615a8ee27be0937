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
      {"\"a..b\"", true},
      {"\"a b\"", true},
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
      // A quoted local part that a sender dropping its quotes would split
      // or read as a comment.
      {"\"a,b\"", false},
      {"\"a(b)\"", false},
      {"\"a\\,b\"", false},
      {"\"a)\"", false},
      // What shows or normalises as another address: a combining mark
      // first (it sits on the "<" or the quote), a code point NFC makes a
      // special, format characters, private use, noncharacters, unassigned.
      {"\xCC\xB8me", false},                // U+0338 first
      {"\"\xCC\x80me\"", false},            // U+0300 first in quotes
      {"e\xCC\x81mile", true},              // a mark that is not first
      {"me.\xCD\xBE", false},               // U+037E: ";" under NFC
      {"\"me.\xCD\xBE\"", true},            // inside quotes a ";" is text
      {"a\xE2\x80\x8B" "b", false},         // U+200B
      {"\xE2\x80\xAD" "forward-\xE2\x80\xAE" "reversed", false},  // U+202D, U+202E
      {"a\xC2\xAD" "b", false},             // U+00AD
      {"a\xEF\xBB\xBF" "b", false},         // U+FEFF
      {"a\xE2\x81\xA6" "b", false},         // U+2066
      {"a\xF3\xA0\x80\x81" "b", false},     // U+E0001, a tag
      {"a\xEE\x80\x80" "b", false},         // U+E000, private use
      {"a\xF4\x8F\xB7\xAF" "b", false},     // U+10FDEF, private use
      {"a\xEF\xB7\x90" "b", false},         // U+FDD0, a noncharacter
      {"a\xEF\xBF\xBF" "b", false},         // U+FFFF
      {"a\xCD\xB8" "b", false},             // U+0378, unassigned
      // Scripts, symbols, and the joiners where RFC 5892 takes them.
      {"\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D", true},  // தமிழ்
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", true},                  // שלום
      {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", true},                  // سلام
      {"\xF0\x9F\x98\x80", true},                                    // 😀
      {"\xE2\x89\xA0", true},                                        // ≠
      {"\xD8\xB9\xD9\x84\xDB\x8C\xE2\x80\x8C\xD8\xB1\xD8\xB6\xD8\xA7", true},  // علی‌رضا, ZWNJ
      {"\xE0\xB7\x81\xE0\xB7\x8A\xE2\x80\x8D\xE0\xB6\xBB\xE0\xB7\x93", true},  // ශ්‍රී, ZWJ
      {"\xE0\xB4\x85\xE0\xB4\xB5\xE0\xB4\xA8\xE0\xB5\x8D\xE2\x80\x8D", true},  // അവന്‍, ZWJ
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", false},    // 👨‍👩: ZWJ between emoji
      {"\xE2\x80\x8C" "ab", false},                                  // a bare ZWNJ first
      {"a\xE2\x80\x8D", false},                                      // a bare ZWJ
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
      {"[1.2.3.04]", false},
      {"[010.0.0.1]", false},
      {"[192.168.100.10]", true},
      {"[0.0.0.0]", true},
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
      // IDNA2008's label rules, on the label in NFC with ASCII letters
      // in lower case.
      {"col\xC2\xB7lecci\xC3\xB3.cat", true},                          // col·lecció
      {"\xE3\x82\xA2\xE3\x83\xBB\xE3\x82\xA4.jp", true},           // ア・イ
      {"\xD9\x85\xD8\xAB\xD8\xA7\xD9\x84.\xD8\xA5\xD8\xAE\xD8\xAA\xD8\xA8\xD8\xA7\xD8\xB1", true},  // مثال.إختبار
      {"\xD7\x93\xD7\x95\xD7\x92\xD7\x9E\xD7\x94.\xD7\x98\xD7\xA2\xD7\xA1\xD7\x98", true},  // דוגמה.טעסט
      {"\xE0\xAE\x87\xE0\xAE\xA8\xE0\xAF\x8D\xE0\xAE\xA4\xE0\xAE\xBF\xE0\xAE\xAF\xE0\xAE\xBE.in", true},  // இந்தியா
      {"B\xC3\xBC" "cher.example", true},
      {"bu\xCC\x88" "cher.example", true},  // NFD: a sender sends its NFC
      {"i\xE2\x9D\xA4.ws", false},          // i❤: UTS #46 keeps ❤, IDNA2008 does not
      {"a\xE2\x98\x83.example", false},      // ☃
      {"\xF0\x9F\x98\x80.example", false},  // 😀
      {"\xC2\xA9.example", false},            // ©
      {"x\xD9\x80.example", false},           // U+0640, tatweel
      {"a\xC2\xB7" "b.example", false},       // · outside l·l
      {"\xE3\x83\xBB.jp", false},            // ・ with no kana or Han
      {"a\xE3\x83\xBB" "b.jp", false},
      {"a\xD7\xB3.example", false},           // ׳ after a letter that is not Hebrew
      {"\xD9\xA0\xDB\xB0.example", false},  // Arabic-Indic and extended digits mixed
      {"1\xD7\x90.example", false},           // 1א: Bidi rule
      {"\xD7\x90" "a.example", false},        // אa
      {"\xCC\x81" "a.example", false},        // a combining mark first
      {"xn--\xC3\xBC.example", false},        // "--" in places 3 and 4
      // ASCII labels with "--" in places 3 and 4: true A-labels only.
      {"ab--c.example", false},
      {"r3---sn-abc.example.com", false},
      {"XN--BCHER-KVA.example", true},
      {"xn--n3h.example", true},               // ☃, which IDNA2003 allows
      {"xn--0.tld", false},
      {"xn--zz.tld", false},
      {"xn--a.tld", false},
      {"xn--abc.tld", false},                  // three C1 controls
      {"xn--bcher.tld", true},                 // ≆≎≈
      {"xn--ab-.tld", false},                  // no code point above U+007F
      {"xn--.tld", false},
      {"xn--tda.tld", true},                   // ü
      {"xn---tda.tld", false},                 // ü too, but not written as it encodes
      {"xn--u-ccb.tld", false},                // u and U+0308: not NFC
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
    bool valid_idna2008 = valid;  // where the A-labels must be IDNA2008's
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
      // True A-labels only, and IDNA2008's where asked.
      {"xn--abc.example", 2, false},
      {"r3---sn-abc.example", 2, false},
      {"xn--n3h.com", 2, true, false},  // ☃
      {"xn--uba.c", 2, true, false},    // ·
      {"XN--BCHER-KVA.example", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.ascii));
    EXPECT_EQ(is_converted_domain(c.ascii, c.labels, false), c.valid);
    EXPECT_EQ(is_converted_domain(c.ascii, c.labels, true), c.valid_idna2008);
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
