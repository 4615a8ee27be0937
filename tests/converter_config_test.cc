#include "converter_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "scoped_env.h"

namespace velmora {
namespace {

// What the machine's own glibc configuration names, spelt any way glibc
// reads a label, and what it does not.
TEST(FindConfiguration, SystemNames) {
  scoped_env no_user("GCONV_PATH", nullptr);
  const std::string dropped(300, '!');
  const struct {
    std::string charset;
    configured_in where;
  } cases[] = {
      {"ISO-2022-JP", configured_in::system},
      {"iso-2022-jp", configured_in::system},  // glibc reads labels in upper case
      {"ISO-2022-JP//TRANSLIT", configured_in::system},   // a suffix is no part of the name
      {"ISO-2022-JP//TRANSLIT,IGNORE", configured_in::system},
      {"ISO-2022-JP/", configured_in::system},            // a "/" at the end is dropped
      {"ISO-2022-JP/x", configured_in::none},             // one "/": no suffix, "ISO-2022-JP/X/"
      {"ISO 2022-JP", configured_in::none},               // the blank is dropped: "ISO2022-JP//"
      {"csISO2022JP", configured_in::system},             // an alias
      {"UK", configured_in::system},
      {"U!K/5", configured_in::none},                     // "UK/5/", which nothing names
      {"ISO-8859-15", configured_in::system},
      {"EUC-JP", configured_in::system},
      {"X-NO-SUCH-CHARSET", configured_in::none},
      {"", configured_in::none},
      // The whole label is read, however long: glibc drops what it drops
      // anywhere in it, so "UK" and then "5" past the 256th byte is "UK5//".
      {dropped + "UK", configured_in::system},
      {"UK" + dropped + "5", configured_in::none},
      {std::string(300, 'A'), configured_in::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    EXPECT_EQ(find_configuration(c.charset.c_str()), c.where);
  }
}

// A configuration of the user's own, in GCONV_PATH, is read first.
TEST(FindConfiguration, UserConfigurationComesFirst) {
  char directory[] = "/tmp/velmora-gconv-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string file = std::string(directory) + "/gconv-modules";
  std::FILE* out = std::fopen(file.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fputs("# a module of the user's own\nmodule\tX-MINE//\tINTERNAL\tmine\t1\nalias\tMINE-TOO//\tX-MINE//\n", out);
  std::fclose(out);
  {
    scoped_env user("GCONV_PATH", (std::string("/nonexistent:") + directory).c_str());
    EXPECT_EQ(find_configuration("x-mine"), configured_in::user);
    EXPECT_EQ(find_configuration("MINE-TOO"), configured_in::user);
    EXPECT_EQ(find_configuration("ISO-2022-JP"), configured_in::system);
    EXPECT_EQ(find_configuration("X-NOT-MINE"), configured_in::none);
  }
  std::remove(file.c_str());
  rmdir(directory);
}

}  // namespace
}  // namespace velmora
