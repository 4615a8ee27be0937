/*
 * Loads expected test data from files named by macros: the usage text byte for byte, and the label
 * cases line by line, with their escapes decoded.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velmora {

// The usage text, as the end-to-end tests expect it too.
inline std::string expected_usage() {
  std::ifstream file(VELMORA_USAGE_FILE, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct label_case {
  std::string label;
  bool refused;
};

// The CHARSET labels the end-to-end tests try too, from labels.txt.
inline std::vector<label_case> labels() {
  std::ifstream file(VELMORA_LABELS_FILE);
  std::vector<label_case> cases;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    // The first space ends the verdict; everything after it, further spaces included, belongs to
    // the label.
    const std::size_t space = line.find(' ');
    std::string label;
    for (std::size_t i = space + 1; i < line.size(); ++i) {
      if (line[i] != '\\') {
        label += line[i];
      } else if (line[i + 1] == 'x') {
        // For "\x0A", the two digits after the x give byte 10; adding 3 here and 1 in the loop
        // passes all four characters.
        label += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        label += line[i + 1] == 'r' ? '\r' : line[i + 1] == 'n' ? '\n' : '\t';
        i += 1;
      }
    }
    cases.push_back({label, line.compare(0, space, "refused") == 0});
  }
  return cases;
}

}  // namespace velmora
