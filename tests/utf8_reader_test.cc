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
      // Results longer than the text: four bytes a byte fit every
      // single-byte and CJK set; TSCII's twelve take the heap.
      {times("\xFC", 1023), "ISO-8859-1", times("\xC3\xBC", 1023), true},
      {times("\xA4\xA2", 511), "EUC-JP", times("\xE3\x81\x82", 511), true},
      {times("\x82", 300), "TSCII", times(tscii_82, 300), true},
      {times("\x82", 1023), "TSCII", times(tscii_82, 1023), true},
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
    utf8_buffer buffer;
    outcome<const char*> utf8 = read_as_utf8(c.text.c_str(), c.charset, buffer);
    if (c.readable) {
      ASSERT_TRUE(utf8);
      EXPECT_EQ(std::string(utf8.value()), c.expected);
    } else {
      ASSERT_FALSE(utf8);
      EXPECT_EQ(utf8.error().kind, failure_kind::unreadable);
    }
  }
}

// UTF-8 is read as it is: no copy, no conversion.
TEST(ReadAsUtf8, Utf8IsTheTextItself) {
  const char* text = "b\xC3\xBC" "cher.example";
  utf8_buffer buffer;
  outcome<const char*> utf8 = read_as_utf8(text, "UTF-8", buffer);
  ASSERT_TRUE(utf8);
  EXPECT_EQ(utf8.value(), text);
  EXPECT_EQ(buffer.heap, nullptr);
}

// A display name must be text in its label's character set, and the label
// must keep the argument's structure; a label iconv does not know, or an
// empty one, is not checked. The argument is `before`, the name, `after`.
TEST(CheckNameText, Table) {
  const struct {
    std::string before, name, after;
    const char* label;
    bool passes;
  } cases[] = {
      {"", "J\xC3\xB6rg", " <a@b>", "UTF-8", true},
      {"", "J\xF6rg", " <a@b>", "UTF-8", false},
      {"", "J\xF6rg", " <a@b>", "utf8", false},
      {"", "J\xF6rg", " <a@b>", "UTF-8*fr", false},
      {"", "\xC0\xAE", " <a@b>", "UTF-8", false},  // an overlong "."
      {"  ", "J\xF6rg", "\t<a@b>", "ISO-8859-1", true},
      {"", "J\xF6rg", " <a@b>", "ISO-8859-1*de", true},
      {"", "J\xF6rg", " <a@b>", "NO-SUCH-CHARSET", true},
      // The whole of a long label is asked of iconv: this one is unknown,
      // and this one is UTF-7.
      {"", "J\xF6rg", " <a@b>", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA*de", true},
      {"", "a+AAo-b", " <a@b>", "UTF-7//////////////////////////////////////////////////////////////////*x", false},
      {"", "J\xF6rg", " <a@b>", "", true},
      {"", "x+AAo-y", " <a@b>", "UTF-7", false},
      {"", "x+AAo-y", " <a@b>", "UTF-7*en", false},
      {"", "x+AA0-y", " <a@b>", "UTF-7", false},
      {"", "x+AOk-y", " <a@b>", "UTF-7", true},
      // What the splitter cannot see: "<", "@" and ">" the character set makes.
      {"", "x+ADw-evil+AEA-attacker.example+AD4-+ACw-", " <a@b>", "UTF-7", false},
      {"", "\xC5\x85\x4C\x85\xA5\x85\x7C\x85\xA5\x89\x93\x4B\x83\x96\x94\x6E", " <a@b>", "IBM037", false},
      {"", "%x", " <a@b>", "IBM037", false},
      {"", "\x82", " <a@b>", "SHIFT_JIS", false},  // the first byte of a pair, cut short
      {"", "x\x82\xA0", " <a@b>", "SHIFT_JIS", true},
      // A second byte of "[", "\" or "]" is escaped in the word: readers decode it.
      {"", "\x83\x5C", " <a@b>", "SHIFT_JIS", true},
      {"", "\xB3\x5C", " <a@b>", "BIG5", true},
      // A shift state that runs on past the name's end: ISO-2022-JP left in
      // JIS mode reads what follows as kanji.
      {"", "\x1B$B$\"", " <a@b>", "ISO-2022-JP", false},
      {"", "\x1B$B$\"\x1B(B", " <a@b>", "ISO-2022-JP", true},
      // UTF-16 reads the "<" that ends the name as part of a character.
      {"", "AA", "<A@b", "UTF-16BE", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.label << ": " << testing::PrintToString(c.name));
    const std::string argument = c.before + c.name + c.after;
    const std::string_view name(argument.data() + c.before.size(), c.name.size());
    outcome<passed> checked = check_name_text(argument, name, c.label);
    EXPECT_EQ(static_cast<bool>(checked), c.passes);
    if (!checked) {
      EXPECT_EQ(checked.error().kind, failure_kind::not_text);
    }
  }
}

}  // namespace
}  // namespace velmora
