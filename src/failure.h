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

// A fixed message, such as the splitter's, or the usage text.
constexpr failure refusal(const char* message) {
  return {failure::kind::message, message, 0};
}

// A failed domain conversion: the IDNA library's result code and its text.
constexpr failure conversion_failure(int code, const char* text) {
  return {failure::kind::conversion, text, code};
}

inline constexpr failure out_of_memory{failure::kind::out_of_memory, nullptr, 0};

// The result of a stage that hands back nothing but its verdict.
struct passed {};

// What every stage that can fail hands back: its result, or why it has none.
template <class T>
class outcome {
public:
  outcome(T result) : value_(std::move(result)) {}
  outcome(const failure& why) : error_(why) {}

  explicit operator bool() const { return !error_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  const failure& error() const { return *error_; }

private:
  T value_{};
  std::optional<failure> error_;
};

// Writes what `why` says to `out`.
void write_failure(const failure& why, std::FILE* out);

}  // namespace velmora
