#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace velmora {

// Where byte `c` first stands in `text`, from `from` on, or npos. A loop
// of its own for the first 64 bytes, so that short text (the common run)
// binds no C library function; memchr, which is vectorised, past them.
inline std::size_t find_byte(std::string_view text, char c, std::size_t from) {
  constexpr std::size_t own_loop = 64;
  std::size_t i = from;
  for (; i < text.size() && i < own_loop; ++i)
    if (text[i] == c)
      return i;
  if (i >= text.size())
    return std::string_view::npos;
  const void* found = std::memchr(text.data() + i, c, text.size() - i);
  return found == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

}  // namespace velmora
