#include "failure.h"

#include <cstdio>

namespace velmora {

failure conversion_failure(int code, const char* text) {
  constexpr const char* format = "ToASCII() failed (%d): %s\n";
  int length = std::snprintf(nullptr, 0, format, code, text);
  std::string message(static_cast<std::size_t>(length), '\0');
  std::snprintf(message.data(), message.size() + 1, format, code, text);
  return failure(std::move(message));
}

}  // namespace velmora
