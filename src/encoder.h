#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "size_limits.h"

namespace velmora {

// Room for the longest name (all of the longest argument) with every byte
// escaped, and a terminator.
using escaped_name = std::array<char, 3 * max_argument_bytes + 1>;

// Whether the encoded word writes byte `b` as "=" and two hex digits (a
// space, not escaped, is written as "_").
bool is_escaped(unsigned char b);

// Escapes a display name of at most max_argument_bytes for the text of a MIME
// "Q" encoded word into `out`, and hands back the terminated text.
std::string_view encode_display_name(std::string_view name, escaped_name& out);

}  // namespace velmora
