#pragma once

#include "failure.h"
#include "malloced_string.h"

namespace velmora {

// Whether this build converts the domain for -c (and so reads it in the
// user's character set); the build without IDNA support writes it as given.
inline constexpr bool converts_domain = VELMORA_CONVERTS;

// In the builds that convert: the ASCII form of `domain` (terminated,
// without spaces or tabs at its ends) by IDNA ToASCII, read in `charset`:
// dot-atom text with as many labels as the domain given. A failure carries
// the library's code and text, "not valid domain", or out of memory.
outcome<malloced_string> convert_domain(const char* domain, const char* charset);

}  // namespace velmora
