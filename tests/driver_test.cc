#include "driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace velmora {
namespace {

struct outcome {
  std::string output;
  int status;
};

// Runs the driver in-process on "velmora" followed by `arguments`.
outcome run_with(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"velmora"};
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  std::FILE* out = std::tmpfile();
  int status = run(static_cast<int>(argv.size() - 1), argv.data(), out);
  std::string output(static_cast<std::size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  output.resize(std::fread(output.data(), 1, output.size(), out));
  std::fclose(out);
  return {output, status};
}

TEST(ScanCommandLine, Table) {
  const struct {
    std::vector<const char*> argv;
    bool usage;
    bool convert;
    const char* address;
  } cases[] = {
      {{"velmora", "a@b"}, false, false, "a@b"},
      {{"velmora", "-c", "a@b"}, false, true, "a@b"},
      {{"velmora", "-cc", "a@b"}, false, true, "a@b"},
      {{"velmora", "-c", "-c", "a@b"}, false, true, "a@b"},
      {{"velmora", "-", "a@b"}, false, false, "a@b"},
      {{"velmora", "-", "-c", "a@b"}, false, true, "a@b"},
      {{"velmora", ""}, false, false, ""},
      {{"velmora"}, true, false, nullptr},
      {{}, true, false, nullptr},
      {{"velmora", "-c"}, true, false, nullptr},
      {{"velmora", "-"}, true, false, nullptr},
      {{"velmora", "-cx", "a@b"}, true, false, nullptr},
      {{"velmora", "-x", "a@b"}, true, false, nullptr},
      {{"velmora", "-C", "a@b"}, true, false, nullptr},
      {{"velmora", "--", "a@b"}, true, false, nullptr},
      {{"velmora", "-x"}, true, false, nullptr},
      {{"velmora", "a@b", "-c"}, true, false, nullptr},
      {{"velmora", "a@b", "c@d"}, true, false, nullptr},
      {{"velmora", "-c", "a@b", "c@d"}, true, false, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = c.argv;
    SCOPED_TRACE(testing::PrintToString(argv));
    argv.push_back(nullptr);
    auto command = scan_command_line(static_cast<int>(argv.size() - 1), argv.data());
    ASSERT_EQ(!command, c.usage);
    if (command) {
      EXPECT_EQ(command->convert, c.convert);
      EXPECT_STREQ(command->address, c.address);
    }
  }
}

TEST(Run, WritesUsageOnWrongCommandLine) {
  outcome result = run_with({"-x"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            "usage: velmora [-c] <domain_name in locale's encoding>\n"
            "       -c convert domain_name according the idn specification\n"
            "       supported address formats:\n"
            "       name <user@example.com>\n"
            "       <user@example.com>\n"
            "       user@example.com\n");
}

TEST(Run, RefusesAnAddressThatDoesNotFit) {
  const std::string local(1021, 'a');
  const std::string longest = local + "@b";  // 1023 bytes and the terminator
  const struct {
    std::string address;
    std::string output;
    int status;
  } cases[] = {
      {longest, std::string("<").append(longest).append(">"), 0},
      {longest + "c", "address too long", 1},
      {std::string(1'000'000, 'n') + " <a@b>", "address too long", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.size());
    outcome result = run_with({c.address});
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.status, c.status);
  }
}

TEST(Run, OutputThatCannotBeWrittenFails) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  const char* argv[] = {"velmora", "a@b", nullptr};
  EXPECT_EQ(run(2, argv, full), 1);
  std::fclose(full);
}

#if VELMORA_IDNA
// The conversion names the user's character set to Libidn for the one call
// only; a later run must still see CHARSET unset.
TEST(Run, ConversionLeavesCharsetUnset) {
  unsetenv("CHARSET");
  setenv("LANG", "C.UTF-8", 1);
  EXPECT_EQ(run_with({"-c", "a@b\xC3\xBC" "cher.example"}).output, "<a@xn--bcher-kva.example>");
  EXPECT_EQ(std::getenv("CHARSET"), nullptr);
  EXPECT_EQ(run_with({"n <a@b>"}).output, "=?UTF-8?Q?n?= <a@b>");
  unsetenv("LANG");
}
#endif

}  // namespace
}  // namespace velmora
