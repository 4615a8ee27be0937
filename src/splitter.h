#pragma once

#include <cstddef>
#include <string_view>

#include "failure.h"
#include "size_limits.h"

namespace velmora {

// The three pieces of an address; each is terminated text inside the
// working copy. display_name.data() is nullptr when the address has none.
struct address_parts {
  std::string_view display_name;
  const char* local_part = nullptr;
  const char* domain = nullptr;
};

// Cuts the working copy in place into name, local part and domain; refuses
// it when "@", "<" and ">" are misplaced, a piece holds a line break, or
// anything but spaces and tabs follows the first ">".
outcome<address_parts> split_address(char* working_copy);

}  // namespace velmora
