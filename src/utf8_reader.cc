#include "utf8_reader.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

#include "address_syntax.h"
#include "charset.h"
#include "unicode.h"

namespace velmora {
namespace {

// What iconv_open returns when it opens nothing.
const iconv_t not_opened = reinterpret_cast<iconv_t>(-1);

class owned_iconv {
public:
  explicit owned_iconv(iconv_t cd) : cd_(cd) {}
  ~owned_iconv() {
    if (opened())
      iconv_close(cd_);
  }
  owned_iconv(const owned_iconv&) = delete;
  owned_iconv& operator=(const owned_iconv&) = delete;
  bool opened() const { return cd_ != not_opened; }
  iconv_t get() const { return cd_; }

private:
  iconv_t cd_;
};

constexpr std::size_t iconv_failed = static_cast<std::size_t>(-1);

// A converter from `charset` into UTF-8, its language suffix set aside and
// the empty name read as the C locale's codeset; not opened when iconv does
// not know the character set (errno EINVAL) or memory ran out (ENOMEM).
owned_iconv open_to_utf8(const char* charset) {
  if (charset[0] == '\0')
    charset = nl_langinfo(CODESET);
  // What stands before the suffix is asked of iconv whole, however long.
  malloced_string without_suffix;
  if (const char* star = std::strchr(charset, '*')) {
    without_suffix.reset(strndup(charset, static_cast<std::size_t>(star - charset)));
    if (!without_suffix) {
      errno = ENOMEM;
      return owned_iconv(not_opened);
    }
    charset = without_suffix.get();
  }
  iconv_t cd = iconv_open("UTF-8", charset);
  // glibc reports an allocation that failed while it loaded the character
  // set's module as EINVAL, as for an unknown character set. Asked once
  // more, a known character set opens, or fails with ENOMEM if memory is
  // still short; an unknown one gives EINVAL again.
  if (cd == not_opened && errno == EINVAL)
    cd = iconv_open("UTF-8", charset);
  return owned_iconv(cd);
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

}  // namespace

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

outcome<passed> check_name_text(std::string_view argument, std::string_view name, const char* label) {
  constexpr failure_kind not_text = failure_kind::not_text;
  if (label[0] == '\0')
    return passed{};
  if (names_utf8(label))
    return is_strict_utf8(name) ? outcome<passed>(passed{}) : not_text;
  owned_iconv cd = open_to_utf8(label);
  if (!cd.opened())
    return errno == ENOMEM ? outcome<passed>(failure_kind::out_of_memory) : passed{};

  // Each piece read alone, and the whole; an empty piece (most often what
  // stands before the name) reads as nothing.
  malloced_string owners[4];
  std::string_view read[4];
  const std::string_view before(argument.data(), static_cast<std::size_t>(name.data() - argument.data()));
  const std::string_view after(name.data() + name.size(), argument.size() - before.size() - name.size());
  const std::string_view pieces[4] = {before, name, after, argument};
  for (int i = 0; i < 4; ++i) {
    if (pieces[i].empty())
      continue;
    outcome<malloced_string> utf8 = convert_to_utf8(cd.get(), pieces[i]);
    if (!utf8)
      return utf8.error().kind == failure_kind::unreadable ? failure{not_text} : utf8.error();
    owners[i] = std::move(utf8.value());
    read[i] = owners[i].get();
  }
  const std::string_view head = read[0], text = read[1], tail = read[2], whole = read[3];
  // The splitter refused these bytes raw: here the character set made
  // them (UTF-7's "+AAo-" and "+ADw-", IBM037's 0x25 and 0x4C).
  if (std::strpbrk(owners[1].get(), "\r\n<>@") != nullptr)
    return not_text;
  // No character or shift state runs across either end of the name: the
  // argument reads as its three pieces read one by one (a Shift_JIS lead
  // byte or ISO-2022-JP's JIS mode at the name's end would take in what
  // follows). And what ends the name, blanks and "<", reads as itself, as
  // it does in every character set that keeps ASCII (UTF-16 does not).
  if (whole.size() != head.size() + text.size() + tail.size() ||
      std::string_view(whole.data(), head.size()) != head ||
      std::string_view(whole.data() + head.size(), text.size()) != text ||
      std::string_view(whole.data() + head.size() + text.size(), tail.size()) != tail)
    return not_text;
  std::size_t end_of_name = 0;
  while (end_of_name < after.size() && after[end_of_name] != '<')
    ++end_of_name;
  if (end_of_name < after.size() &&
      (tail.size() <= end_of_name || std::string_view(tail.data(), end_of_name + 1) !=
                                         std::string_view(after.data(), end_of_name + 1)))
    return not_text;
  // The name's text must not read as an encoded word either.
  if (has_encoded_word_shape(text))
    return failure_kind::bad_display_name;
  return passed{};
}

}  // namespace velmora
