#pragma once

#include "convert.h"

namespace velmora {

// What a converter needs of its IDNA library: ToASCII of UTF-8 text (a
// result code, 0 for success, and the ASCII text on the heap), the text
// for a result code, its code for text the character set cannot read, and
// its code for a failed allocation.
struct idna_library {
  int (*to_ascii)(const char* utf8, char** ascii);
  const char* (*describe)(int code);
  int unreadable_code;
  int out_of_memory_code;
};

// The conversion -c asks for, with `library`: the domain read into UTF-8
// in `charset`, converted to ASCII, and accepted only as dot-atom text of
// as many labels as the domain given.
outcome<malloced_string> convert_with(const idna_library& library, const char* domain, const char* charset);

}  // namespace velmora
