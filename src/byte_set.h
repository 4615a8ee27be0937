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

#define VELMORA_ALNUM "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"

// RFC 5322's atext: the ASCII bytes of an atom.
inline constexpr std::string_view atext_bytes = VELMORA_ALNUM "!#$%&'*+-/=?^_`{|}~";
inline constexpr byte_set atext(atext_bytes);

// The ASCII bytes of a domain's label: letters, digits and hyphens.
inline constexpr std::string_view ldh_bytes = VELMORA_ALNUM "-";
inline constexpr byte_set ldh(ldh_bytes);

#undef VELMORA_ALNUM

}  // namespace velmora
