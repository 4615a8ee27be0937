#include "encoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "repeat.h"

namespace velmora {
namespace {

std::string encoded(const std::string& name) {
  escaped_name out;
  return std::string(encode_display_name(name, out));
}

TEST(EncodeDisplayName, Table) {
  const struct {
    std::string name;
    std::string encoded;
  } cases[] = {
      {"Name", "Name"},
      {"a b", "a_b"},
      {"", ""},
      {"?_", "=3F=5F"},
      {"snake_case", "snake=5Fcase"},
      {"a_ b", "a=5F_b"},
      {"a?b", "a=3Fb"},
      {"Doe, John", "Doe=2C_John"},
      {"\"()\",:;[\\]", "=22=28=29=22=2C=3A=3B=5B=5C=5D"},
      {"O'Brien", "O=27Brien"},
      {"!*+-/", "!*+-/"},
      {"#$%&'<>@^`{|}~", "=23=24=25=26=27=3C=3E=40=5E=60=7B=7C=7D=7E"},
      {".", "=2E"},
      {".x", "=2Ex"},
      {"x.", "x=2E"},
      {" .", "_=2E"},
      {"J. R. R. Tolkien", "J=2E_R=2E_R=2E_Tolkien"},
      {"a=b", "a=3Db"},
      {"\x01\t\n\x1F", "=01=09=0A=1F"},
      {"~\x7F\x80\xFF", "=7E=7F=80=FF"},
      {"\r\v\f", "=0D=0B=0C"},
      {"J\xF6rg M\xFCller", "J=F6rg_M=FCller"},
      {"J\xC3\xB6rg", "J=C3=B6rg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encoded(c.name), c.encoded);
  }
}

// Every byte value after another byte: only letters, digits and "!*+-/"
// are raw, as RFC 2047 allows them in a phrase; a space is "_"; every
// other byte is "=" and two upper-case hex digits.
TEST(EncodeDisplayName, EveryByte) {
  constexpr std::string_view raw =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!*+-/";
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char byte = static_cast<char>(b);
    char expected[5];
    if (b == ' ')
      std::snprintf(expected, sizeof expected, "x_");
    else if (raw.find(byte) != std::string_view::npos)
      std::snprintf(expected, sizeof expected, "x%c", byte);
    else
      std::snprintf(expected, sizeof expected, "x=%02X", b);
    EXPECT_EQ(encoded(std::string{'x', byte}), expected);
  }
}

// Long names, up to the longest there can be: no byte may be lost or
// doubled, whatever mix of bytes stands beside it.
TEST(EncodeDisplayName, LongNames) {
  const struct {
    std::string unit;
    std::string encoded_unit;
    std::size_t repeats;
  } cases[] = {
      {"\xE9", "=E9", max_argument_bytes},
      {"a", "a", max_argument_bytes},
      {"=", "=3D", max_argument_bytes},
      {"a_\xE9.", "a=5F=E9=2E", 255},
      {"ab\xE9", "ab=E9", 341},
      {times("\xE9", 31) + "a", times("=E9", 31) + "a", 31},
      {times("\xC3", 33) + "?", times("=C3", 33) + "=3F", 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded_unit);
    EXPECT_EQ(encoded(times(c.unit, c.repeats)), times(c.encoded_unit, c.repeats));
  }
}

TEST(EncodeDisplayName, LongestName) {
  // (Appended, not concatenated: g++ 12 warns falsely on "literal" + string.)
  std::string longest(".");
  longest += times("\xFF", max_argument_bytes - 1);
  std::string expected("=2E");
  expected += times("=FF", max_argument_bytes - 1);
  EXPECT_EQ(encoded(longest), expected);
}

}  // namespace
}  // namespace velmora
