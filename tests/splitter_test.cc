/*
 * Table-driven tests run the address splitter on mutable copies of literal inputs and check either
 * the pieces it returns or the kind of failure. Each row gets a fresh copy, because splitting
 * writes terminators into the text it is given. The pieces are pointers into that copy, so the
 * fixture holding it has to stay alive while they are compared. One test covers accepted inputs,
 * one the addresses of the pieces, and one the refusals along with which check wins when several
 * apply.
 */
#include "splitter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>


namespace velmora {
namespace {

// Typed as a C string so that it can fill a table cell and be compared with a view's data pointer.
constexpr const char* absent = nullptr;

struct split_case {
  const char* input;
  const char* display_name;  // absent when there is none
  const char* local_part;
  const char* domain;
};

// Runs the splitter on a fresh working copy of `input`.
struct working_copy_fixture {
  // The copy is unbounded, so a new row's input must fit in `working_copy_size` with its
  // terminator.
  explicit working_copy_fixture(const char* input) { std::strcpy(copy, input); }
  outcome<address_parts> split() { return split_address(copy); }
  char copy[working_copy_size];
};

// The first "<" opens the address and the first "@" divides it: "a<b <x@y>" gives the name "a" and
// the local part "b <x", and "a@b@c" gives the domain "b@c". Blanks are trimmed around the name
// but kept inside the brackets.
TEST(SplitAddress, Pieces) {
  const split_case cases[] = {
      {"user@example.com", absent, "user", "example.com"},
      {"<user@example.com>", absent, "user", "example.com"},
      {"name <user@example.com>", "name", "user", "example.com"},
      {"a <x@y>", "a", "x", "y"},
      {"  ab  <x@y>", "ab", "x", "y"},
      {"   <x@y>", absent, "x", "y"},
      {"\tab\t<x@y>", "ab", "x", "y"},
      {" \t\n\v\f\rab\r\f\v\n\t <x@y>", "ab", "x", "y"},
      {"a b <x@y>", "a b", "x", "y"},
      {"n<x@y> \t", "n", "x", "y"},
      {" a<x@y>", "a", "x", "y"},
      {"x@y>", absent, "x", "y"},
      {"n <x@y", "n", "x", "y"},
      {"<x@y", absent, "x", "y"},
      {"a@b@c", absent, "a", "b@c"},
      {"a<b <x@y>", "a", "b <x", "y"},
      {"@@", absent, "", "@"},
      {"Name < a@b >", "Name", " a", "b "},
      {" a@b", absent, " a", "b"},
      {"\xA0" "ab <x@y>", "\xA0" "ab", "x", "y"},
      {"ab\xA0 <x@y>", "ab\xA0", "x", "y"},
      {"@", absent, "", ""},
      {"<@>", absent, "", ""},
      {"\"Doe, John\" <x@y>", "\"Doe, John\"", "x", "y"},
      // Line breaks at the name's ends are white space and trimmed away.
      {"Jane\n <j@x>", "Jane", "j", "x"},
      {"\r\n<x@y>", absent, "x", "y"},
  };
  for (const split_case& c : cases) {
    SCOPED_TRACE(c.input);
    working_copy_fixture fixture(c.input);
    outcome<address_parts> split = fixture.split();
    // A failed assertion leaves the whole test, so `value()` is reached only on success and later
    // rows do not run.
    ASSERT_TRUE(split) << static_cast<int>(split.error().kind);
    const address_parts& parts = split.value();
    // A missing name is a null view, not merely an empty one; a name of blanks alone, as in "
    // <x@y>", counts as missing.
    if (c.display_name == absent) {
      EXPECT_EQ(parts.display_name.data(), absent);
    } else {
      EXPECT_EQ(parts.display_name, c.display_name);
      // The view ends where the trimmed name is terminated in the copy.
      EXPECT_EQ(parts.display_name.data()[parts.display_name.size()], '\0');
    }
    EXPECT_STREQ(parts.local_part, c.local_part);
    EXPECT_STREQ(parts.domain, c.domain);
  }
}

TEST(SplitAddress, PiecesPointIntoTheWorkingCopy) {
  working_copy_fixture fixture("n <x@y>");
  address_parts parts = fixture.split().value();
  // These compare addresses, not text. In "n <x@y>" the name starts at offset 0, "x" at 3 and "y"
  // at 5.
  EXPECT_EQ(parts.display_name.data(), fixture.copy);
  EXPECT_EQ(parts.local_part, fixture.copy + 3);
  EXPECT_EQ(parts.domain, fixture.copy + 5);
}

// Several rows break more than one rule, and the expected kind fixes which is reported: "x@y> <z"
// has text after the address, yet the misplaced left bracket is named.
TEST(SplitAddress, Refusals) {
  const struct {
    const char* input;
    failure_kind kind;
  } cases[] = {
      {"xy", failure_kind::no_at},
      {"", failure_kind::no_at},
      {"n <xy>", failure_kind::no_at},
      {"n >x@y", failure_kind::right_bracket_before_at},
      {"a>@b", failure_kind::right_bracket_before_at},
      {"a <>x@y", failure_kind::right_bracket_before_at},
      {"x@y <z>", failure_kind::left_bracket_after_at},
      {"x@<y>", failure_kind::left_bracket_after_at},
      {"x@y> <z", failure_kind::left_bracket_after_at},
      {"x\n@y", failure_kind::line_break},
      {"x@y\r", failure_kind::line_break},
      {"n <x@y\n", failure_kind::line_break},
      {"n <x@y\n.z>", failure_kind::line_break},
      {"n <\rx@y>", failure_kind::line_break},
      {"a\nb <x@y>", failure_kind::line_break},
      {"a\r\nBcc: z <x@y>", failure_kind::line_break},
      {" a\rb\n<x@y>", failure_kind::line_break},
      // The order checks come before the line-break check.
      {"x\n@<y>", failure_kind::left_bracket_after_at},
      {"n\n>x@y", failure_kind::right_bracket_before_at},
      {"a\nb >x@y", failure_kind::right_bracket_before_at},
      {"a\nb@<y>", failure_kind::left_bracket_after_at},
      {"x\ny", failure_kind::no_at},
      // The right bracket's check comes before the left bracket's.
      {"x>@<y", failure_kind::right_bracket_before_at},
      // Only spaces and tabs may follow the address: a second address or a
      // header line would be dropped, or read by others.
      {"n<x@y>z", failure_kind::text_after_address},
      {"A <a@example.com>, B <b@example.com>", failure_kind::text_after_address},
      {"x@y> .", failure_kind::text_after_address},
      {"x@y>\x01", failure_kind::text_after_address},
      {"n <x@y>\r\nBcc: z@w", failure_kind::line_break},
      {"John <john@example.com>\nBcc: x@evil.example", failure_kind::line_break},
      {"n <x@y> \n", failure_kind::line_break},
      // It is the last check.
      {"a\nb <x@y>z", failure_kind::line_break},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    working_copy_fixture fixture(c.input);
    outcome<address_parts> split = fixture.split();
    // `error()` is read only once the split is known to have failed.
    ASSERT_FALSE(split) << "accepted";
    EXPECT_EQ(split.error().kind, c.kind);
  }
}

}  // namespace
}  // namespace velmora
