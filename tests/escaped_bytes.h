#pragma once

#include <string_view>

namespace velmora {

// The bytes an encoded word carries as they are (a "." only after the
// name's first byte); every other byte is written as "=" and two hex digits.
inline constexpr std::string_view bytes_kept_raw =
    "\t !#$%&'*+-./0123456789<>@ABCDEFGHIJKLMNOPQRSTUVWXYZ^`abcdefghijklmnopqrstuvwxyz{|}~";

}  // namespace velmora
