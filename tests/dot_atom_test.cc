/*
 * Checks the byte filter for dot-atom text and the step that takes over a converted domain. The
 * first two tests feed the filter plain C strings; the table test hands over heap copies and looks
 * at either the value or the error, never both.
 */
#include "dot_atom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace velmora {
namespace {

TEST(HoldsOnlyDotAtomCharacters, EveryByte) {
  const std::string allowed =
      "!#$%&'*+-./0123456789=?ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`abcdefghijklmnopqrstuvwxyz{|}~";
  // Starts at 1 because a zero byte would end the C string early. The neighbours "a" and "b" are
  // allowed, so the byte between them alone decides the result.
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string text = std::string("a") + static_cast<char>(b) + "b";
    EXPECT_EQ(holds_only_dot_atom_characters(text.c_str()), allowed.find(static_cast<char>(b)) != std::string::npos);
  }
}

// Bytes alone decide, not where the dots stand: the libraries rule on those.
TEST(HoldsOnlyDotAtomCharacters, Shapes) {
  for (const char* text : {"", ".", "a..b", ".a.", "xn--bcher-kva.example", "_dmarc.example.com"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(holds_only_dot_atom_characters(text));
  }
}

TEST(AcceptConvertedDomain, Table) {
  const struct {
    const char* converted;
    const char* refusal;  // nullptr: accepted as it is
  } cases[] = {
      {"xn--bcher-kva.example", nullptr},
      {"a_b+c.example", nullptr},
      {"x.com>, eve <eve@evil.com", "not valid domain"},
      {"x.com\r\nbcc: victim@evil.com", "not valid domain"},
      {"[192.0.2.1]", "not valid domain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.converted);
    outcome<converted_domain> accepted = accept_converted_domain(malloced_string(strdup(c.converted)));
    if (c.refusal == nullptr) {
      ASSERT_FALSE(accepted.error);
      EXPECT_STREQ(accepted.value.text, c.converted);
      // Compares pointers, not characters: the accepted text must be the very buffer handed over,
      // still held by its owner.
      EXPECT_EQ(accepted.value.text, accepted.value.owned.get());
    } else {
      ASSERT_TRUE(accepted.error);
      EXPECT_STREQ(accepted.error->text, c.refusal);
    }
  }
}

}  // namespace
}  // namespace velmora
