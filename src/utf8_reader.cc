#include "utf8_reader.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

#include "charset.h"

namespace velmora {
namespace {

class owned_iconv {
public:
  explicit owned_iconv(iconv_t cd) : cd_(cd) {}
  ~owned_iconv() {
    if (opened())
      iconv_close(cd_);
  }
  owned_iconv(const owned_iconv&) = delete;
  owned_iconv& operator=(const owned_iconv&) = delete;
  bool opened() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

private:
  iconv_t cd_;
};

constexpr std::size_t iconv_failed = static_cast<std::size_t>(-1);

// A converter from `charset` into UTF-8, its language suffix set aside and
// the empty name read as the C locale's codeset; not opened when iconv does
// not know the character set. errno says why it was not.
owned_iconv open_to_utf8(const char* charset) {
  if (charset[0] == '\0')
    charset = nl_langinfo(CODESET);
  char name[64];
  const std::size_t length = std::strcspn(charset, "*");
  if (charset[length] == '*') {
    if (length >= sizeof name) {
      errno = EINVAL;
      return owned_iconv(reinterpret_cast<iconv_t>(-1));
    }
    std::memcpy(name, charset, length);
    name[length] = '\0';
    charset = name;
  }
  return owned_iconv(iconv_open("UTF-8", charset));
}

// One whole conversion of `in` into `out`, of `capacity` bytes, from the
// converter's initial state, ending with the call that flushes what the
// character set holds back (CP1255 and CP1258 keep a base character until
// they know no combining mark follows) or closes a shift state. The text
// is terminated. E2BIG: `out` is too small. Any other errno: unreadable.
bool convert_whole(iconv_t cd, std::string_view in, char* out, std::size_t capacity, std::size_t& length) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in_cursor = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  char* out_cursor = out;
  std::size_t out_left = capacity - 1;  // the terminator's byte
  if (iconv(cd, &in_cursor, &in_left, &out_cursor, &out_left) == iconv_failed ||
      iconv(cd, nullptr, nullptr, &out_cursor, &out_left) == iconv_failed)
    return false;
  *out_cursor = '\0';
  length = static_cast<std::size_t>(out_cursor - out);
  return true;
}

// `text` converted whole by `cd` into strict UTF-8 on the heap.
outcome<malloced_string> convert_to_utf8(iconv_t cd, std::string_view text) {
  // Most text comes out as long as it went in. A longer result starts over
  // from the beginning in a buffer twice as large: a conversion resumed
  // after E2BIG is not reliable in every character set (glibc's TSCII
  // loses its place).
  std::size_t capacity = text.size() + 1;
  for (;;) {
    malloced_string out(static_cast<char*>(std::malloc(capacity)));
    if (!out)
      return failure_kind::out_of_memory;
    std::size_t length = 0;
    if (convert_whole(cd, text, out.get(), capacity, length)) {
      // A NUL the conversion made would cut the text short.
      if (std::memchr(out.get(), '\0', length) != nullptr || !is_strict_utf8({out.get(), length}))
        return failure_kind::unreadable;
      return out;
    }
    if (errno != E2BIG)
      return failure_kind::unreadable;
    if (capacity > static_cast<std::size_t>(-1) / 2)
      return failure_kind::out_of_memory;
    capacity *= 2;
  }
}

bool is_continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The lowest and highest second byte of a sequence of three or four bytes
// that `lead` starts: the range rules out overlong forms, surrogates
// (U+D800 to U+DFFF) and code points above U+10FFFF.
struct second_byte_range {
  unsigned char low, high;
};
constexpr second_byte_range second_byte(unsigned char lead) {
  if (lead == 0xE0)
    return {0xA0, 0xBF};
  if (lead == 0xED)
    return {0x80, 0x9F};
  if (lead == 0xF0)
    return {0x90, 0xBF};
  if (lead == 0xF4)
    return {0x80, 0x8F};
  return {0x80, 0xBF};
}

}  // namespace

bool is_strict_utf8(std::string_view text) {
  const auto* next = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = next + text.size();
  while (next != end) {
    const unsigned char lead = *next;
    const std::size_t left = static_cast<std::size_t>(end - next);
    if (lead < 0x80) {
      next += 1;
    } else if (lead < 0xC2) {
      return false;  // a continuation byte, or the lead of an overlong form
    } else if (lead < 0xE0) {
      if (left < 2 || !is_continuation(next[1]))
        return false;
      next += 2;
    } else if (lead < 0xF5) {
      const std::size_t length = lead < 0xF0 ? 3 : 4;
      const second_byte_range range = second_byte(lead);
      if (left < length || next[1] < range.low || next[1] > range.high || !is_continuation(next[2]) ||
          (length == 4 && !is_continuation(next[3])))
        return false;
      next += length;
    } else {
      return false;
    }
  }
  return true;
}

outcome<utf8_text> read_as_utf8(const char* text, const char* charset) {
  // UTF-8 read into UTF-8 is the text itself, once it is known to be strict.
  if (names_utf8(charset)) {
    if (!is_strict_utf8(text))
      return failure_kind::unreadable;
    return utf8_text{text, nullptr};
  }
  owned_iconv cd = open_to_utf8(charset);
  if (!cd.opened())
    return errno == ENOMEM ? failure_kind::out_of_memory : failure_kind::unreadable;
  outcome<malloced_string> converted = convert_to_utf8(cd.get(), text);
  if (!converted)
    return converted.error();
  const char* utf8 = converted.value().get();
  return utf8_text{utf8, std::move(converted.value())};
}

outcome<passed> check_name_text(std::string_view name, const char* label) {
  constexpr failure_kind not_text = failure_kind::not_text;
  if (label[0] == '\0')
    return passed{};
  if (names_utf8(label))
    return is_strict_utf8(name) ? outcome<passed>(passed{}) : not_text;
  owned_iconv cd = open_to_utf8(label);
  if (!cd.opened())
    return errno == ENOMEM ? outcome<passed>(failure_kind::out_of_memory) : passed{};
  outcome<malloced_string> converted = convert_to_utf8(cd.get(), name);
  if (!converted)
    return converted.error().kind == failure_kind::unreadable ? failure{not_text} : converted.error();
  // A raw line break was refused by the splitter: one here came from the
  // character set (UTF-7's "+AAo-", IBM037's 0x25).
  if (std::strpbrk(converted.value().get(), "\r\n") != nullptr)
    return not_text;
  return passed{};
}

}  // namespace velmora
