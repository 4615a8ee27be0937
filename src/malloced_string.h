#pragma once

#include <cstdlib>
#include <memory>

namespace velmora {

struct free_deleter {
  void operator()(char* text) const noexcept { std::free(text); }
};
// A string allocated by the C library's heap, as the IDNA libraries and the
// UTF-8 reader return it.
using malloced_string = std::unique_ptr<char, free_deleter>;

}  // namespace velmora
