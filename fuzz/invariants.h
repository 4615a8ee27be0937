#pragma once

#include <cstdlib>
#include <string_view>

// What the fuzz targets share: how a broken invariant is reported, and the
// fixed messages the program may write.
namespace fuzz {

// Aborts, which libFuzzer reports as a crash with the input that caused it.
inline void require(bool holds) {
  if (!holds)
    std::abort();
}

inline bool is_splitter_message(std::string_view message) {
  return message == "not valid at" || message == "no valid domain name with RB" ||
         message == "not valid leftbracket" || message == "not valid line break";
}

// Every message but the conversion's, which carries the IDNA library's
// code and text.
inline bool is_fixed_message(std::string_view message) {
  return is_splitter_message(message) || message == "address too long" || message == "not valid charset" ||
         message == "not valid domain";
}

}  // namespace fuzz
