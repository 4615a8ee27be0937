#include "driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "encoder.h"
#include "messages.h"
#include "splitter.h"
#include "repeat.h"
#include "scoped_env.h"
#include "usage_file.h"

namespace velmora {
namespace {

struct run_result {
  std::string output;
  int status;
  bool operator==(const run_result&) const = default;
};

void PrintTo(const run_result& result, std::ostream* os) {
  *os << "status " << result.status << ", output " << testing::PrintToString(result.output);
}

// Runs the driver in-process on "velmora" followed by `arguments`.
run_result run_with(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"velmora"};
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  char* text = nullptr;
  std::size_t length = 0;
  // run closes the stream, which leaves what was written in `text`.
  std::FILE* out = open_memstream(&text, &length);
  int status = run(static_cast<int>(argv.size() - 1), argv.data(), out);
  std::string output(text, length);
  std::free(text);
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
    outcome<command_line> command = scan_command_line(static_cast<int>(argv.size() - 1), argv.data());
    ASSERT_EQ(!command, c.usage);
    if (command) {
      EXPECT_EQ(command.value().convert, c.convert);
      EXPECT_STREQ(command.value().address, c.address);
    } else {
      EXPECT_EQ(command.error().kind, failure_kind::wrong_command_line);
    }
  }
}

TEST(Run, WritesUsageOnWrongCommandLine) {
  const std::string usage = expected_usage();
  ASSERT_FALSE(usage.empty());
  EXPECT_EQ(usage_text, usage);
  EXPECT_EQ(run_with({"-x"}), (run_result{usage, 1}));
}

// An argument that does not fit the working copy is refused before it is
// split; a result that does not fit a header line after every other check.
TEST(Run, RefusesWhatDoesNotFit) {
  // "<" local "@b>" and "=?UTF-8?Q?" name "?= <a@b>": 969 bytes each.
  const std::string longest_bare(max_result_bytes - 4, 'a');
  const std::string longest_name(max_result_bytes - 18, 'n');
  const struct {
    std::string address;
    run_result expected;
  } cases[] = {
      {longest_bare + "@b", {"<" + longest_bare + "@b>", 0}},
      {longest_bare + "a@b", {"address too long", 1}},
      {longest_name + " <a@b>", {"=?UTF-8?Q?" + longest_name + "?= <a@b>", 0}},
      {longest_name + "n <a@b>", {"address too long", 1}},
      // An escape counts three bytes.
      {std::string(317, '=') + " <a@b>", {"=?UTF-8?Q?" + times("=3D", 317) + "?= <a@b>", 0}},
      {std::string(318, '=') + " <a@b>", {"address too long", 1}},
      // The longest argument the working copy takes: its result is too long,
      // and every other refusal comes first.
      {std::string(working_copy_size - 3, 'a') + "@b", {"address too long", 1}},
      {std::string(working_copy_size - 5, 'a') + "@b..", {"not valid domain", 1}},
      {std::string(working_copy_size - 2, 'a') + "@b", {"address too long", 1}},
      {std::string(working_copy_size - 2, 'a') + "@b..", {"address too long", 1}},
      {std::string(1'000'000, 'n') + " <a@b>", {"address too long", 1}},
  };
  scoped_env charset("CHARSET", "UTF-8");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.size());
    EXPECT_EQ(run_with({c.address}), c.expected);
  }
}

// Each byte value in the middle of the display name, the local part and the
// domain, through the whole program. The bytes that steer the splitter have
// rows of their own. Every other byte reaches the name raw or as its "=XX"
// escape, as the encoder's tests expect (under the empty label, which names
// no character set, so the name's text is not checked), and the bracketed address raw when
// an address may hold it there: a dot, or an atom byte in the local part
// and a letter, digit or hyphen in the domain. A byte above 0x7F alone is
// no UTF-8, and no address holds it.
TEST(Run, EveryByteInEachPiece) {
  // What an encoded word in a phrase holds raw (RFC 2047), RFC 5322's atom
  // bytes and a DNS label's, written out here.
  constexpr std::string_view alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string raw_in_name = std::string(alnum) + "!*+-/";
  const std::string atom = std::string(alnum) + "!#$%&'*+-/=?^_`{|}~";
  const std::string label = std::string(alnum) + "-";
  constexpr std::size_t npos = std::string::npos;
  scoped_env charset("CHARSET", "");
  const struct {
    char byte;
    run_result name, local, domain;  // for "x?y <l@d>", "n <l?l@d>", "n <l@d?d>"
  } steering[] = {
      {'\n', {"not valid line break", 1}, {"not valid line break", 1}, {"not valid line break", 1}},
      {'\r', {"not valid line break", 1}, {"not valid line break", 1}, {"not valid line break", 1}},
      {'<', {"not valid local part", 1}, {"not valid local part", 1}, {"not valid domain", 1}},
      {'>', {"no valid domain name with RB", 1}, {"no valid domain name with RB", 1},
       {"not valid text after address", 1}},
      {'@', {"not valid leftbracket", 1}, {"not valid domain", 1}, {"not valid domain", 1}},
  };
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    run_result name = run_with({"x" + byte + "y <l@d>"});
    run_result local = run_with({"n <l" + byte + "l@d>"});
    run_result domain = run_with({"n <l@d" + byte + "d>"});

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
    const std::string written = b == ' ' ? "_" : raw_in_name.find(byte[0]) != npos ? byte : std::string(escape);
    EXPECT_EQ(name, (run_result{"=??Q?x" + written + "y?= <l@d>", 0}));
    const bool in_local = b == '.' || atom.find(byte[0]) != npos;
    EXPECT_EQ(local, (in_local ? run_result{"=??Q?n?= <l" + byte + "l@d>", 0}
                               : run_result{"not valid local part", 1}));
    const bool in_domain = b == '.' || label.find(byte[0]) != npos;
    EXPECT_EQ(domain, (in_domain ? run_result{"=??Q?n?= <l@d" + byte + "d>", 0}
                                 : run_result{"not valid domain", 1}));
  }
}

// The result reaches the stream in one write, even a stream with no
// buffer: a reader of a pipe gets it whole or not at all.
TEST(Run, ResultLeavesInOneWrite) {
  static int writes;
  static std::string written;
  writes = 0;
  written.clear();
  cookie_io_functions_t io{};
  io.write = [](void*, const char* data, std::size_t size) -> ssize_t {
    ++writes;
    written.append(data, size);
    return static_cast<ssize_t>(size);
  };
  std::FILE* out = fopencookie(nullptr, "w", io);
  ASSERT_NE(out, nullptr);
  std::setvbuf(out, nullptr, _IONBF, 0);
  scoped_env charset("CHARSET", "UTF-8");
  const char* argv[] = {"velmora", "J\xC3\xB6rg M\xC3\xBCller <joerg@example.com>", nullptr};
  EXPECT_EQ(run(2, argv, out), 0);
  EXPECT_EQ(written, "=?UTF-8?Q?J=C3=B6rg_M=C3=BCller?= <joerg@example.com>");
  EXPECT_EQ(writes, 1);
}

TEST(Run, OutputThatCannotBeWrittenFails) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  const char* argv[] = {"velmora", "a@b", nullptr};
  EXPECT_EQ(run(2, argv, full), 1);
}

// A stream whose writes succeed and whose close fails, as close(2) can
// on a network file system: the result did not certainly reach its file.
TEST(Run, OutputThatCannotBeClosedFails) {
  cookie_io_functions_t io{};
  io.write = [](void*, const char*, std::size_t size) -> ssize_t { return static_cast<ssize_t>(size); };
  io.close = [](void*) { return -1; };
  std::FILE* out = fopencookie(nullptr, "w", io);
  ASSERT_NE(out, nullptr);
  const char* argv[] = {"velmora", "a@b", nullptr};
  EXPECT_EQ(run(2, argv, out), 1);
}

// Each kind of refusal writes its own message, and nothing else.
TEST(Run, EachRefusalWritesItsMessage) {
  scoped_env charset("CHARSET", "UTF-8");
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"-x"}, expected_usage()},
      {{std::string(working_copy_size, 'a')}, "address too long"},
      {{"xy"}, "not valid at"},
      {{"n >x@y"}, "no valid domain name with RB"},
      {{"x@<y>"}, "not valid leftbracket"},
      {{"x\n@y"}, "not valid line break"},
      {{"n <x@y> z"}, "not valid text after address"},
      {{"J\xF6rg <j@x>"}, "not valid charset"},
      {{"=?x?= <j@x>"}, "not valid display name"},
      {{"a,b@c.de"}, "not valid local part"},
      {{"a@x..y"}, "not valid domain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(run_with(c.arguments), (run_result{c.message, 1}));
  }
  // And one message for each of the program's messages.
  EXPECT_EQ(std::size(cases) - 1, std::size(messages::all));
}

// A write that failed while the result was written, though the rest then
// went out: the stream's error flag is all that tells.
TEST(Run, OutputWithAnEarlierWriteErrorFails) {
  static int writes;
  writes = 0;
  cookie_io_functions_t io{};
  io.write = [](void*, const char*, std::size_t size) -> ssize_t {
    return ++writes == 1 ? -1 : static_cast<ssize_t>(size);
  };
  std::FILE* out = fopencookie(nullptr, "w", io);
  ASSERT_NE(out, nullptr);
  char buffer[16];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  const char* argv[] = {"velmora", "some.long.local.part@example.com", nullptr};
  EXPECT_EQ(run(2, argv, out), 1);
  EXPECT_GT(writes, 1);
}

// Out of memory writes nothing at all, not even an empty message.
TEST(WriteFailure, OutOfMemoryWritesNothing) {
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  write_failure(failure{failure_kind::out_of_memory}, out);
  std::fclose(out);
  EXPECT_EQ(std::string(text, length), "");
  std::free(text);
}

// The label goes into the header as it is: one that could end the encoded
// word or the line is refused, before the conversion and after the
// splitter; a bare address writes no label and is not held to it.
TEST(Run, CharsetLabels) {
  const struct {
    const char* charset;
    std::vector<std::string> arguments;
    run_result expected;
  } cases[] = {
      {"UTF 8", {"a@b"}, {"<a@b>", 0}},
      {"UTF 8", {"n >a@b"}, {"no valid domain name with RB", 1}},
      {"UTF 8", {"-c", "n <a@" + std::string(64, 'x') + ">"}, {"not valid charset", 1}},
      // A real glibc alias that is no valid label: a bare address writes no
      // label, so it is not checked, with -c either.
      {"ISO_8859-1:1987", {"-c", "a@b"}, {"<a@b>", 0}},
      {"ISO_8859-1:1987", {"n <a@b>"}, {"not valid charset", 1}},
      {"utf-8*de", {"n <a@b>"}, {"=?utf-8*de?Q?n?= <a@b>", 0}},
      {"", {"n <a@b>"}, {"=??Q?n?= <a@b>", 0}},
      // No token of a character set: a language alone, glibc's suffixes,
      // RFC 2047's especials "/", "." and "=".
      {"*de", {"n <a@b>"}, {"not valid charset", 1}},
      {"UTF-8//IGNORE", {"n <a@b>"}, {"not valid charset", 1}},
      {"ANSI_X3.4-1968", {"n <a@b>"}, {"not valid charset", 1}},
      {"x=y", {"n <a@b>"}, {"not valid charset", 1}},
      // A name goes out only under a label that iconv opens, even an ASCII
      // name: the label is checked before the name's text, and before the
      // local part.
      {"X-UNKNOWN", {"n <a@b>"}, {"not valid charset", 1}},
      {"X-UNKNOWN", {"n <a,b@c>"}, {"not valid charset", 1}},
      {"X-UNKNOWN", {"a@b"}, {"<a@b>", 0}},
      {"X-UNKNOWN*de", {"n <a@b>"}, {"not valid charset", 1}},
      {"ks_c_5601-1987", {"\xB1\xE8 <a@b>"}, {"not valid charset", 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.charset << " " << testing::PrintToString(c.arguments));
    scoped_env charset("CHARSET", c.charset);
    EXPECT_EQ(run_with(c.arguments), c.expected);
  }
}

// With -c, what the conversion makes of the domain: in the IDNA builds it
// must be read whole in its character set and come out as dot-atom
// characters; the build without IDNA writes the domain as split.
TEST(Run, Conversions) {
  constexpr const char* unreadable =
#if VELMORA_TEST_LIBIDN2
      "ToASCII() failed (-102): could not convert string to UTF-8\n";
#else
      "ToASCII() failed (9): Character encoding conversion error\n";
#endif
  const struct {
    const char* charset;
    std::string address;
    run_result idna;  // both IDNA builds
  } cases[] = {
      {"UTF-8", "a@x.com\xEF\xBC\x9E, Eve \xEF\xBC\x9C" "eve\xEF\xBC\xA0" "evil.com", {"not valid domain", 1}},
      {"UTF-7", "n <a@x.com+AA0ACg-Bcc: v@evil.com>", {"not valid domain", 1}},
      {"UTF-8", "a@[192.0.2.1]", {"<a@[192.0.2.1]>", 0}},
      {"UTF-8", "a@[\\", {"not valid domain", 1}},
      {"UTF-8", "a@_dmarc.example.com", {"not valid domain", 1}},
      {"UTF-8", "a@[x@evil.example]", {"not valid domain", 1}},
      {"UTF-8", "a@x\xEF\xBC\x9D\xEF\xBC\x9F" "evil.example", {"not valid domain", 1}},
      {"UTF-7", "a@b+AAA-c.com", {unreadable, 1}},
      {"UTF-8", "a@\xF4\x90\x80\x80.com", {unreadable, 1}},
      {"CP1258", "a@ba.com", {"<a@ba.com>", 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.charset << " " << c.address);
    scoped_env charset("CHARSET", c.charset);
    run_result result = run_with({"-c", c.address});
#if VELMORA_TEST_NONE
    run_result unchanged = run_with({c.address});
    EXPECT_EQ(result, unchanged);
#else
    EXPECT_EQ(result, c.idna);
#endif
  }
}

// An errno that an earlier call left at ENOMEM is not taken for the IDNA
// library's own failed allocation: the conversion is judged by what it
// does now.
TEST(Run, ConversionAfterAnEarlierOutOfMemory) {
  scoped_env charset("CHARSET", "UTF-8");
  const struct {
    std::string address;
    run_result idna;  // the IDNA2003 build's; the IDNA2008 build's
    run_result idna2008;
  } cases[] = {
      {"a@b\xC3\xBC" "cher.example", {"<a@xn--bcher-kva.example>", 0}, {"<a@xn--bcher-kva.example>", 0}},
      {"a@" + std::string(64, 'x'), {"ToASCII() failed (5): Output would be too large or too small\n", 1},
       {"ToASCII() failed (-206): domain label longer than 63 characters\n", 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    errno = ENOMEM;
    run_result result = run_with({"-c", c.address});
#if VELMORA_TEST_NONE
    EXPECT_EQ(result.status, c.address.size() > 60 ? 1 : 0);
#elif VELMORA_TEST_LIBIDN2
    EXPECT_EQ(result, c.idna2008);
#else
    EXPECT_EQ(result, c.idna);
#endif
  }
}

}  // namespace
}  // namespace velmora
