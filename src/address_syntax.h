#pragma once

#include <cstddef>
#include <string_view>

#include "failure.h"

namespace velmora {

// A piece of the address with the spaces and tabs at its two ends set
// aside: they are written back as they stood, and parsers pass over them.
struct blank_framed {
  std::string_view leading, core, trailing;
};
blank_framed frame_blanks(std::string_view piece);

// The longest label and the longest domain that DNS takes.
inline constexpr std::size_t max_label_bytes = 63;
inline constexpr std::size_t max_domain_bytes = 253;

// Whether `text` has an encoded word's shape: "=?" and, after it, "?=".
bool has_encoded_word_shape(std::string_view text);

// Refuses a display name that reads as an encoded word (bad_display_name):
// `name` as written, or `text`, what its character set reads it as, also
// once the text's Default_Ignorable_Code_Point characters (which readers
// may drop: soft hyphen, zero-width spaces, bidi controls) are passed
// over. A reader that writes the decoded name back raw would decode it
// twice. Under the empty label and a UTF-8 one `text` is `name`, the same
// view (read_name_text hands it back), and one scan reads both.
outcome<passed> check_name_shape(std::string_view name, std::string_view text);

// Whether a local part (blanks at its ends set aside) reads as one user
// and nothing else, shown and normalised as written: atom bytes and dots,
// or one quoted string without "," "(" or ")"; no encoded word's shape,
// even once quoted pairs are read; bytes above 0x7F only as strict UTF-8
// of code points that read as text: not a combining mark first, no
// White_Space, C1 control, format character (the zero-width joiners aside
// where RFC 5892 takes them), private use or unassigned code point, and,
// outside quotes, none that NFC turns into a special.
bool is_valid_local_part(std::string_view local_part);

// Whether a domain as written (blanks at its ends set aside) reads as one
// domain, the same in every reader and sent as written by a sender that
// applies IDNA: labels of letters, digits and hyphens (no hyphen at either
// end; "--" in the third and fourth places only in a true A-label) and
// UTF-8 of UTS #46 valid code points that are IDNA2008 labels in NFC,
// joined by single dots, of DNS's lengths in the form IDNA sends; or one
// RFC 5321 address literal, "[192.0.2.1]" (no part with a leading zero) or
// "[IPv6:2001:db8::1]".
bool is_valid_domain(std::string_view domain);

// Whether IDNA's result `ascii` is a domain of `labels` labels of letters,
// digits and hyphens (no hyphen at either end) of DNS's lengths, whose
// labels with "--" in their third and fourth places are true A-labels,
// and, where `idna2008`, A-labels of IDNA2008 labels.
bool is_converted_domain(std::string_view ascii, std::size_t labels, bool idna2008);

// The labels of UTF-8 text, counting the dots IDNA separates labels with
// (U+002E, U+3002, U+FF0E, U+FF61).
std::size_t idna_label_count(std::string_view utf8);

}  // namespace velmora
