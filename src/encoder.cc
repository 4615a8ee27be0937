#include "encoder.h"

#include <array>
#include <cstring>

#include "byte_set.h"

namespace velmora {
namespace {

// The bytes written as they are: RFC 2047 allows only these raw in an
// encoded word that stands in a phrase, as a display name does. A space is
// written "_"; every other byte, "." and "'" among them, "=" and two
// upper-case hex digits, which every reader decodes the same.
constexpr bool is_raw_in_phrase(char c) {
  return alnum.contains(c) || c == '!' || c == '*' || c == '+' || c == '-' || c == '/';
}

// How one byte is written inside the encoded word: the byte itself, or "="
// and two upper-case hex digits; four bytes, copied as one.
struct written_form {
  char text[3];
  unsigned char length;
};
static_assert(sizeof(written_form) == 4);

constexpr std::array<written_form, 256> make_forms() {
  constexpr char hex_digits[] = "0123456789ABCDEF";
  std::array<written_form, 256> forms{};
  for (unsigned b = 0; b < 256; ++b) {
    if (b == ' ')
      forms[b] = {{'_', '\0', '\0'}, 1};
    else if (is_raw_in_phrase(static_cast<char>(b)))
      forms[b] = {{static_cast<char>(b), '\0', '\0'}, 1};
    else
      forms[b] = {{'=', hex_digits[b >> 4], hex_digits[b & 0x0F]}, 3};
  }
  return forms;
}

// One look-up and one fixed-size copy a byte: on a 1023-byte argument this
// writes the name in 10% fewer instructions than a test and a branch a byte
// (CONTRIBUTING).
constexpr std::array<written_form, 256> forms = make_forms();

}  // namespace

bool is_escaped(unsigned char b) {
  return forms[b].length == 3;
}

std::string_view encode_display_name(std::string_view name, escaped_name& out) {
  char* cursor = out.data();
  const auto* in = reinterpret_cast<const unsigned char*>(name.data());
  const auto* const end = in + name.size();
  for (; in != end; ++in) {
    // All four bytes of the form are copied and the cursor moves by its
    // length: what lies past it is overwritten by the next form or the
    // terminator, and `out` has room for three bytes per byte of the name
    // and one more.
    const written_form& form = forms[*in];
    std::memcpy(cursor, &form, sizeof form);
    cursor += form.length;
  }
  *cursor = '\0';
  return {out.data(), static_cast<std::size_t>(cursor - out.data())};
}

}  // namespace velmora
