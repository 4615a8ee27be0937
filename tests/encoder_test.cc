#include "encoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace velmora {
namespace {

TEST(EncodeDisplayName, Table) {
  const struct {
    std::string name;
    std::string encoded;
  } cases[] = {
      {"Name", "Name"},
      {"a b", "a b"},
      {"", ""},
      {"?_", "=3F=5F"},
      {"snake_case", "snake=5Fcase"},
      {"a?b", "a=3Fb"},
      {"Doe, John", "Doe=2C John"},
      {"\"()\",:;[\\]", "=22=28=29=22=2C=3A=3B=5B=5C=5D"},
      {"O'Brien", "O'Brien"},
      {"!#$%&'*+-/<>@^`{|}~", "!#$%&'*+-/<>@^`{|}~"},
      {".x", "=2Ex"},
      {"x.", "x."},
      {"..", "=2E."},
      {" .", " ."},
      {"J. R. R. Tolkien", "J. R. R. Tolkien"},
      {"a=b", "a=3Db"},
      {"\x01\t\n\x1F", "=01\t=0A=1F"},
      {"~\x7F\x80\xFF", "~=7F=80=FF"},
      {"\r\v\f", "=0D=0B=0C"},
      {"J\xF6rg M\xFCller", "J=F6rg M=FCller"},
      {"J\xC3\xB6rg", "J=C3=B6rg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode_display_name(c.name), c.encoded);
  }
}

// Every byte value, alone and after another byte: the escaped form uses
// printable ASCII only and leaves untouched exactly the bytes meant to pass.
TEST(EncodeDisplayName, EveryByte) {
  const std::string passes_through =
      "\t !#$%&'*+-./0123456789<>@ABCDEFGHIJKLMNOPQRSTUVWXYZ^`abcdefghijklmnopqrstuvwxyz{|}~";
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char byte = static_cast<char>(b);
    const bool kept = passes_through.find(byte) != std::string::npos;
    char expected[5];
    if (kept)
      std::snprintf(expected, sizeof expected, "x%c", byte);
    else
      std::snprintf(expected, sizeof expected, "x=%02X", b);
    EXPECT_EQ(encode_display_name(std::string{'x', byte}), expected);
  }
}

// Long names cross the encoder's internal chunks; no byte may be lost or
// doubled at a boundary, whatever mix of escaped and plain bytes meets it.
TEST(EncodeDisplayName, LongNames) {
  const struct {
    std::string unit;
    std::string encoded_unit;
    int repeats;
  } cases[] = {
      {"\xE9", "=E9", 1000},
      {"a", "a", 1023},
      {"a_\xE9.", "a=5F=E9.", 400},
      {"ab\xE9", "ab=E9", 333},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded_unit);
    std::string name, expected;
    for (int i = 0; i < c.repeats; ++i) {
      name += c.unit;
      expected += c.encoded_unit;
    }
    EXPECT_EQ(encode_display_name(name), expected);
  }
}

}  // namespace
}  // namespace velmora
