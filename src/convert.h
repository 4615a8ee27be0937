#pragma once

#include "failure.h"
#include "malloced_string.h"

namespace velmora {

// Whether this build converts the domain for -c (and so reads it in the
// user's character set); the build without IDNA support writes it as given.
inline constexpr bool converts_domain = VELMORA_CONVERTS;

// In the builds that convert: the ASCII form of `domain` (terminated,
// without spaces or tabs at its ends) by IDNA ToASCII, read in `charset`,
// accepted only as a domain of as many labels as the domain given.
// Failures: unreadable, conversion_failed with the library's code,
// bad_domain, out_of_memory.
outcome<malloced_string> convert_domain(const char* domain, const char* charset);

// The IDNA library's text for one of its result codes.
const char* conversion_text(int code);

// The IDNA library's own code for text that cannot be read into UTF-8,
// reported for a domain that is unreadable.
extern const int unreadable_code;

}  // namespace velmora
