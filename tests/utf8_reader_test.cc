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
      // Text of exactly the room's 4,096 bytes, and of one byte less: the
      // terminator needs a byte of its own (a sanitizer sees one written
      // past the room).
      {times("\x82", 341) + "aaaa", "TSCII", times(tscii_82, 341) + "aaaa", true},
      {times("\x82", 341) + "aaa", "TSCII", times(tscii_82, 341) + "aaa", true},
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
      {"example.com", "x-user-defined", "", false},
      {"b\xFC" "cher", "x-cp1252", "", false},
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
// must keep the argument's structure; a label iconv cannot open is refused,
// the empty label is not checked. The argument is `before`, the name,
// `after`.
TEST(ReadNameText, Table) {
  const struct {
    std::string before, name, after;
    const char* label;
    failure_kind refused;  // out_of_memory: passes
    std::string text;      // what it reads as, where it passes
  } cases[] = {
      {"", "J\xC3\xB6rg", " <a@b>", "UTF-8", failure_kind::out_of_memory, "J\xC3\xB6rg"},
      {"", "J\xF6rg", " <a@b>", "UTF-8", failure_kind::not_text, ""},
      {"", "J\xF6rg", " <a@b>", "utf8", failure_kind::not_text, ""},
      {"", "J\xF6rg", " <a@b>", "UTF-8*fr", failure_kind::not_text, ""},
      {"", "\xC0\xAE", " <a@b>", "UTF-8", failure_kind::not_text, ""},  // an overlong "."
      {"  ", "J\xF6rg", "\t<a@b>", "ISO-8859-1", failure_kind::out_of_memory, "J\xC3\xB6rg"},
      {"", "J\xF6rg", " <a@b>", "ISO-8859-1*de", failure_kind::out_of_memory, "J\xC3\xB6rg"},
      {"", "J\xF6rg", " <a@b>", "NO-SUCH-CHARSET", failure_kind::bad_label, ""},
      {"", "J", " <a@b>", "NO-SUCH-CHARSET", failure_kind::bad_label, ""},
      // The whole of a long label is asked of iconv: this one is unknown,
      // and this one is UTF-7.
      {"", "J\xF6rg", " <a@b>", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA*de",
       failure_kind::bad_label, ""},
      {"", "a+AAo-b", " <a@b>", "UTF-7//////////////////////////////////////////////////////////////////*x",
       failure_kind::not_text, ""},
      {"", "J\xF6rg", " <a@b>", "", failure_kind::out_of_memory, "J\xF6rg"},
      {"", "x+AAo-y", " <a@b>", "UTF-7", failure_kind::not_text, ""},
      {"", "x+AAo-y", " <a@b>", "UTF-7*en", failure_kind::not_text, ""},
      {"", "x+AA0-y", " <a@b>", "UTF-7", failure_kind::not_text, ""},
      {"", "x+AOk-y", " <a@b>", "UTF-7", failure_kind::out_of_memory, "x\xC3\xA9y"},
      // What the splitter cannot see: "<", "@" and ">" the character set makes.
      {"", "x+ADw-evil+AEA-attacker.example+AD4-+ACw-", " <a@b>", "UTF-7", failure_kind::not_text, ""},
      {"", "+AEA-", " <a@b>", "UTF-7", failure_kind::not_text, ""},
      {"", "\xC5\x85\x4C\x85\xA5\x85\x7C\x85\xA5\x89\x93\x4B\x83\x96\x94\x6E", " <a@b>", "IBM037",
       failure_kind::not_text, ""},
      {"", "%x", " <a@b>", "IBM037", failure_kind::not_text, ""},
      {"", "\x82", " <a@b>", "SHIFT_JIS", failure_kind::not_text, ""},  // the first byte of a pair, cut short
      {"", "x\x82\xA0", " <a@b>", "SHIFT_JIS", failure_kind::out_of_memory, "x\xE3\x81\x82"},
      // A second byte of "[", "\" or "]" is escaped in the word: readers decode it.
      {"", "\x83\x5C", " <a@b>", "SHIFT_JIS", failure_kind::out_of_memory, "\xE3\x82\xBD"},
      {"", "\xB3\x5C", " <a@b>", "BIG5", failure_kind::out_of_memory, "\xE8\xA8\xB1"},
      // A shift state that runs on past the name's end: ISO-2022-JP left in
      // JIS mode reads what follows as kanji.
      {"", "\x1B$B$\"", " <a@b>", "ISO-2022-JP", failure_kind::not_text, ""},
      {"", "\x1B$B$\"\x1B(B", " <a@b>", "ISO-2022-JP", failure_kind::out_of_memory, "\xE3\x81\x82"},
      // UTF-16 reads the "<" that ends the name as part of a character.
      {"", "AA", "<A@b", "UTF-16BE", failure_kind::not_text, ""},
      // Labels some mail readers know that iconv does not open, in any case
      // and with a language suffix, and labels glibc has no converter for.
      {"", "\xB1\xE8", " <a@b>", "ks_c_5601-1987", failure_kind::bad_label, ""},
      {"", "\xB1\xE8", " <a@b>", "KS_C_5601-1987*ko", failure_kind::bad_label, ""},
      {"", "\xFC", " <a@b>", "x-cp1252", failure_kind::bad_label, ""},
      {"", "\xC3\xBC", " <a@b>", "unicode-1-1-utf-8", failure_kind::bad_label, ""},
      {"", "x", " <a@b>", "x-user-defined", failure_kind::bad_label, ""},
      {"", "x", " <a@b>", "hz-gb-2312", failure_kind::bad_label, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.label << ": " << testing::PrintToString(c.name));
    const std::string argument = c.before + c.name + c.after;
    const std::string_view name(argument.data() + c.before.size(), c.name.size());
    name_text_buffers room;
    outcome<std::string_view> read = read_name_text(argument, name, c.label, room);
    if (c.refused == failure_kind::out_of_memory) {
      ASSERT_TRUE(read);
      EXPECT_EQ(std::string(read.value()), c.text);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().kind, c.refused);
    }
  }
}

}  // namespace
}  // namespace velmora
