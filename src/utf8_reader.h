#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "failure.h"
#include "size_limits.h"
#include "malloced_string.h"

namespace velmora {

// Room for text converted into UTF-8: four bytes for each byte of the
// longest argument, which every single-byte and CJK set fits, and a
// terminator (rounded up to a multiple of 8); the heap for what does not
// fit. The room comes last and fills the object to its end, so that a
// write past it is a write past the object, which a sanitizer sees.
inline constexpr std::size_t utf8_room_bytes = (4 * max_argument_bytes + 1 + 7) / 8 * 8;
struct utf8_buffer {
  malloced_string heap;
  std::array<char, utf8_room_bytes> room;
};
static_assert(sizeof(utf8_buffer) == sizeof(malloced_string) + utf8_room_bytes, "no padding after the room");

// Reads `text` (terminated) in `charset` into strict UTF-8, terminated:
// the text itself when it is UTF-8 already (see names_utf8; only checked),
// else its conversion (its language suffix set aside; the empty name: the
// C locale's codeset), converted whole into `out`. Unreadable: a character
// set iconv does not know or cannot load, invalid bytes, a sequence cut
// short at the end, a NUL the conversion made, or UTF-8 that is not
// strict; out of memory.
outcome<const char*> read_as_utf8(const char* text, const char* charset, utf8_buffer& out);

// Room for the pieces of the argument that a display name's check reads.
struct name_text_buffers {
  utf8_buffer pieces[4];
};

// The text of a display name, written under `label`, in UTF-8: the name
// itself under a UTF-8 label, once it is strict UTF-8 (else not_text), and
// under the empty label, which names no character set to check it in.
// Under another label, its conversion, in `room`: a label iconv cannot open
// is refused (bad_label); the name (a view into `argument`) must convert
// whole, not read as a line break, "<", ">" or "@", and keep the
// argument's structure (the argument must read as the part before the
// name, the name and the part after it, each read alone, and the blanks
// and "<" after the name as themselves), else not_text; or out of memory.
outcome<std::string_view> read_name_text(std::string_view argument, std::string_view name, const char* label,
                                         name_text_buffers& room);

}  // namespace velmora
