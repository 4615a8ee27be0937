#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// `unit` written `count` times over.
inline std::string times(const std::string& unit, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += unit;
  return text;
}

}  // namespace velmora
