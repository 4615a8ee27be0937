// Fuzzes the whole program in-process. The input's first byte picks the
// character set: one of a few real names (or CHARSET unset, or empty), or
// else random bytes, taken from the input up to its first NUL. The rest,
// split at NUL bytes, is the argument vector. Whatever it is, the output
// must be exactly the usage text, exactly one known message, or a whole
// result that cannot reach beyond its header line and names one address.
#if VELMORA_FUZZ_LIBIDN2
#include <idn2.h>
#else
#include <idna.h>
#endif
// Libidn's Punycode, in both builds: the judge of the A-labels' lengths.
#include <arpa/inet.h>
#include <iconv.h>
#include <punycode.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "charset.h"
#include "driver.h"
#include "normalization.h"
#include "unicode.h"
#include "unicode_data.h"
#include "invariants.h"

namespace {

using fuzz::require;

// nullptr: CHARSET unset (LANG=C.UTF-8 then names UTF-8).
constexpr const char* known_charsets[] = {
    nullptr,  "",      "UTF-8",  "ISO-8859-1", "UTF-7",       "SHIFT_JIS", "UTF-16",         "IBM037",
    "TSCII",  "CP1258", "CP1255", "ISO-2022-JP", "GB18030",   "KOI8-R",    "ks_c_5601-1987", "x-sjis",
};
constexpr std::size_t known_count = sizeof known_charsets / sizeof known_charsets[0];

// The IDNA library's text for a result code.
const char* conversion_text(int code) {
#if VELMORA_FUZZ_LIBIDN2
  return idn2_strerror(code);
#else
  return idna_strerror(static_cast<Idna_rc>(code));
#endif
}

// "ToASCII() failed (%d): %s\n" with the library's own text for the code.
bool is_conversion_message(const std::string& output) {
  int code = 0;
  if (std::sscanf(output.c_str(), "ToASCII() failed (%d)", &code) != 1 || code == 0)
    return false;
  char expected[256];
  std::snprintf(expected, sizeof expected, "ToASCII() failed (%d): %s\n", code, conversion_text(code));
  return output == expected;
}

bool is_label_byte(char c) {
  return c > ' ' && c < 0x7F && std::string_view("\"(),./:;<=>?@[\\]").find(c) == std::string_view::npos;
}

bool is_atext(char c, bool eight_bit) {
  if (static_cast<unsigned char>(c) >= 0x80)
    return eight_bit;
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Strict UTF-8 of code points that read as text: no C1 control and none of
// the White_Space code points above U+007F.
bool is_text_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    std::size_t length = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
    if (length == 0 || i + length > text.size())
      return false;
    char32_t cp = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80)
        return false;
      cp = cp << 6 | (c & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp <= 0x9F) ||
        cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
        cp == 0x202F || cp == 0x205F || cp == 0x3000)
      return false;
    i += length;
  }
  return true;
}

// Whether `text` has an encoded word's shape: "=?" and, after it, "?=".
bool has_word_shape(std::string_view text) {
  const std::size_t open = text.find("=?");
  return open != std::string_view::npos && text.find("?=", open + 2) != std::string_view::npos;
}

// The code points of UTF-8 text (already known to be strict).
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < length; ++k)
      cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.push_back(cp);
    i += length;
  }
  return points;
}

// Velmora's Unicode tables, which the tables test holds to Python's data;
// the rules that read them are this target's own.
bool in(const velmora::code_point_range* table, std::size_t count, char32_t cp) {
  return velmora::in_table(table, count, cp);
}
#define VELMORA_IN(table, cp) in(velmora::table, velmora::table##_count, cp)

// The text of a local part reads as it shows: no code point above U+007F of
// General_Category C but a zero-width joiner that has a code point above
// U+007F before it, no combining mark first, and, outside quotes, none that
// NFC makes a special.
bool is_shown_as_written(std::string_view text, bool quoted) {
  const std::vector<char32_t> points = code_points(text);
  if (!points.empty() && VELMORA_IN(combining_marks, points[0]))
    return false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const char32_t cp = points[i];
    if (cp < 0x80)
      continue;
    const bool joiner = (cp == 0x200C || cp == 0x200D) && i > 0 && points[i - 1] >= 0x80;
    if ((VELMORA_IN(general_category_c, cp) && !joiner) || (!quoted && VELMORA_IN(nfc_ascii_specials, cp)))
      return false;
  }
  return true;
}

// A user as one address holds it: atext and dots, or one quoted string of
// at least one byte with no bare control byte, '"' or '\\'; no encoded
// word's shape, even with the quoted pairs read.
bool is_one_user(std::string_view local) {
  local = without_blanks(local);
  if (local.empty() || has_word_shape(local) || !is_text_utf8(local))
    return false;
  if (local.front() != '"')
    return std::all_of(local.begin(), local.end(), [](char c) { return c == '.' || is_atext(c, true); }) &&
           is_shown_as_written(local, false);
  if (local.size() < 3 || local.back() != '"')
    return false;
  std::string unquoted;
  for (std::size_t i = 1; i + 1 < local.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(local[i]);
    if (b == '\\')
      ++i;
    else if (b == '"' || (b < 0x20 && b != '\t') || b == 0x7F)
      return false;
    unquoted += local[i];
  }
  // A sender that drops the quotes must not find two addresses or a comment.
  return !has_word_shape(unquoted) && unquoted.find_first_of(",()") == std::string::npos &&
         is_shown_as_written(unquoted, true);
}

// Some code points a sender's IDNA would send as another or drop: upper
// case Latin-1, soft hyphen, sharp s, zero-width space and joiners, the
// ideographic full stop, ligatures, fullwidth ASCII.
bool is_remapped(char32_t cp) {
  return (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || cp == 0xAD || cp == 0xDF || (cp >= 0x200B && cp <= 0x200D) ||
         cp == 0x3002 || (cp >= 0xFB00 && cp <= 0xFB06) || (cp >= 0xFF01 && cp <= 0xFF5E);
}

// A label's code points as a sender takes them: its NFC with ASCII
// letters in lower case (velmora's NFC, which its unit tests hold to
// Python's): "O" and a caron compose to another code point than "o" and a
// caron, and a combining mark composed away moves the hyphens after it.
std::vector<char32_t> sent_code_points(std::string_view label) {
  std::vector<char32_t> points = code_points(label);
  for (char32_t& cp : points)
    if (cp >= 'A' && cp <= 'Z')
      cp += 'a' - 'A';
  std::vector<char32_t> normal(4 * points.size() + 1);
  const std::size_t count = velmora::to_nfc(points.data(), points.size(), normal.data(), normal.size());
  require(count != velmora::no_code_points);
  normal.resize(count);
  return normal;
}

// The length of the label IDNA sends: the label, or "xn--" and the Punycode
// (Libidn's) of the code points it sends.
std::size_t sent_length(std::string_view label) {
  if (std::none_of(label.begin(), label.end(), [](char c) { return c & 0x80; }))
    return label.size();
  const std::vector<char32_t> normal = sent_code_points(label);
  std::vector<punycode_uint> input(normal.begin(), normal.end());
  char output[4096];
  std::size_t length = sizeof output;
  require(punycode_encode(input.size(), input.data(), nullptr, &length, output) == punycode_success);
  return 4 + length;
}

// An RFC 5321 address literal, read by the C library: an IPv4 address in
// four decimal parts of one to three digits, or "IPv6:" and an IPv6 address.
bool is_address_literal(std::string_view inside) {
  const std::string text(inside);
  unsigned char binary[16];
  if (text.size() > 5 && strncasecmp(text.c_str(), "IPv6:", 5) == 0)
    return inet_pton(AF_INET6, text.c_str() + 5, binary) == 1;
  int parts = 0;
  for (std::size_t start = 0; start <= text.size(); ++parts) {
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const std::string part = text.substr(start, dot - start);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(part) > 255 || (part.size() > 1 && part[0] == '0'))
      return false;
    start = dot + 1;
  }
  return parts == 4;
}

// The code points a Punycode label decodes to, by Libidn's own decoder; an
// empty vector where it is none.
std::vector<char32_t> punycode_decoded(std::string_view punycode) {
  std::vector<punycode_uint> output(64);
  std::size_t length = output.size();
  if (punycode_decode(punycode.size(), punycode.data(), &length, output.data(), nullptr) != punycode_success)
    return {};
  return {output.begin(), output.begin() + length};
}

// A label's code points are IDNA2008's: PVALID or a context rule's (whose
// contexts are not checked here), and no combining mark first.
bool is_idna2008_code_points(const std::vector<char32_t>& points) {
  if (points.empty() || VELMORA_IN(combining_marks, points[0]))
    return false;
  return std::all_of(points.begin(), points.end(), [](char32_t cp) {
    return cp < 0x80 || VELMORA_IN(idna2008_pvalid, cp) || VELMORA_IN(idna2008_contextj, cp) ||
           VELMORA_IN(idna2008_contexto, cp);
  });
}

// A label a sender sends as written: one of UTF-8 text whose code points as
// sent are IDNA2008's, without "--" in places 3 and 4; an ASCII one with
// "--" there only as "xn--" and Punycode of text with a code point above
// U+007F that encodes back to it (and, from the IDNA2008 build's
// conversion, of IDNA2008's code points).
bool is_sendable_label(std::string_view label, bool converted) {
  const bool ascii = std::none_of(label.begin(), label.end(), [](char c) { return c & 0x80; });
  if (!ascii) {
    const std::vector<char32_t> points = sent_code_points(label);
    return is_idna2008_code_points(points) && !(points.size() >= 4 && points[2] == '-' && points[3] == '-');
  }
  if (label.size() < 4 || label[2] != '-' || label[3] != '-')
    return true;
  std::string lower(label);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("xn--", 0) != 0)
    return false;
  const std::vector<char32_t> points = punycode_decoded(std::string_view(lower).substr(4));
  if (std::none_of(points.begin(), points.end(), [](char32_t cp) { return cp >= 0x80; }))
    return false;
  std::vector<punycode_uint> input(points.begin(), points.end());
  char output[64];
  std::size_t length = sizeof output;
  if (punycode_encode(input.size(), input.data(), nullptr, &length, output) != punycode_success ||
      std::string_view(output, length) != std::string_view(lower).substr(4))
    return false;
  return !(converted && VELMORA_FUZZ_LIBIDN2) || is_idna2008_code_points(points);
}

bool is_ldh(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Labels of letters, digits and hyphens (and, unless converted, UTF-8
// text that IDNA sends as it is) joined by single dots, none empty nor with
// a hyphen at an end, in DNS's lengths as IDNA sends them; or an RFC 5321
// address literal.
bool is_one_domain(std::string_view domain, bool converted) {
  domain = without_blanks(domain);
  if (domain.size() >= 3 && domain.front() == '[' && domain.back() == ']')
    return is_address_literal(domain.substr(1, domain.size() - 2));
  const bool ascii = std::none_of(domain.begin(), domain.end(), [](char c) { return c & 0x80; });
  if (!ascii && (converted || !is_text_utf8(domain)))
    return false;
  if (!ascii) {
    const std::vector<char32_t> points = code_points(domain);
    if (std::any_of(points.begin(), points.end(), is_remapped))
      return false;
  }
  std::size_t sent = 0;
  for (std::size_t start = 0;;) {
    std::size_t dot = std::min(domain.find('.', start), domain.size());
    std::string_view label = domain.substr(start, dot - start);
    if (label.empty() || label.front() == '-' || label.back() == '-' ||
        !std::all_of(label.begin(), label.end(), [](char c) { return is_ldh(c) || (c & 0x80); }))
      return false;
    const std::size_t length = sent_length(label);
    sent += length;
    if (length > 63 || sent > 253 || !is_sendable_label(label, converted))
      return false;
    if (dot == domain.size())
      return true;
    start = dot + 1;
    ++sent;
  }
}

// `text` without the UTF-8 of its Default_Ignorable_Code_Point characters,
// which readers may drop; bytes that are no UTF-8 are kept.
std::string without_ignorables(std::string_view text) {
  std::string kept;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    const std::size_t length = b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 1;
    if (length > 1 && i + length <= text.size() && is_text_utf8(text.substr(i, length)) &&
        VELMORA_IN(default_ignorable, code_points(text.substr(i, length))[0])) {
      i += length;
      continue;
    }
    kept += text[i];
    ++i;
  }
  return kept;
}

// A converter into UTF-8 for the character set a label names before any
// language suffix (not empty); (iconv_t)-1 where iconv opens none.
iconv_t open_label_converter(std::string_view label) {
  const std::string charset(label.substr(0, label.find('*')));
  return iconv_open("UTF-8", charset.c_str());
}

// A name's bytes as the text its label names, in UTF-8, by the C library's
// iconv: the bytes themselves under the empty label or a UTF-8 one; empty
// where iconv cannot read them.
std::string as_utf8(const std::string& bytes, std::string_view label) {
  std::string lower(label.substr(0, label.find('*')));
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.empty() || lower == "utf-8" || lower == "utf8")
    return bytes;
  iconv_t cd = open_label_converter(label);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return {};
  std::string out(16 * bytes.size() + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* cursor = out.data();
  std::size_t out_left = out.size();
  const bool read = iconv(cd, &in, &in_left, &cursor, &out_left) != static_cast<std::size_t>(-1) &&
                    iconv(cd, nullptr, nullptr, &cursor, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  out.resize(read ? out.size() - out_left : 0);
  return out;
}

// The text of an encoded word in a phrase: letters, digits, "!*+-/", "_"
// for a space, and "=" with two upper-case hex digits; the name it
// decodes to has no encoded word's shape, nor has its text under `label`
// once its default-ignorable code points are dropped.
bool is_phrase_word_text(std::string_view text, std::string_view label) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      auto hex = [](char d) { return (d >= '0' && d <= '9') || (d >= 'A' && d <= 'F'); };
      if (i + 2 >= text.size() || !hex(text[i + 1]) || !hex(text[i + 2]))
        return false;
      decoded += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else if (c == '_') {
      decoded += ' ';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("!*+-/").find(c) != std::string_view::npos) {
      decoded += c;
    } else {
      return false;
    }
  }
  return !has_word_shape(decoded) && !has_word_shape(without_ignorables(as_utf8(decoded, label)));
}

// Whether a name may go out under `label`: the empty label, or a character
// set (before any language suffix) that iconv opens, by its own name or by
// the converter that the table of mail readers' labels names for it.
bool is_openable_label(std::string_view label) {
  if (label.empty())
    return true;
  if (label.front() == '*')
    return false;
  iconv_t cd = open_label_converter(label);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return false;
  iconv_close(cd);
  return true;
}

// A whole result: "=?LABEL?Q?TEXT?= " (LABEL the character set given, of
// label bytes, one a name may go out under; TEXT without a line break, raw
// or escaped) before "<LOCAL@DOMAIN>", nothing holding CR or LF, at most
// 969 bytes in all; TEXT without a blank; LOCAL one user and DOMAIN one
// domain, of ASCII alone when -c converted it.
bool is_result(std::string_view output, const std::string& charset, bool converted) {
  if (output.empty() || output.size() > 969 || output.back() != '>' ||
      output.find_first_of("\r\n") != std::string_view::npos)
    return false;
  std::string_view address = output;
  if (output.front() != '<') {
    if (output.rfind("=?", 0) != 0)
      return false;
    std::size_t label_end = output.find('?', 2);
    std::string_view label = output.substr(2, label_end - 2);
    if (label_end == std::string_view::npos || label != charset ||
        !std::all_of(label.begin(), label.end(), is_label_byte) || !is_openable_label(label))
      return false;
    if (output.compare(label_end, 3, "?Q?") != 0)
      return false;
    std::size_t word_end = output.find("?= ", label_end + 3);
    if (word_end == std::string_view::npos)
      return false;
    std::string_view text = output.substr(label_end + 3, word_end - label_end - 3);
    if (text.find("=0A") != std::string_view::npos || text.find("=0D") != std::string_view::npos ||
        !is_phrase_word_text(text, label))
      return false;
    address = output.substr(word_end + 3);
  }
  const std::size_t at = address.find('@');
  if (address.front() != '<' || at == std::string_view::npos)
    return false;
  return is_one_user(address.substr(1, at - 1)) &&
         is_one_domain(address.substr(at + 1, address.size() - at - 2), converted);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("LANG", "C.UTF-8", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string usage = velmora::usage_text;
  if (size == 0)
    return 0;

  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char* charset = nullptr;
  std::string random_charset;
  if (data[0] < known_count) {
    charset = known_charsets[data[0]];
  } else {
    std::size_t end = std::min(input.find('\0'), input.size());
    random_charset = input.substr(0, end);
    charset = random_charset.c_str();
    input.remove_prefix(std::min(end + 1, input.size()));
  }
  if (charset != nullptr)
    setenv("CHARSET", charset, 1);
  else
    unsetenv("CHARSET");

  std::vector<std::string> arguments{"velmora"};
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t end = std::min(input.find('\0', start), input.size());
    arguments.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());

  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  // run closes the stream, which leaves what was written in `text`.
  int status = velmora::run(argc, argv.data(), out);
  std::string output(text, length);
  std::free(text);

  auto command = velmora::scan_command_line(argc, argv.data());
  const bool converted = command && command.value().convert;
  const bool result = is_result(output, charset ? charset : "UTF-8", converted);
  require(result || output == usage || fuzz::is_fixed_message(output) || is_conversion_message(output));
  require((status == 0) == result);
  // Nothing but blanks followed the address's ">".
  if (status == 0) {
    const std::string& address = arguments.back();
    const std::size_t right = address.find('>');
    require(right == std::string::npos || address.find_first_not_of(" \t", right + 1) == std::string::npos);
  }
  require(status == 0 || status == 1);
  // The program reads its environment and never changes it.
  const char* after = std::getenv("CHARSET");
  require(charset == nullptr ? after == nullptr : after != nullptr && std::strcmp(after, charset) == 0);
  return 0;
}
