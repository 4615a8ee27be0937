#pragma once

#include <optional>
#include <utility>

namespace velmora {

// What went wrong, as the stage that found it says it. Only the driver
// turns a kind into what the user reads.
enum class failure_kind : unsigned char {
  wrong_command_line,
  too_long,  // the argument does not fit the working copy, or the result a header line
  no_at,
  right_bracket_before_at,
  left_bracket_after_at,
  line_break,
  text_after_address,
  bad_label,  // a CHARSET label that could end the encoded word or the line, or that names no converter
  not_text,   // a display name that is not text in its label's character set
  bad_display_name,  // a display name with an encoded word's shape
  bad_local_part,
  bad_domain,
  unreadable,         // a domain its character set cannot read
  conversion_failed,  // `code` is the IDNA library's result code
  out_of_memory,
};

struct failure {
  failure_kind kind;
  int code = 0;
};

// The result of a stage that hands back nothing but its verdict.
struct passed {};

// What every stage that can fail hands back: its result, or why it has none.
template <class T>
class outcome {
public:
  outcome(T result) : value_(std::move(result)) {}
  outcome(failure why) : error_(why) {}
  outcome(failure_kind kind) : error_(failure{kind}) {}

  explicit operator bool() const { return !error_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  const failure& error() const { return *error_; }

private:
  T value_{};
  std::optional<failure> error_;
};

}  // namespace velmora
