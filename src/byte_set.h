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

// ASCII letters and digits.
inline constexpr std::string_view alnum_bytes = VELMORA_ALNUM;
inline constexpr byte_set alnum(alnum_bytes);

// RFC 5322's atext: the ASCII bytes of an atom.
inline constexpr std::string_view atext_bytes = VELMORA_ALNUM "!#$%&'*+-/=?^_`{|}~";
inline constexpr byte_set atext(atext_bytes);

// The ASCII bytes of a domain's label: letters, digits and hyphens.
inline constexpr std::string_view ldh_bytes = VELMORA_ALNUM "-";
inline constexpr byte_set ldh(ldh_bytes);

#undef VELMORA_ALNUM

// A blank: space or tab, what parsers pass over around a piece.
constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// `c` with an ASCII upper-case letter made lower case; every other byte
// as it is.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `a` and `b` are the same bytes, ASCII letters in any case.
constexpr bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i]))
      return false;
  return true;
}

}  // namespace velmora
