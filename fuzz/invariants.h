#pragma once

#include <cstdlib>
#include <string_view>

#include "messages.h"

// What the fuzz targets share: how a broken invariant is reported, and the
// fixed messages the program may write.
namespace fuzz {

// Aborts, which libFuzzer reports as a crash with the input that caused it.
inline void require(bool holds) {
  if (!holds)
    std::abort();
}

inline bool is_splitter_message(std::string_view message) {
  namespace m = velmora::messages;
  return message == m::no_at || message == m::right_bracket || message == m::left_bracket ||
         message == m::line_break;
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
