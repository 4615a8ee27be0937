// The manual page's DIAGNOSTICS against the program's own messages: every
// message the program writes, in the order its checks run, and nothing
// else; and the length limit the page gives is the working copy's.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "driver.h"
#include "messages.h"
#include "splitter.h"

namespace velmora {
namespace {

// roff's escapes as the page uses them in a message.
std::string plain(std::string text) {
  for (const auto& [escape, character] : {std::pair{"\\-", "-"}, std::pair{"\\(aq", "'"}}) {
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

TEST(ManualPage, GivesTheLengthLimit) {
  const std::vector<diagnostic> listed = diagnostics(VELMORA_MANUAL_PAGE);
  const auto entry = std::find_if(listed.begin(), listed.end(),
                                  [](const diagnostic& d) { return d.message == messages::too_long; });
  ASSERT_NE(entry, listed.end());
  EXPECT_NE(entry->body.find(std::to_string(working_copy_size) + " bytes or longer"), std::string::npos)
      << entry->body;
}

}  // namespace
}  // namespace velmora
