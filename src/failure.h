#pragma once

#include <cstdio>
#include <optional>
#include <utility>

namespace velmora {

// Why a stage refused to go on: what the driver writes in place of the
// result before it returns status 1.
struct failure {
  enum class kind : unsigned char {
    message,        // `text`, as it is
    conversion,     // "ToASCII() failed (`code`): `text`" and a line end
    out_of_memory,  // nothing at all
  };
  kind what;
  const char* text;
  int code;
};

// A fixed message, such as the splitter's.
constexpr failure refusal(const char* message) {
  return {failure::kind::message, message, 0};
}

// A failed domain conversion: the IDNA library's result code and its text.
constexpr failure conversion_failure(int code, const char* text) {
  return {failure::kind::conversion, text, code};
}

inline constexpr failure out_of_memory{failure::kind::out_of_memory, nullptr, 0};

// What a stage hands back: its result, or why it has none.
template <class T>
struct outcome {
  outcome(T result) : value(std::move(result)) {}
  outcome(const failure& why) : error(why) {}

  T value{};
  std::optional<failure> error;
};

// Writes what `why` says to `out`.
void write_failure(const failure& why, std::FILE* out);

}  // namespace velmora
