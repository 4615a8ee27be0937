#pragma once

#include <cstdlib>
#include <memory>

namespace velmora {

struct free_deleter {
  void operator()(char* text) const noexcept { std::free(text); }
};
// A string allocated by the C library's heap, as Libidn returns it.
using malloced_string = std::unique_ptr<char, free_deleter>;

// Converts a domain to its ASCII form by IDNA ToASCII, reading it in
// `charset` when CHARSET is not set; throws failure with Libidn's code and text.
malloced_string convert_domain(const char* domain, const char* charset);

}  // namespace velmora
