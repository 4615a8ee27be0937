#pragma once

#include <cstdlib>
#include <string_view>

#include "failure.h"
#include "messages.h"

// What the fuzz targets share: how a broken invariant is reported, and the
// fixed messages the program may write.
namespace fuzz {

// Aborts, which libFuzzer reports as a crash with the input that caused it.
inline void require(bool holds) {
  if (!holds)
    std::abort();
}

inline bool is_splitter_failure(velmora::failure_kind kind) {
  using k = velmora::failure_kind;
  return kind == k::no_at || kind == k::right_bracket_before_at || kind == k::left_bracket_after_at ||
         kind == k::line_break || kind == k::text_after_address;
}

// Every message but the conversion's, which carries the IDNA library's
// code and text.
inline bool is_fixed_message(std::string_view message) {
  for (const char* known : velmora::messages::all)
    if (message == known)
      return true;
  return false;
}

}  // namespace fuzz
