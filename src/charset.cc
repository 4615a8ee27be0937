#include "charset.h"

#include <langinfo.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "byte_set.h"

namespace velmora {

namespace {

// The name of the LC_CTYPE locale the environment asks for.
const char* ctype_locale_name() {
  for (const char* variable : locale_variables)
    if (const char* name = std::getenv(variable); name != nullptr && name[0] != '\0')
      return name;
  return nullptr;
}

// A locale name's codeset: after the first ".", up to "@" or the end; empty
// where the name says none.
std::string_view codeset_of(const char* locale) {
  const char* dot = locale;
  while (*dot != '\0' && *dot != '.')
    ++dot;
  if (*dot == '\0')
    return {};
  std::size_t length = 0;
  while (dot[1 + length] != '\0' && dot[1 + length] != '@')
    ++length;
  return {dot + 1, length};
}

// Whether a codeset is UTF-8 as glibc normalises codesets: letters and
// digits only, in any case.
bool codeset_names_utf8(std::string_view codeset) {
  constexpr std::string_view utf8 = "utf8";
  std::size_t matched = 0;
  for (const char c : codeset) {
    if (!alnum.contains(c))
      continue;
    if (matched == utf8.size() || ascii_lower(c) != utf8[matched])
      return false;
    ++matched;
  }
  return matched == utf8.size();
}

// Whether `name` is the C locale's: "C" or "POSIX".
bool is_c_locale(const char* name) {
  const std::string_view view(name);
  return view == "C" || view == "POSIX";
}

}  // namespace

outcome<charset_name> user_charset() {
  if (const char* configured = std::getenv("CHARSET"))
    return charset_name{configured, nullptr};

  // The C locale, and a locale whose name says UTF-8, are UTF-8 without
  // loading the locale: the most common run does not pay for it.
  const char* locale_name = ctype_locale_name();
  if (locale_name == nullptr || is_c_locale(locale_name))
    return charset_name{};
  const std::string_view codeset_named = codeset_of(locale_name);
  if (codeset_names_utf8(codeset_named))
    return charset_name{};

  // Ask for the locale the environment names without switching to it: the
  // program itself stays in the C locale, so its whitespace never changes.
  // A locale that cannot be loaded for want of memory is not a missing one:
  // its text would be labelled wrongly. One that cannot be loaded whose
  // name says its codeset (KOI8-R, say) holds text that UTF-8 would label
  // wrongly but for ASCII.
  errno = 0;
  owned_locale locale(newlocale(LC_CTYPE_MASK, "", locale_t{}));
  if (!locale) {
    if (errno == ENOMEM)
      return failure_kind::out_of_memory;
    charset_name fallback;
    fallback.ascii_only = !codeset_named.empty();
    return fallback;
  }
  const char* codeset = nl_langinfo_l(CODESET, locale.get());
  // The C locale's codeset says nothing about the user's text; UTF-8 is the
  // likeliest encoding and a superset of it. C libraries spell that codeset
  // differently ("ANSI_X3.4-1968", "ASCII", "US-ASCII"), so it is asked of
  // the C locale the program runs in.
  if (std::strcmp(codeset, nl_langinfo(CODESET)) == 0)
    return charset_name{};
  return charset_name{codeset, std::move(locale)};
}

bool is_valid_charset_label(const char* label) {
  constexpr byte_set specials(label_specials);
  for (const char* cursor = label; *cursor != '\0'; ++cursor) {
    const unsigned char b = static_cast<unsigned char>(*cursor);
    if (b < 0x21 || b > 0x7E || specials.contains(*cursor))
      return false;
  }
  // "*de" names a language and no character set.
  return label[0] != '*';
}

bool names_utf8(const char* label) {
  // "UTF", an optional "-", "8", then the end or a language suffix.
  const char* rest = label;
  for (const char* letter = "utf"; *letter != '\0'; ++letter, ++rest)
    if (ascii_lower(*rest) != *letter)
      return false;
  if (*rest == '-')
    ++rest;
  return rest[0] == '8' && (rest[1] == '\0' || rest[1] == '*');
}

}  // namespace velmora
