/*
 * Scans converted domain text byte by byte, then either hands it on together with its buffer or
 * refuses it.
 */
#include "dot_atom.h"

#include <cstring>

namespace velmora {

bool holds_only_dot_atom_characters(const char* text) {
  constexpr const char* symbols = "!#$%&'*+-/=?^_`{|}~.";
  for (const char* cursor = text; *cursor != '\0'; ++cursor) {
    const char c = *cursor;
    const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // strchr would also match a zero byte, but the loop ends before one gets here.
    if (!alphanumeric && std::strchr(symbols, c) == nullptr)
      return false;
  }
  return true;
}

outcome<converted_domain> accept_converted_domain(malloced_string converted) {
  if (!holds_only_dot_atom_characters(converted.get()))
    return refusal("not valid domain");
  // Taken before the move, after which `converted` may no longer hold the text.
  const char* text = converted.get();
  return converted_domain{text, std::move(converted)};
}

}  // namespace velmora
