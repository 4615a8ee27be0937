#pragma once

#include <string_view>

#include "failure.h"
#include "malloced_string.h"

namespace velmora {

// Text in strict UTF-8, terminated: the text that was read when it was
// UTF-8 already, else a new string that `owned` holds.
struct utf8_text {
  const char* text = nullptr;
  malloced_string owned;
};

// Reads `text` (terminated) in `charset` into strict UTF-8. UTF-8 itself
// (see names_utf8) is only checked; another character set (its language
// suffix set aside; the empty name: the C locale's codeset) is converted
// whole. Unreadable: an unknown character set, invalid bytes, a sequence
// cut short at the end, a NUL the conversion made, or UTF-8 that is not
// strict.
outcome<utf8_text> read_as_utf8(const char* text, const char* charset);

// Refuses a display name, written under `label`, that is not text in that
// character set: not strict UTF-8 under a UTF-8 label; under another label
// that iconv knows, one whose text (`name`, a view into `argument`) does
// not convert whole, reads as a line break, "<", ">" or "@", or does not
// keep the argument's structure (the argument must read as the part before
// the name, the name and the part after it, each read alone, and the
// blanks and "<" after the name as themselves). An empty label or one iconv
// does not know is not checked.
outcome<passed> check_name_text(std::string_view argument, std::string_view name, const char* label);

}  // namespace velmora
