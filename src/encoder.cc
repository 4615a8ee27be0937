#include "encoder.h"

#include <cstdint>
#include <cstring>

namespace velmora {
namespace {

// How one byte is written inside the encoded word: the byte itself, or "="
// and two upper-case hex digits. A form is stored whole, with one 4-byte
// copy; the bytes past its length are overwritten by the next form or by
// the terminator.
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

constexpr int block_bytes = 32;

// Whether all `block_bytes` bytes at `bytes` are above 0x7F: the high bit
// of each, eight bytes at a time.
inline bool all_above_0x7f(const char* bytes) {
  constexpr std::uint64_t high_bits = 0x8080808080808080u;
  std::uint64_t all = high_bits;
  for (int k = 0; k < block_bytes; k += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + k, sizeof word);
    all &= word;
  }
  return all == high_bits;
}

// Writes the form of `c` at `cursor`; returns where the next one goes.
inline char* append_form(char* cursor, char c) {
  const written_form& form = forms[static_cast<unsigned char>(c)];
  std::memcpy(cursor, &form, sizeof form);
  return cursor + form.length;
}

}  // namespace

std::optional<std::string_view> encode_display_name(std::string_view name, escaped_name& out) {
  if (name.size() > max_name_bytes)
    return std::nullopt;
  char* cursor = out.data();
  // A "." is escaped only as the name's first byte.
  if (!name.empty() && name.front() == '.') {
    std::memcpy(cursor, "=2E", 3);
    cursor += 3;
    name.remove_prefix(1);
  }
  // At most three bytes per byte of the name: the last form's fourth byte
  // still lands inside `out`, where the terminator overwrites it.
  const char* next = name.data();
  const char* const end = next + name.size();
  while (end - next >= block_bytes) {
    if (all_above_0x7f(next)) {
      // A run of non-ASCII letters: every byte is escaped, so every form is
      // three bytes long and no length needs reading.
#pragma GCC unroll 32
      for (int k = 0; k < block_bytes; ++k)
        std::memcpy(cursor + 3 * k, &forms[static_cast<unsigned char>(next[k])], sizeof(written_form));
      cursor += 3 * block_bytes;
      next += block_bytes;
    } else {
      cursor = append_form(cursor, *next++);
    }
  }
  while (next != end)
    cursor = append_form(cursor, *next++);
  *cursor = '\0';
  return std::string_view(out.data(), static_cast<std::size_t>(cursor - out.data()));
}

}  // namespace velmora
