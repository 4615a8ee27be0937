#pragma once

#include <array>
#include <string_view>

namespace velmora {

// A set of byte values made at compile time and tested with one look-up.
class byte_set {
public:
  constexpr explicit byte_set(std::string_view members) {
    for (char c : members)
      bits_[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool contains(char c) const { return bits_[static_cast<unsigned char>(c)]; }

private:
  std::array<bool, 256> bits_{};
};

// RFC 5322's atext: the bytes of an atom.
inline constexpr byte_set atext(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&'*+-/=?^_`{|}~");

}  // namespace velmora
