#include "encoder.h"

#include <array>
#include <cstring>

namespace velmora {
namespace {

// How one byte is written inside the encoded word: the byte itself, or "="
// and two upper-case hex digits. A form is stored whole, with one 4-byte
// copy; the bytes past its length are overwritten by the next form, or lie
// past the end of the text.
struct written_form {
  char text[3];
  unsigned char length;
};

// Bytes escaped wherever they stand in the name:
// - control bytes other than tab, line feed included (a raw one would end
//   the header line), and "=" (the escape character itself);
// - "?" (a raw one before "=" ends the word early in many readers) and "_"
//   (the Q encoding's own spelling of a space);
// - the phrase specials `"(),:;[\]`, which readers split or misparse on;
// - DEL and every byte above 0x7E.
// Space, tab and the other printable ASCII bytes stay as they are.
constexpr bool is_escaped(unsigned b) {
  return (b < 0x20 && b != '\t') || b >= 0x7F ||
         std::string_view("=?_\"(),:;[\\]").find(static_cast<char>(b)) != std::string_view::npos;
}

constexpr std::array<written_form, 256> make_forms() {
  constexpr char hex_digits[] = "0123456789ABCDEF";
  std::array<written_form, 256> forms{};
  for (unsigned b = 0; b < 256; ++b) {
    if (is_escaped(b))
      forms[b] = {{'=', hex_digits[b >> 4], hex_digits[b & 0x0F]}, 3};
    else
      forms[b] = {{static_cast<char>(b), '\0', '\0'}, 1};
  }
  return forms;
}

constexpr std::array<written_form, 256> forms = make_forms();
static_assert(sizeof(written_form) == 4);

constexpr std::size_t chunk_bytes = 512;

// Escapes `bytes` onto the end of `out`, a chunk at a time through a small
// buffer, so the string is never zero-filled ahead of the text.
void append_escaped(std::string_view bytes, std::string& out) {
  char chunk[3 * chunk_bytes + 1];  // room for the last form's fourth byte
  while (!bytes.empty()) {
    std::string_view piece = bytes.substr(0, chunk_bytes);
    bytes.remove_prefix(piece.size());
    char* cursor = chunk;
#pragma GCC unroll 4
    for (char c : piece) {
      const written_form& form = forms[static_cast<unsigned char>(c)];
      std::memcpy(cursor, &form, sizeof form);
      cursor += form.length;
    }
    out.append(chunk, static_cast<std::size_t>(cursor - chunk));
  }
}

}  // namespace

std::string encode_display_name(std::string_view name) {
  std::string out;
  // A name of one chunk is sized exactly by its one append (a short one
  // stays inside the string, off the heap); a longer one gets room for
  // the worst case at once.
  if (name.size() > chunk_bytes)
    out.reserve(3 * name.size());
  // A "." is escaped only as the name's first byte.
  if (!name.empty() && name.front() == '.') {
    out.append("=2E");
    name.remove_prefix(1);
  }
  append_escaped(name, out);
  return out;
}

}  // namespace velmora
