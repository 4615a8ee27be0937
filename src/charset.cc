#include "charset.h"

#include <langinfo.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

// Whether a locale name's codeset (after ".", up to "@" or the end) is
// UTF-8 as glibc normalises codesets: letters and digits only, in any case.
bool codeset_names_utf8(const char* locale) {
  while (*locale != '\0' && *locale != '.')
    ++locale;
  if (*locale == '\0')
    return false;
  const char* utf8 = "utf8";
  for (const char* c = locale + 1; *c != '\0' && *c != '@'; ++c) {
    const char lower = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c + ('a' - 'A')) : *c;
    if (!((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')))
      continue;
    if (*utf8 == '\0' || lower != *utf8)
      return false;
    ++utf8;
  }
  return *utf8 == '\0';
}

// Whether `name` is the C locale's: "C" or "POSIX".
bool is_c_locale(const char* name) {
  return (name[0] == 'C' && name[1] == '\0') ||
         (name[0] == 'P' && name[1] == 'O' && name[2] == 'S' && name[3] == 'I' && name[4] == 'X' && name[5] == '\0');
}

}  // namespace

outcome<charset_name> user_charset() {
  if (const char* configured = std::getenv("CHARSET"))
    return charset_name{configured, nullptr};

  // The C locale, and a locale whose name says UTF-8, are UTF-8 without
  // loading the locale: the most common run does not pay for it.
  const char* locale_name = ctype_locale_name();
  if (locale_name == nullptr || is_c_locale(locale_name) || codeset_names_utf8(locale_name))
    return charset_name{};

  // Ask for the locale the environment names without switching to it: the
  // program itself stays in the C locale, so its whitespace never changes.
  // A locale that cannot be loaded for want of memory is not a missing one:
  // its text would be labelled wrongly.
  errno = 0;
  owned_locale locale(newlocale(LC_CTYPE_MASK, "", locale_t{}));
  if (!locale)
    return errno == ENOMEM ? outcome<charset_name>(failure_kind::out_of_memory) : charset_name{};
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
  return true;
}

bool names_utf8(const char* label) {
  // "UTF", an optional "-", "8", then the end or a language suffix.
  const char* rest = label;
  for (const char* letter = "UTF"; *letter != '\0'; ++letter, ++rest)
    if ((*rest & ~0x20) != *letter)
      return false;
  if (*rest == '-')
    ++rest;
  return rest[0] == '8' && (rest[1] == '\0' || rest[1] == '*');
}

}  // namespace velmora
