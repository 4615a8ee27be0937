#include "charset.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "scoped_env.h"

namespace velmora {
namespace {

// The plain C locale, however the C library spells its codeset, falls back
// to UTF-8; so do a locale that cannot be loaded and the C library's own
// UTF-8 locale. CHARSET, when set, wins as it is.
TEST(UserCharset, Table) {
  const struct {
    const char* charset;  // nullptr: unset
    const char* lc_all;
    const char* lang;
    const char* expected;
  } cases[] = {
      {nullptr, "C", nullptr, "UTF-8"},
      {nullptr, "POSIX", nullptr, "UTF-8"},
      {nullptr, nullptr, nullptr, "UTF-8"},
      {nullptr, nullptr, "C", "UTF-8"},
      {nullptr, nullptr, "C.UTF-8", "UTF-8"},
      {nullptr, nullptr, "xx_YY.NOPE", "UTF-8"},
      {nullptr, nullptr, "xx_YY", "UTF-8"},
      {nullptr, "C", "C.UTF-8", "UTF-8"},
      {"", "C.UTF-8", nullptr, ""},
      {"KOI8-R", "C", nullptr, "KOI8-R"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "CHARSET=" << (c.charset ? c.charset : "(unset)")
                                    << " LC_ALL=" << (c.lc_all ? c.lc_all : "(unset)")
                                    << " LANG=" << (c.lang ? c.lang : "(unset)"));
    scoped_env charset("CHARSET", c.charset);
    scoped_env lc_all("LC_ALL", c.lc_all);
    scoped_env lc_ctype("LC_CTYPE", nullptr);
    scoped_env lang("LANG", c.lang);
    outcome<charset_name> found = user_charset();
    ASSERT_TRUE(found);
    EXPECT_STREQ(found.value().name, c.expected);
  }
}

// A locale that cannot be loaded: UTF-8 where its name says UTF-8 or no
// codeset; where it says another codeset, UTF-8 for ASCII text alone.
TEST(UserCharset, LocaleThatCannotBeLoaded) {
  const struct {
    const char* lang;
    bool ascii_only;
  } cases[] = {
      {"xx_YY.KOI8-R", true}, {"xx_YY.ISO-8859-1@euro", true}, {"xx_YY", false},
      {"xx_YY@euro", false},  {"xx_YY.utf8", false},           {"xx_YY.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    scoped_env charset("CHARSET", nullptr);
    scoped_env lc_all("LC_ALL", nullptr);
    scoped_env lc_ctype("LC_CTYPE", nullptr);
    scoped_env lang("LANG", c.lang);
    outcome<charset_name> found = user_charset();
    ASSERT_TRUE(found);
    EXPECT_STREQ(found.value().name, "UTF-8");
    EXPECT_EQ(found.value().ascii_only, c.ascii_only);
  }
}

// Refused labels could end the encoded word or the header line; the
// harmless ones are an RFC 2231 language suffix, the C locale's codeset and
// the other printable bytes.
TEST(IsValidCharsetLabel, Table) {
  const struct {
    const char* label;
    bool valid;
  } cases[] = {
      {"UTF-8?Q?x?=\r\nBcc: victim@example.com\r\nX-Y: =?UTF-8", false},
      {"UTF-8?Q?Evil?= <evil@attacker.example> =?UTF-8", false},
      {"UTF-8?", false},
      {"UTF 8", false},
      {"UTF\t8", false},
      {"\xE9\xFF", false},
      {"\x80", false},
      {"UTF-8\x7F", false},
      {"UTF-8\x01", false},
      {"ISO_8859-1:1987", false},
      {"", true},
      {"utf-8*de", true},
      {"ks_c_5601-1987", true},
      {"!#$%&'*+-^_`{|}~", true},
      // A language and no character set.
      {"*de", false},
      {"*", false},
      {"ANSI_X3.4-1968", false},
      {"UTF-8//TRANSLIT", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.label));
    EXPECT_EQ(is_valid_charset_label(c.label), c.valid);
  }
  // Each special alone in a label.
  for (char special : std::string_view("\"(),./:;<=>?@[\\]")) {
    const std::string label = std::string("UTF") + special + "8";
    SCOPED_TRACE(label);
    EXPECT_FALSE(is_valid_charset_label(label.c_str()));
  }
}

TEST(NamesUtf8, Table) {
  const struct {
    const char* label;
    bool utf8;
  } cases[] = {
      {"UTF-8", true}, {"utf-8", true}, {"Utf8", true}, {"UTF8", true}, {"UTF-8*fr", true},
      {"utf8*de-CH", true}, {"", false}, {"UTF-16", false}, {"UTF-8X", false}, {"UTF", false},
      {"*UTF-8", false}, {"UTF_8", false}, {"ISO-8859-1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(names_utf8(c.label), c.utf8);
  }
}

}  // namespace
}  // namespace velmora
