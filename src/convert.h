#pragma once

#include <cstdlib>
#include <memory>

#include "failure.h"

namespace velmora {

struct free_deleter {
  void operator()(char* text) const noexcept { std::free(text); }
};
// A string allocated by the C library's heap, as the IDNA libraries return it.
using malloced_string = std::unique_ptr<char, free_deleter>;

// The domain the bracketed address carries with -c, and what owns its text
// when it is a new string rather than the domain as split.
struct converted_domain {
  const char* text = nullptr;
  malloced_string owned;
};

// The domain as the bracketed address carries it with -c: its ASCII form by
// IDNA ToASCII, reading it in `charset`, or the domain as split in a build
// without IDNA support; a failure carries the library's code and text.
outcome<converted_domain> convert_domain(const char* domain, const char* charset);

// Whether convert_domain reads `charset`; when it does not, the driver
// skips looking the character set up for -c.
extern const bool convert_domain_reads_charset;

}  // namespace velmora
