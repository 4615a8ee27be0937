#include "driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "scoped_env.h"

namespace velmora {
namespace {

struct outcome {
  std::string output;
  int status;
  bool operator==(const outcome&) const = default;
};

void PrintTo(const outcome& result, std::ostream* os) {
  *os << "status " << result.status << ", output " << testing::PrintToString(result.output);
}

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
    outcome expected;
  } cases[] = {
      {longest, {std::string("<").append(longest).append(">"), 0}},
      {longest + "c", {"address too long", 1}},
      {std::string(1'000'000, 'n') + " <a@b>", {"address too long", 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.size());
    EXPECT_EQ(run_with({c.address}), c.expected);
  }
}

// Each byte value in the middle of the display name, the local part and the
// domain, through the whole program. The bytes that steer the splitter have
// rows of their own; every other byte passes through the bracketed address
// raw and reaches the name either raw or as its "=XX" escape.
TEST(Run, EveryByteInEachPiece) {
  scoped_env charset("CHARSET", "UTF-8");
  const struct {
    char byte;
    outcome name, local, domain;  // for "x?y <l@d>", "n <l?l@d>", "n <l@d?d>"
  } steering[] = {
      {'\n', {"not valid line break", 1}, {"not valid line break", 1}, {"not valid line break", 1}},
      {'\r', {"not valid line break", 1}, {"not valid line break", 1}, {"not valid line break", 1}},
      {'<', {"=?UTF-8?Q?x?= <y <l@d>", 0}, {"=?UTF-8?Q?n?= <l<l@d>", 0}, {"=?UTF-8?Q?n?= <l@d<d>", 0}},
      {'>', {"no valid domain name with RB", 1}, {"no valid domain name with RB", 1}, {"=?UTF-8?Q?n?= <l@d>", 0}},
      {'@', {"not valid leftbracket", 1}, {"=?UTF-8?Q?n?= <l@l@d>", 0}, {"=?UTF-8?Q?n?= <l@d@d>", 0}},
  };
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    outcome name = run_with({"x" + byte + "y <l@d>"});
    outcome local = run_with({"n <l" + byte + "l@d>"});
    outcome domain = run_with({"n <l@d" + byte + "d>"});

    const auto* row = std::find_if(std::begin(steering), std::end(steering),
                                   [&](const auto& r) { return r.byte == byte[0]; });
    if (row != std::end(steering)) {
      EXPECT_EQ(name, row->name);
      EXPECT_EQ(local, row->local);
      EXPECT_EQ(domain, row->domain);
      continue;
    }
    char escape[4];
    std::snprintf(escape, sizeof escape, "=%02X", b);
    const outcome raw{"=?UTF-8?Q?x" + byte + "y?= <l@d>", 0};
    const outcome escaped{"=?UTF-8?Q?x" + std::string(escape) + "y?= <l@d>", 0};
    EXPECT_TRUE(name == raw || name == escaped)
        << testing::PrintToString(name);
    EXPECT_EQ(local, (outcome{"=?UTF-8?Q?n?= <l" + byte + "l@d>", 0}));
    EXPECT_EQ(domain, (outcome{"=?UTF-8?Q?n?= <l@d" + byte + "d>", 0}));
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
  scoped_env charset("CHARSET", nullptr);
  scoped_env lang("LANG", "C.UTF-8");
  EXPECT_EQ(run_with({"-c", "a@b\xC3\xBC" "cher.example"}).output, "<a@xn--bcher-kva.example>");
  EXPECT_EQ(std::getenv("CHARSET"), nullptr);
  EXPECT_EQ(run_with({"n <a@b>"}).output, "=?UTF-8?Q?n?= <a@b>");
}
#endif

}  // namespace
}  // namespace velmora
