#include "encoder.h"

#include <algorithm>
#include <cstring>

#include "byte_set.h"

namespace velmora {
namespace {

// Bytes escaped wherever they stand in the name:
// - control bytes, tab and line feed included (a raw line feed would end
//   the header line, and an encoded word holds no blank), and "=" (the
//   escape character itself);
// - "?" (a raw one before "=" ends the word early in many readers) and "_"
//   (the Q encoding's own spelling of a space);
// - the phrase specials `"(),:;[\]`, which readers split or misparse on;
// - DEL and every byte above 0x7E.
// A space is written as "_", as the Q encoding spells it; the other
// printable ASCII bytes stay as they are.
constexpr byte_set escaped_printable("=?_\"(),:;[\\]");

// How one byte is written inside the encoded word: the byte itself, or "="
// and two upper-case hex digits.
struct written_form {
  char text[3];
  unsigned char length;
};

constexpr std::array<written_form, 256> make_forms() {
  constexpr char hex_digits[] = "0123456789ABCDEF";
  std::array<written_form, 256> forms{};
  for (unsigned b = 0; b < 256; ++b) {
    if (b < 0x20 || b >= 0x7F || escaped_printable.contains(static_cast<char>(b)))
      forms[b] = {{'=', hex_digits[b >> 4], hex_digits[b & 0x0F]}, 3};
    else
      forms[b] = {{b == ' ' ? '_' : static_cast<char>(b), '\0', '\0'}, 1};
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
  std::size_t i = 0;
  // A "." is escaped only as the name's first byte.
  if (!name.empty() && name[0] == '.') {
    cursor = std::copy_n("=2E", 3, cursor);
    i = 1;
  }
  for (; i < name.size(); ++i) {
    const written_form& form = forms[static_cast<unsigned char>(name[i])];
    // All three bytes are copied and the cursor moves by the form's length:
    // what lies past it is overwritten by the next form or the terminator,
    // and `out` has room for three bytes per byte of the name.
    std::memcpy(cursor, form.text, sizeof form.text);
    cursor += form.length;
  }
  *cursor = '\0';
  return {out.data(), static_cast<std::size_t>(cursor - out.data())};
}

}  // namespace velmora
