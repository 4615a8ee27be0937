// The manual page against the program's own tables: its DIAGNOSTICS hold
// every message the program writes, in the order its checks run, and
// nothing else; each list it gives (the lines after a ".\" list NAME"
// comment) is the table the code decides by; its limits are the code's;
// and its option rules are what the scanner does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "address_syntax.h"
#include "byte_set.h"
#include "charset.h"
#include "convert.h"
#include "driver.h"
#include "encoder.h"
#include "messages.h"
#include "splitter.h"
#include "unicode.h"

namespace velmora {
namespace {

// roff's escapes as the page uses them.
std::string plain(std::string text) {
  for (const auto& [escape, character] :
       {std::pair{"\\-", "-"}, std::pair{"\\(aq", "'"}, std::pair{"\\(dq", "\""}, std::pair{"\\(ha", "^"},
        std::pair{"\\(ga", "`"}, std::pair{"\\(ti", "~"}, std::pair{"\\(lq", "\""}, std::pair{"\\(rq", "\""},
        std::pair{"\\&", ""}, std::pair{"\\~", " "}, std::pair{"\\e", "\\"}}) {
    for (std::size_t at; (at = text.find(escape)) != std::string::npos;)
      text.replace(at, std::string(escape).size(), character);
  }
  return text;
}

struct diagnostic {
  std::string message;  // the tag of a .TP entry
  std::string body;     // the lines that explain it
};

std::vector<diagnostic> diagnostics(const char* path) {
  std::ifstream page(path);
  std::vector<diagnostic> found;
  bool inside = false;
  bool tag_next = false;
  for (std::string line; std::getline(page, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      inside = line == ".SH DIAGNOSTICS";
      continue;
    }
    if (!inside)
      continue;
    if (line == ".TP") {
      tag_next = true;
    } else if (tag_next) {
      tag_next = false;
      const std::size_t space = line.find(' ');
      found.push_back({plain(line.substr(space + 1)), ""});
    } else if (!found.empty()) {
      found.back().body += line + "\n";
    }
  }
  return found;
}

TEST(ManualPage, DiagnosticsListEveryMessageInOrder) {
  const std::vector<diagnostic> listed = diagnostics(VELMORA_MANUAL_PAGE);
  std::vector<std::string> expected{std::string(usage_text).substr(0, std::string(usage_text).find('\n'))};
  for (const char* message : messages::all)
    expected.push_back(message);
  expected.push_back("\"ToASCII() failed (\" code \"): \" text");
  std::vector<std::string> messages;
  for (const diagnostic& entry : listed)
    messages.push_back(entry.message);
  EXPECT_EQ(messages, expected);
}

std::vector<std::string> page_lines() {
  std::ifstream page(VELMORA_MANUAL_PAGE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(page, line);)
    lines.push_back(line);
  return lines;
}

// What a line shows, fonts aside: a font macro's words, joined with
// spaces (.B, .I) or alternating without them (.BR, .RB and the like).
std::string shown(const std::string& line) {
  if (line.empty() || line[0] != '.')
    return plain(line);
  std::istringstream words(line);
  std::string macro;
  words >> macro;
  if (macro != ".B" && macro != ".I" && macro != ".BR" && macro != ".RB" && macro != ".BI" && macro != ".IR")
    return "";
  std::string text, word;
  while (words >> word) {
    if (!text.empty() && (macro == ".B" || macro == ".I"))
      text += ' ';
    text += word;
  }
  return plain(text);
}

// The page as it reads, one space between its lines.
std::string page_text() {
  std::string text;
  for (const std::string& line : page_lines())
    if (std::string words = shown(line); !words.empty())
      text += words + " ";
  return text;
}

// What the line after ".\" list NAME" shows, its trailing punctuation
// (",", ".", ")", ";") aside.
std::string listed(const std::string& name) {
  const std::vector<std::string> lines = page_lines();
  const auto marker = std::find(lines.begin(), lines.end(), ".\\\" list " + name);
  if (marker == lines.end() || marker + 1 == lines.end())
    return "(no list " + name + ")";
  std::string text = shown(marker[1]);
  while (!text.empty() && (text.back() == ',' || text.back() == '.' || text.back() == ')' || text.back() == ';'))
    text.pop_back();
  return text;
}

std::set<char> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// The bytes of `table` that are not letters or digits.
std::set<char> punctuation_of(std::string_view table) {
  std::set<char> found;
  for (char c : table)
    if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9'))
      found.insert(c);
  return found;
}

TEST(ManualPage, ListsAreTheCodesTables) {
  std::set<char> raw;
  for (int b = 0x21; b < 0x7F; ++b)
    if (!is_escaped(static_cast<unsigned char>(b)) && !std::isalnum(b))
      raw.insert(static_cast<char>(b));
  EXPECT_EQ(bytes_of(listed("raw-in-name")), raw);
  EXPECT_EQ(bytes_of(listed("label-specials")), bytes_of(label_specials));
  EXPECT_EQ(bytes_of(listed("atom")), punctuation_of(atext_bytes));

  std::string white;
  for (std::size_t i = 0; i < white_space_count; ++i) {
    char range[32];
    const code_point_range& r = white_space[i];
    if (r.first == r.last)
      std::snprintf(range, sizeof range, "U+%04X", static_cast<unsigned>(r.first));
    else if (r.last == r.first + 1)
      std::snprintf(range, sizeof range, "U+%04X, U+%04X", static_cast<unsigned>(r.first),
                    static_cast<unsigned>(r.last));
    else
      std::snprintf(range, sizeof range, "U+%04X to U+%04X", static_cast<unsigned>(r.first),
                    static_cast<unsigned>(r.last));
    white += (white.empty() ? "" : ", ") + std::string(range);
  }
  EXPECT_EQ(listed("white-space"), white);

  std::string variables;
  for (const char* variable : locale_variables) {
    if (!variables.empty())
      variables += ',';
    variables += variable;  // (appended: g++ 12 warns falsely on "literal" + string)
  }
  std::string page_variables = listed("locale-variables");  // a font macro's quoted words
  page_variables.erase(std::remove(page_variables.begin(), page_variables.end(), '"'), page_variables.end());
  EXPECT_EQ(page_variables, variables);
}

// The bytes the page says the display name is trimmed of are the bytes
// the splitter trims, and no others.
TEST(ManualPage, TrimmedBytesAreTheSplitters) {
  const std::pair<std::string, char> names[] = {{"space", ' '},       {"tab", '\t'},       {"line feed", '\n'},
                                                {"vertical tab", '\v'}, {"form feed", '\f'}, {"carriage return", '\r'}};
  std::set<char> named;
  std::istringstream items(listed("trimmed"));
  for (std::string item; std::getline(items, item, ',');) {
    item.erase(0, item.find_first_not_of(' '));
    const auto* found = std::find_if(std::begin(names), std::end(names), [&](const auto& n) { return n.first == item; });
    ASSERT_NE(found, std::end(names)) << item;
    named.insert(found->second);
  }
  std::set<char> trimmed;
  for (int b = 1; b < 256; ++b) {
    if (b == '<' || b == '@' || b == '>')
      continue;
    std::string copy = std::string(1, static_cast<char>(b)) + "n" + static_cast<char>(b) + "<a@b>";
    outcome<address_parts> parts = split_address(copy.data());
    if (parts && parts.value().display_name == "n")
      trimmed.insert(static_cast<char>(b));
  }
  EXPECT_EQ(named, trimmed);
}

// Each dot the page names separates IDNA labels and is refused in a
// domain as written; each UTF-8 spelling it names is taken for UTF-8.
TEST(ManualPage, DotsAndSpellingsAreTheCodes) {
  std::istringstream dots(listed("idna-dots"));
  int count = 0;
  for (std::string item; std::getline(dots, item, ',');) {
    unsigned code_point = 0;
    ASSERT_EQ(std::sscanf(item.c_str(), " U+%X", &code_point), 1) << item;
    const std::string utf8{static_cast<char>(0xE0 | (code_point >> 12)),
                           static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (code_point & 0x3F))};
    EXPECT_EQ(idna_label_count("a" + utf8 + "b"), 2u) << item;
    EXPECT_FALSE(is_valid_domain("a" + utf8 + "b")) << item;
    ++count;
  }
  EXPECT_EQ(count, 3);

  const std::vector<std::string> lines = page_lines();
  const auto marker = std::find(lines.begin(), lines.end(), ".\\\" list utf8-labels");
  ASSERT_NE(marker, lines.end());
  for (auto line = marker + 1; line != marker + 4 && line != lines.end(); ++line) {
    std::string spelling = shown(*line);
    spelling.erase(std::remove_if(spelling.begin(), spelling.end(),
                                  [](char c) { return c == '(' || c == ',' || c == ':'; }),
                   spelling.end());
    EXPECT_TRUE(names_utf8(spelling.c_str())) << spelling;
  }
}

TEST(ManualPage, GivesTheLimits) {
  const std::string text = page_text();
  const std::string phrases[] = {
      "shorter than " + std::to_string(working_copy_size) + " bytes",
      std::to_string(working_copy_size) + " bytes or longer",
      "The whole result is at most " + std::to_string(max_result_bytes) + " bytes",
      "The result is at most " + std::to_string(max_result_bytes) + " bytes",
      "longer than " + std::to_string(max_result_bytes) + " bytes",
      "each label is at most " + std::to_string(max_label_bytes) + " bytes and the whole domain at most " +
          std::to_string(max_domain_bytes) + " bytes",
      "of at most " + std::to_string(max_label_bytes) + " bytes, and the whole is at most " +
          std::to_string(max_domain_bytes) + " bytes",
  };
  for (const std::string& phrase : phrases)
    EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
}

// Statements of the page that no list holds, each with what the code does.
TEST(ManualPage, StatementsAreTheCodes) {
  const std::string text = page_text();
  const struct {
    const char* phrase;
    std::string domain;
    bool valid;
  } literals[] = {
      {"four decimal numbers of one to three digits, each at most 255", "[192.0.2.1]", true},
      {"four decimal numbers of one to three digits, each at most 255", "[192.0.2]", false},
      {"four decimal numbers of one to three digits, each at most 255", "[192.0.2.1.1]", false},
      {"four decimal numbers of one to three digits, each at most 255", "[192.0.2.0001]", false},
      {"four decimal numbers of one to three digits, each at most 255", "[192.0.2.256]", false},
      {"and \"0\" or without a leading zero", "[192.0.2.01]", false},
      {"and \"0\" or without a leading zero", "[0.0.0.0]", true},
      {"\"IPv6:\" (in any case)", "[iPV6:2001:db8::1]", true},
  };
  for (const auto& c : literals) {
    SCOPED_TRACE(c.domain);
    EXPECT_NE(text.find(c.phrase), std::string::npos) << c.phrase;
    EXPECT_EQ(is_valid_domain(c.domain), c.valid);
  }
  EXPECT_NE(text.find("or not exactly one address after the options"), std::string::npos);
  // U+2024, which IDNA2003 maps to a dot, separates no labels: a domain
  // that holds one has a label more once converted, and is refused.
  EXPECT_NE(text.find("not U+2024, the one dot leader, which IDNA2003 maps to a dot"), std::string::npos);
  EXPECT_EQ(idna_label_count("bank\xE2\x80\xA4" "com"), 1u);
#if VELMORA_TEST_LIBIDN
  outcome<malloced_string> leader = convert_domain("bank\xE2\x80\xA4" "com", "UTF-8");
  ASSERT_FALSE(leader);
  EXPECT_EQ(leader.error().kind, failure_kind::bad_domain);
#endif
  const char* two_addresses[] = {"velmora", "a@b", "c@d", nullptr};
  EXPECT_FALSE(scan_command_line(3, two_addresses));
#if VELMORA_TEST_LIBIDN2 || VELMORA_TEST_LIBIDN
  // The standard the build's conversion follows: a sharp s is kept by
  // IDNA2008's non-transitional processing and mapped to "ss" by IDNA2003.
#if VELMORA_TEST_LIBIDN2
  const char* standard = "it converts the domain by IDNA2008 with UTS #46 non-transitional processing";
  const char* converted = "xn--strae-oqa.de";
#else
  const char* standard = "it converts the domain by IDNA2003, using GNU Libidn.";
  const char* converted = "strasse.de";
#endif
  EXPECT_NE(text.find(standard), std::string::npos) << standard;
  outcome<malloced_string> sharp_s = convert_domain("stra\xC3\x9F" "e.de", "UTF-8");
  ASSERT_TRUE(sharp_s);
  EXPECT_STREQ(sharp_s.value().get(), converted);
#endif
}

// Each option rule the page states, and what the scanner does with a
// command line it speaks of.
TEST(ManualPage, OptionRulesAreTheScanners) {
  const std::string text = page_text();
  const struct {
    const char* phrase;
    std::vector<const char*> argv;
    bool usage;
  } cases[] = {
      {"Options stand before the address;", {"velmora", "a@b", "-c"}, true},
      {"letters may be grouped (-cc),", {"velmora", "-cc", "a@b"}, false},
      {"a lone - is passed over,", {"velmora", "-", "a@b"}, false},
      {"any other letter, a second - included, is an error.", {"velmora", "-x", "a@b"}, true},
      {"any other letter, a second - included, is an error.", {"velmora", "--", "a@b"}, true},
      {"An address cannot begin with -;", {"velmora", "-a@b"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phrase);
    EXPECT_NE(text.find(c.phrase), std::string::npos);
    std::vector<const char*> argv = c.argv;
    argv.push_back(nullptr);
    EXPECT_EQ(!scan_command_line(static_cast<int>(argv.size() - 1), argv.data()), c.usage);
  }
}

}  // namespace
}  // namespace velmora
