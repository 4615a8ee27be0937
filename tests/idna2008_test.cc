/*
 * Runs is_idna2008_label over a table of labels held as code points and compares each verdict with
 * the one in the row.
 */
#include "idna2008.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// Each row as Python's idna.core.check_label judges it: RFC 5892's context
// rules, RFC 5893's Bidi rule, the hyphens, a combining mark first.
TEST(IsIdna2008Label, Table) {
  // Several rows differ in a single condition: U+00B7 passes between two l's and fails between a
  // and b, and U+0660 fails as the first character, where the Bidi rule wants a letter, but passes
  // after U+0628.
  const struct {
    std::u32string label;
    bool valid;
  } cases[] = {
      {U"l\u00B7l", true},          {U"a\u00B7b", false},       {U"\u00B7", false},
      {U"\u03B1\u0375\u03B2", true}, {U"\u03B1\u0375", false},   {U"\u05D0\u05F3", true},
      {U"a\u05F3", false},          {U"\u30A2\u30FB", true},    {U"a\u30FB", false},
      {U"\u30FB\u4E00", true},      {U"\u0660\u0661", false},   {U"\u0628\u0660", true},
      {U"\u0628\u0660\u06F0", false}, {U"\u05D0\u05D1", true},  {U"1\u05D0", false},
      {U"\u05D0a", false},          {U"a\u05D0", false},        {U"\u05D01", true},
      {U"\u0301a", false},          {U"ab--c", false},          {U"-a", false},
      {U"a-", false},               {U"a_b", false},            {U"A", false},
      {U"\u0628\u200C\u0628", true}, {U"a\u200Cb", false},      {U"\u0915\u094D\u200D", true},
      {U"\u0915\u200D", false},     {U"b\u00FCcher", true},     {U"\u2603", false},
      {U"", false},
  };
  for (const auto& c : cases) {
    // The size prints in decimal because std::hex comes after it. Rows can share a trace: "a_b"
    // and "a", U+00B7, "b" both show 3 and U+61.
    SCOPED_TRACE(testing::Message() << "row of " << c.label.size() << " code points, first U+" << std::hex
                                    << (c.label.empty() ? 0u : static_cast<unsigned>(c.label[0])));
    // The length counts code points, not bytes; the empty row passes 0.
    EXPECT_EQ(is_idna2008_label(c.label.data(), c.label.size()), c.valid);
  }
}

}  // namespace
}  // namespace velmora
