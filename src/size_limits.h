#pragma once

#include <cstddef>

namespace velmora {

// The working copy of the address argument: always terminated text, so the
// longest argument, and with it every piece of it, is one byte shorter.
inline constexpr std::size_t working_copy_size = 1024;
inline constexpr std::size_t max_argument_bytes = working_copy_size - 1;

// The longest result: with "Disposition-Notification-To: " (29 bytes, the
// longest registered address field's name) before it, it fits the 998
// bytes of a header line.
inline constexpr std::size_t header_line_bytes = 998;
inline constexpr std::size_t longest_field_name_bytes = 29;
inline constexpr std::size_t max_result_bytes = header_line_bytes - longest_field_name_bytes;

}  // namespace velmora
