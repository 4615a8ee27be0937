#include "utf8_reader.h"

#include <iconv.h>
#include <langinfo.h>

#include <dirent.h>
#include <link.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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
enum class open_result { opened, unknown, unavailable, out_of_memory };

// What reading the configuration of GCONV_PATH found of a character set.
enum class configured { named, not_named, unreadable, out_of_memory };

// Whether `line` (a line of a gconv-modules file) names `wanted` (upper
// case, ending in "//") as an alias or as either end of a module.
bool line_names(std::string_view line, std::string_view wanted) {
  std::string_view words[3];
  std::size_t count = 0;
  for (std::size_t i = 0; i < line.size() && count < 3;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
      ++i;
    if (i > start)
      words[count++] = std::string_view(line.data() + start, i - start);
  }
  auto same = [wanted](std::string_view word) {
    if (word.size() != wanted.size())
      return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if ((word[i] >= 'a' && word[i] <= 'z' ? word[i] - ('a' - 'A') : word[i]) != wanted[i])
        return false;
    return true;
  };
  if (words[0] == "alias")
    return same(words[1]);
  return words[0] == "module" && (same(words[1]) || same(words[2]));
}

// Whether the gconv-modules file at `path` names `name`, read line by line
// through a buffer (a line longer than it is passed over).
configured file_names(const char* path, std::string_view name) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOMEM ? configured::out_of_memory
           : errno == EMFILE || errno == ENFILE || errno == EACCES ? configured::unreadable
                                                                    : configured::not_named;
  configured found = configured::not_named;
  char text[4096];
  std::size_t held = 0;
  for (ssize_t got; found == configured::not_named && (got = read(fd, text + held, sizeof text - held)) > 0;) {
    held += static_cast<std::size_t>(got);
    std::size_t begin = 0;
    for (std::size_t i = 0; i < held && found == configured::not_named; ++i) {
      if (text[i] == '\n') {
        if (line_names({text + begin, i - begin}, name))
          found = configured::named;
        begin = i + 1;
      }
    }
    if (begin == 0 && held == sizeof text)
      begin = held;
    std::memmove(text, text + begin, held - begin);
    held -= begin;
  }
  if (found == configured::not_named && held > 0 && line_names({text, held}, name))
    found = configured::named;
  close(fd);
  return found;
}

// `charset` spelt as glibc looks it up in its configuration: upper case,
// only letters, digits and "_-.,:", up to the first "/", then "//".
std::string_view lookup_name(const char* charset, char (&spelt)[256]) {
  std::size_t length = 0;
  for (const char* c = charset; *c != '\0' && *c != '/' && length + 3 < sizeof spelt; ++c) {
    const char upper = *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - ('a' - 'A')) : *c;
    if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9') || upper == '_' || upper == '-' ||
        upper == '.' || upper == ',' || upper == ':')
      spelt[length++] = upper;
  }
  spelt[length++] = '/';
  spelt[length++] = '/';
  return {spelt, length};
}

// Whether the configuration in `directory` (its gconv-modules file and the
// .conf files of gconv-modules.d, as glibc reads them) names `name`.
configured named_in_directory(std::string_view directory, std::string_view name) {
  char path[4096];
  constexpr std::string_view file = "/gconv-modules", more = "/gconv-modules.d";
  if (directory.empty() || directory.size() + more.size() + 256 + 2 >= sizeof path)
    return configured::not_named;
  std::memcpy(path, directory.data(), directory.size());
  std::memcpy(path + directory.size(), file.data(), file.size());
  path[directory.size() + file.size()] = '\0';
  if (const configured found = file_names(path, name); found != configured::not_named)
    return found;
  std::memcpy(path + directory.size(), more.data(), more.size());
  std::size_t end = directory.size() + more.size();
  path[end] = '\0';
  DIR* entries = opendir(path);
  if (entries == nullptr)
    return errno == ENOMEM ? configured::out_of_memory
           : errno == EMFILE || errno == ENFILE ? configured::unreadable : configured::not_named;
  path[end++] = '/';
  configured found = configured::not_named;
  while (const dirent* entry = readdir(entries)) {
    const std::size_t length = std::strlen(entry->d_name);
    if (length < 5 || length > 255 || std::memcmp(entry->d_name + length - 5, ".conf", 5) != 0)
      continue;
    std::memcpy(path + end, entry->d_name, length + 1);
    found = file_names(path, name);
    if (found != configured::not_named)
      break;
  }
  closedir(entries);
  return found;
}

// The directory of glibc's own converter configuration: "gconv" beside the
// C library the run loaded, or beside its /usr twin where /lib is not
// merged into /usr.
std::size_t default_gconv_directory(char (&directory)[4096]) {
  struct found_library {
    char* directory;
    std::size_t length;
  } found{directory, 0};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* out = static_cast<found_library*>(data);
        const char* name = info->dlpi_name;
        const char* slash = name != nullptr ? std::strrchr(name, '/') : nullptr;
        if (slash == nullptr || std::strncmp(slash, "/libc.so.", 9) != 0 ||
            static_cast<std::size_t>(slash - name) + 16 >= 4096)
          return 0;
        out->length = static_cast<std::size_t>(slash - name);
        std::memcpy(out->directory, name, out->length);
        return 1;
      },
      &found);
  constexpr std::string_view gconv = "/gconv", usr = "/usr";
  std::size_t length = found.length;
  if (length == 0)
    return 0;
  std::memcpy(directory + length, gconv.data(), gconv.size());
  length += gconv.size();
  directory[length] = '\0';
  if (access(directory, F_OK) != 0 && std::strncmp(directory, "/lib", 4) == 0) {
    std::memmove(directory + usr.size(), directory, length + 1);
    std::memcpy(directory, usr.data(), usr.size());
    length += usr.size();
  }
  return length;
}

// Why iconv_open failed with EINVAL twice over for `charset`. glibc says
// EINVAL for a character set it does not know, and also for one it knows
// but could not load: for want of memory (once, which the second asking
// gets past, or for good), of file descriptors, or because a module cannot
// be read. Only a character set that no configuration names may leave a
// name unchecked. One that GCONV_PATH's configuration names could not be
// loaded: refused; one that glibc's own names could not be loaded for
// want of memory (its modules are the system's): nothing is written.
open_result why_not_opened(const char* charset) {
  // Loading a module takes a file descriptor; so does reading the
  // configuration.
  const int descriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0 && (errno == EMFILE || errno == ENFILE))
    return open_result::unavailable;
  if (descriptor >= 0)
    close(descriptor);
  char spelt[256];
  const std::string_view name = lookup_name(charset, spelt);
  auto verdict = [](configured found, open_result named) {
    return found == configured::named ? named
           : found == configured::out_of_memory ? open_result::out_of_memory
                                                : open_result::unavailable;
  };
  if (const char* gconv_path = std::getenv("GCONV_PATH")) {
    for (const char* directory = gconv_path; *directory != '\0';) {
      const char* end = directory;
      while (*end != '\0' && *end != ':')
        ++end;
      const configured found = named_in_directory({directory, static_cast<std::size_t>(end - directory)}, name);
      if (found != configured::not_named)
        return verdict(found, open_result::unavailable);
      directory = *end == ':' ? end + 1 : end;
    }
  }
  char directory[4096];
  const std::size_t length = default_gconv_directory(directory);
  const configured found = named_in_directory({directory, length}, name);
  return found == configured::not_named ? open_result::unknown : verdict(found, open_result::out_of_memory);
}

// A converter from `charset` into UTF-8 in `cd`, its language suffix set
// aside and the empty name read as the C locale's codeset, or why there is
// none.
open_result open_to_utf8(const char* charset, owned_iconv& cd) {
  if (charset[0] == '\0')
    charset = nl_langinfo(CODESET);
  // What stands before the suffix is asked of iconv whole, however long.
  std::size_t star = 0;
  while (charset[star] != '\0' && charset[star] != '*')
    ++star;
  malloced_string without_suffix;
  if (charset[star] == '*') {
    without_suffix.reset(strndup(charset, star));
    if (!without_suffix)
      return open_result::out_of_memory;
    charset = without_suffix.get();
  }
  // An allocation that failed while glibc loaded the module also gives
  // EINVAL; asked once more, a known character set opens then.
  for (int attempt = 0; attempt < 2; ++attempt) {
    cd.reset(iconv_open("UTF-8", charset));
    if (cd.opened())
      return open_result::opened;
    if (errno == ENOMEM)
      return open_result::out_of_memory;
    if (errno != EINVAL)
      return open_result::unavailable;
  }
  return why_not_opened(charset);
}

// The failure of a converter that could not be opened: `unknown` for a
// character set iconv does not know.
failure opening_failure(open_result why, failure_kind unknown) {
  if (why == open_result::out_of_memory)
    return {failure_kind::out_of_memory};
  return {why == open_result::unknown ? unknown : failure_kind::no_converter};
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

// Whether `text` holds a NUL, which would cut it short. (A loop of its own
// for short text: the common run binds no C library function for it.)
bool holds_nul(std::string_view text) {
  constexpr std::size_t own_loop = 64;
  const std::size_t head = text.size() < own_loop ? text.size() : own_loop;
  for (std::size_t i = 0; i < head; ++i)
    if (text[i] == '\0')
      return true;
  return text.size() > head && std::memchr(text.data() + head, '\0', text.size() - head) != nullptr;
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
  if (text.size() > max_text_bytes)
    capacity = 0;
  for (;;) {
    std::size_t length = 0;
    if (capacity > 0 && convert_whole(cd, text, room, capacity, length)) {
      const std::string_view utf8(room, length);
      if (holds_nul(utf8) || !is_strict_utf8(utf8))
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
  // UTF-8 read into UTF-8 is the text itself, once it is known to be strict.
  if (names_utf8(charset)) {
    if (!is_strict_utf8(text))
      return failure_kind::unreadable;
    return text;
  }
  owned_iconv cd;
  if (const open_result why = open_to_utf8(charset, cd); why != open_result::opened)
    return opening_failure(why, failure_kind::unreadable);
  outcome<std::string_view> converted = convert_to_utf8(cd.get(), text, out);
  if (!converted)
    return converted.error();
  return converted.value().data();
}

outcome<passed> check_name_text(std::string_view argument, std::string_view name, const char* label) {
  constexpr failure_kind not_text = failure_kind::not_text;
  if (label[0] == '\0')
    return passed{};
  if (names_utf8(label))
    return is_strict_utf8(name) ? outcome<passed>(passed{}) : not_text;
  owned_iconv cd;
  if (const open_result why = open_to_utf8(label, cd); why != open_result::opened)
    return why == open_result::unknown ? outcome<passed>(passed{}) : opening_failure(why, not_text);

  // Each piece read alone, and the whole; an empty piece (most often what
  // stands before the name) reads as nothing.
  utf8_buffer buffers[4];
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
  // The name's text must not read as an encoded word either.
  if (has_encoded_word_shape(text))
    return failure_kind::bad_display_name;
  return passed{};
}

}  // namespace velmora
