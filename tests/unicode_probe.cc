// Reads requests on standard input, one a line, and answers each on a line
// of its own, so that a script can hold velmora's Unicode components to
// outside data (Unicode's conformance files, RFC 3492's samples, Python's
// idna) in one process:
//   nfc HEX...       the NFC of the code points, in hex
//   label HEX...     1 or 0: whether the label passes IDNA2008's rules
//   encode HEX...    the Punycode of the code points
//   decode TEXT      the code points Punycode TEXT decodes to, or "none"
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "idna2008.h"
#include "normalization.h"
#include "punycode_codec.h"
#include "unicode.h"

namespace {

constexpr std::size_t most = 1024;

std::size_t parse_code_points(char* rest, char32_t* out) {
  std::size_t count = 0;
  for (char* word = std::strtok(rest, " \n"); word != nullptr && count < most; word = std::strtok(nullptr, " \n"))
    out[count++] = static_cast<char32_t>(std::strtoul(word, nullptr, 16));
  return count;
}

void print_code_points(const char32_t* text, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    std::printf(i == 0 ? "%04X" : " %04X", static_cast<unsigned>(text[i]));
  std::printf("\n");
}

}  // namespace

int main() {
  static char line[16384];
  static char32_t text[most], out[4 * most];
  static char encoded[4 * most];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    char* space = std::strchr(line, ' ');
    char empty[] = "";
    char* rest = space != nullptr ? (*space = '\0', space + 1) : empty;
    if (std::strcmp(line, "decode") == 0) {
      rest[std::strcspn(rest, "\n")] = '\0';
      const std::size_t count = velmora::punycode_decode(rest, out, most);
      if (count == velmora::no_code_points)
        std::printf("none\n");
      else
        print_code_points(out, count);
      continue;
    }
    const std::size_t count = parse_code_points(rest, text);
    if (std::strcmp(line, "nfc") == 0) {
      print_code_points(out, velmora::to_nfc(text, count, out, 4 * most));
    } else if (std::strcmp(line, "label") == 0) {
      std::printf("%d\n", velmora::is_idna2008_label(text, count) ? 1 : 0);
    } else if (std::strcmp(line, "encode") == 0) {
      const std::size_t length = velmora::punycode_encode(text, count, encoded, sizeof encoded - 1);
      std::printf("%.*s\n", static_cast<int>(length), encoded);
    } else {
      std::fprintf(stderr, "unicode_probe: unknown request %s\n", line);
      return 2;
    }
  }
  return 0;
}
