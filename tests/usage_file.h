#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace velmora {

// The usage text, as the end-to-end tests expect it too.
inline std::string expected_usage() {
  std::ifstream file(VELMORA_USAGE_FILE, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace velmora
