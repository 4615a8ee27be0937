#pragma once

#include "convert.h"

namespace velmora {

// Whether every byte of `text` is one RFC 5322's dot-atom may hold:
// letters, digits, "!#$%&'*+-/=?^_`{|}~" and ".". A rule on bytes alone,
// not on where the dots stand.
bool holds_only_dot_atom_characters(const char* text);

// The IDNA library's result as the converted domain, or "not valid domain"
// when the conversion brought in a byte that could start another address
// or header line (IDNA maps fullwidth "<", ">", "@" and "," to ASCII).
outcome<converted_domain> accept_converted_domain(malloced_string converted);

}  // namespace velmora
