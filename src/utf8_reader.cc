#include "utf8_reader.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "byte_search.h"
#include "charset.h"
#include "unicode.h"

namespace velmora {
namespace {

// What iconv_open returns when it opens nothing.
const iconv_t not_opened = reinterpret_cast<iconv_t>(-1);

class owned_iconv {
public:
  owned_iconv() = default;
  ~owned_iconv() { reset(not_opened); }
  owned_iconv(const owned_iconv&) = delete;
  owned_iconv& operator=(const owned_iconv&) = delete;
  void reset(iconv_t cd) {
    if (opened())
      iconv_close(cd_);
    cd_ = cd;
  }
  bool opened() const { return cd_ != not_opened; }
  iconv_t get() const { return cd_; }

private:
  iconv_t cd_ = not_opened;
};

constexpr std::size_t iconv_failed = static_cast<std::size_t>(-1);

// What came of asking iconv for a converter into UTF-8.
enum class open_result { opened, refused, out_of_memory };

// The name of the converter that reads text labelled `charset`: its
// language suffix set aside (in `owned`, made for it), a label that mail
// readers know and iconv does not replaced by the name of glibc's
// converter for it, the empty name read as the C locale's codeset; or
// `utf8`, text that is checked and not converted.
struct converter_name {
  const char* name = nullptr;
  malloced_string owned;
  bool utf8 = false;
};

outcome<converter_name> converter_for(const char* charset) {
  converter_name chosen;
  if (charset[0] == '\0') {
    chosen.name = nl_langinfo(CODESET);
    return chosen;
  }
  chosen.name = charset;
  if (names_utf8(charset)) {
    chosen.utf8 = true;
    return chosen;
  }
  std::size_t star = 0;
  while (charset[star] != '\0' && charset[star] != '*')
    ++star;
  // What stands before the suffix is asked of iconv whole, however long.
  if (charset[star] == '*') {
    chosen.owned.reset(strndup(charset, star));
    if (!chosen.owned)
      return failure_kind::out_of_memory;
    chosen.name = chosen.owned.get();
  }
  return chosen;
}

// A converter from the character set `name` into UTF-8 in `cd`, or why
// there is none. glibc says EINVAL for a character set it does not know,
// and also for one it knows but could not load for a moment (an allocation
// that failed while it loaded the module): asked once more, such a set
// opens. Whatever still cannot be opened is refused, never guessed at.
open_result open_to_utf8(const char* name, owned_iconv& cd) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    cd.reset(iconv_open("UTF-8", name));
    if (cd.opened())
      return open_result::opened;
    if (errno == ENOMEM)
      return open_result::out_of_memory;
    if (errno != EINVAL)
      break;
  }
  return open_result::refused;
}

// The failure of a converter that could not be opened: `refused` for a
// character set iconv does not know or cannot load.
failure opening_failure(open_result why, failure_kind refused) {
  return {why == open_result::out_of_memory ? failure_kind::out_of_memory : refused};
}

// One whole conversion of `in` into `out`, of `capacity` bytes, from the
// converter's initial state, ending with the call that flushes what the
// character set holds back (CP1255 and CP1258 keep a base character until
// they know no combining mark follows) or closes a shift state, which
// leaves the converter in its initial state again. The text is
// terminated. E2BIG: `out` is too small. Any other errno: unreadable.
bool convert_whole(iconv_t cd, std::string_view in, char* out, std::size_t capacity, std::size_t& length) {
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

// `text` converted whole by `cd` into strict UTF-8, in `out`.
outcome<std::string_view> convert_to_utf8(iconv_t cd, std::string_view text, utf8_buffer& out) {
  // Four bytes of UTF-8 a byte holds what every single-byte and CJK set
  // makes, so the first conversion is the only one. A longer result (TSCII
  // makes four code points of one byte) starts over, from the initial
  // state, in a buffer twice as large: a conversion resumed after E2BIG is
  // not reliable in every character set (glibc's TSCII loses its place).
  char* room = out.room.data();
  std::size_t capacity = out.room.size();
  if (text.size() > max_argument_bytes)
    capacity = 0;
  for (;;) {
    std::size_t length = 0;
    if (capacity > 0 && convert_whole(cd, text, room, capacity, length)) {
      // A NUL the conversion made would cut the text short.
      const std::string_view utf8(room, length);
      if (find_byte(utf8, '\0', 0) != std::string_view::npos || !is_strict_utf8(utf8))
        return failure_kind::unreadable;
      return utf8;
    }
    if (capacity > 0 && errno != E2BIG)
      return failure_kind::unreadable;
    if (capacity > static_cast<std::size_t>(-1) / 4)
      return failure_kind::out_of_memory;
    capacity = capacity == 0 ? 4 * text.size() + 1 : 2 * capacity;
    out.heap.reset(static_cast<char*>(std::malloc(capacity)));
    if (!out.heap)
      return failure_kind::out_of_memory;
    room = out.heap.get();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace

outcome<const char*> read_as_utf8(const char* text, const char* charset, utf8_buffer& out) {
  outcome<converter_name> converter = converter_for(charset);
  if (!converter)
    return converter.error();
  // UTF-8 read into UTF-8 is the text itself, once it is known to be strict.
  if (converter.value().utf8) {
    if (!is_strict_utf8(text))
      return failure_kind::unreadable;
    return text;
  }
  owned_iconv cd;
  if (const open_result why = open_to_utf8(converter.value().name, cd); why != open_result::opened)
    return opening_failure(why, failure_kind::unreadable);
  outcome<std::string_view> converted = convert_to_utf8(cd.get(), text, out);
  if (!converted)
    return converted.error();
  return converted.value().data();
}

outcome<std::string_view> read_name_text(std::string_view argument, std::string_view name, const char* label,
                                         name_text_buffers& room) {
  constexpr failure_kind not_text = failure_kind::not_text;
  if (label[0] == '\0')
    return name;
  outcome<converter_name> converter = converter_for(label);
  if (!converter)
    return converter.error();
  if (converter.value().utf8)
    return is_strict_utf8(name) ? outcome<std::string_view>(name) : not_text;
  owned_iconv cd;
  if (const open_result why = open_to_utf8(converter.value().name, cd); why != open_result::opened)
    return opening_failure(why, failure_kind::bad_label);

  // Each piece read alone, and the whole; an empty piece (most often what
  // stands before the name) reads as nothing.
  utf8_buffer* const buffers = room.pieces;
  std::string_view read[4];
  const std::string_view before(argument.data(), static_cast<std::size_t>(name.data() - argument.data()));
  const std::string_view after(name.data() + name.size(), argument.size() - before.size() - name.size());
  const std::string_view pieces[4] = {before, name, after, argument};
  for (int i = 0; i < 4; ++i) {
    if (pieces[i].empty())
      continue;
    outcome<std::string_view> utf8 = convert_to_utf8(cd.get(), pieces[i], buffers[i]);
    if (!utf8)
      return utf8.error().kind == failure_kind::unreadable ? failure{not_text} : utf8.error();
    read[i] = utf8.value();
  }
  const std::string_view head = read[0], text = read[1], tail = read[2], whole = read[3];
  // The splitter refused these bytes raw: here the character set made
  // them (UTF-7's "+AAo-" and "+ADw-", IBM037's 0x25 and 0x4C).
  for (const char c : text)
    if (c == '\r' || c == '\n' || c == '<' || c == '>' || c == '@')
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
  return text;
}

}  // namespace velmora
