#pragma once

#include <string_view>

#include "convert.h"

namespace velmora {

enum class reading : unsigned char { done, unreadable, out_of_memory };

// Text read from a character set into UTF-8, terminated, on the heap.
struct utf8_text {
  reading status = reading::done;
  malloced_string text;
};

// Reads `text` in `charset` (the empty name: the C locale's codeset) into
// strict UTF-8. Unreadable: an unknown character set, invalid bytes, a
// sequence cut short at the end, a NUL the conversion made, or UTF-8 that
// is not strict (surrogates, code points above U+10FFFF, 5- and 6-byte
// forms, overlong forms).
utf8_text read_as_utf8(std::string_view text, const char* charset);

// Whether `text` is UTF-8 as RFC 3629 defines it.
bool is_strict_utf8(std::string_view text);

}  // namespace velmora
