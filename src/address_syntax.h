#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// A piece of the address with the spaces and tabs at its two ends set
// aside: they are written back as they stood, and parsers pass over them.
struct blank_framed {
  std::string_view leading, core, trailing;
};
blank_framed frame_blanks(std::string_view piece);

// Whether a local part (blanks at its ends set aside) reads as one user:
// atom bytes and dots, bytes above 0x7F among them, or one quoted string.
bool is_valid_local_part(std::string_view local_part);

// Whether a domain as written (blanks at its ends set aside) reads as one
// domain: a dot-atom of atom bytes (bytes above 0x7F among them), or one
// domain literal such as "[192.0.2.1]".
bool is_valid_domain(std::string_view domain);

// Whether IDNA's result `ascii` is an RFC 5322 dot-atom of `labels` labels.
bool is_converted_domain(std::string_view ascii, std::size_t labels);

// The labels of UTF-8 text, counting the dots IDNA separates labels with
// (U+002E, U+3002, U+FF0E, U+FF61).
std::size_t idna_label_count(std::string_view utf8);

}  // namespace velmora
