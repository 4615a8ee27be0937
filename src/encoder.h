#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Escapes a display name for the text of a MIME "Q" encoded word: bytes a
// mail reader would misread become "=" and two upper-case hex digits.
std::string encode_display_name(std::string_view name);

}  // namespace velmora
