#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "failure.h"
#include "malloced_string.h"

namespace velmora {

// The longest text converted without the heap: all of the longest
// argument.
inline constexpr std::size_t max_text_bytes = 1023;

// Room for text converted into UTF-8: four bytes for each byte of the
// longest argument, which every single-byte and CJK set fits, and a
// terminator; the heap for what does not fit.
struct utf8_buffer {
  std::array<char, 4 * max_text_bytes + 1> room;
  malloced_string heap;
};

// Reads `text` (terminated) in `charset` into strict UTF-8, terminated:
// the text itself when it is UTF-8 already (see names_utf8; only checked),
// else its conversion (its language suffix set aside; the empty name: the
// C locale's codeset), converted whole into `out`. Unreadable: a character
// set iconv does not know, invalid bytes, a sequence cut short at the end,
// a NUL the conversion made, or UTF-8 that is not strict. no_converter: a
// known character set whose converter could not be loaded; out of memory.
outcome<const char*> read_as_utf8(const char* text, const char* charset, utf8_buffer& out);

// Refuses a display name, written under `label`, that is not text in that
// character set: not strict UTF-8 under a UTF-8 label; under another label
// that iconv knows, one whose text (`name`, a view into `argument`) does
// not convert whole, reads as a line break, "<", ">" or "@", or does not
// keep the argument's structure (the argument must read as the part before
// the name, the name and the part after it, each read alone, and the
// blanks and "<" after the name as themselves), or whose text has an
// encoded word's shape (bad_display_name). An empty label or one iconv
// does not know is not checked; one whose converter could not be loaded is
// refused (no_converter), or out of memory.
outcome<passed> check_name_text(std::string_view argument, std::string_view name, const char* label);

}  // namespace velmora
