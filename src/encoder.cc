#include "encoder.h"

#include <array>

namespace velmora {
namespace {

// Bytes that are escaped wherever they stand in the name:
// - control bytes other than tab, line feed included (a raw one would end
//   the header line), and "=" (the escape character itself);
// - "?" (a raw one before "=" ends the word early in many readers) and "_"
//   (every reader shows it as a space);
// - the phrase specials `"(),:;[\]`, which readers split or misparse on;
// - DEL and every byte above 0x7E.
// Space, tab and the other printable ASCII bytes stay as they are.
constexpr std::array<bool, 256> make_escape_table() {
  std::array<bool, 256> table{};
  for (int b = 0; b < 0x20; ++b)
    table[b] = b != '\t';
  for (int b = 0x7F; b < 0x100; ++b)
    table[b] = true;
  for (unsigned char b : std::string_view("=?_\"(),:;[\\]"))
    table[b] = true;
  return table;
}

constexpr std::array<bool, 256> escaped = make_escape_table();
constexpr char hex_digits[] = "0123456789ABCDEF";

}  // namespace

std::string encode_display_name(std::string_view name) {
  // Room for every byte escaped; trimmed to the real length at the end.
  std::string out(3 * name.size(), '\0');
  char* cursor = out.data();
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto b = static_cast<unsigned char>(name[i]);
    // A leading "." is escaped too.
    if (escaped[b] || (b == '.' && i == 0)) {
      *cursor++ = '=';
      *cursor++ = hex_digits[b >> 4];
      *cursor++ = hex_digits[b & 0x0F];
    } else {
      *cursor++ = static_cast<char>(b);
    }
  }
  out.resize(static_cast<std::size_t>(cursor - out.data()));
  return out;
}

}  // namespace velmora
