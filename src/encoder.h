#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "failure.h"

namespace velmora {

// The longest display name: all of the longest address argument.
inline constexpr std::size_t max_name_bytes = 1023;

// Room for the longest name with every byte escaped, and a terminator.
using escaped_name = std::array<char, 3 * max_name_bytes + 1>;

// Escapes a display name for the text of a MIME "Q" encoded word into
// `out`: bytes a mail reader would misread become "=" and two upper-case
// hex digits. Hands back the terminated text in `out`; a name longer than
// max_name_bytes is refused as "address too long".
outcome<std::string_view> encode_display_name(std::string_view name, escaped_name& out);

}  // namespace velmora
