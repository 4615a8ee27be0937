#include "charset.h"

#include <langinfo.h>

#include <cstdlib>
#include <cstring>

namespace velmora {

charset_name user_charset() {
  if (const char* configured = std::getenv("CHARSET"))
    return {configured, nullptr};

  // Ask for the locale the environment names without switching to it: the
  // program itself stays in the C locale, so its whitespace never changes.
  owned_locale locale(newlocale(LC_CTYPE_MASK, "", locale_t{}));
  if (!locale)
    return {};
  const char* codeset = nl_langinfo_l(CODESET, locale.get());
  // The C locale's codeset says nothing about the user's text; UTF-8 is the
  // likeliest encoding and a superset of it. C libraries spell that codeset
  // differently ("ANSI_X3.4-1968", "ASCII", "US-ASCII"), so it is asked of
  // the C locale the program runs in.
  if (std::strcmp(codeset, nl_langinfo(CODESET)) == 0)
    return {};
  return {codeset, std::move(locale)};
}

bool is_valid_charset_label(const char* label) {
  for (const char* cursor = label; *cursor != '\0'; ++cursor) {
    const unsigned char b = static_cast<unsigned char>(*cursor);
    if (b < 0x21 || b > 0x7E)
      return false;
    switch (b) {
      case '"': case '(': case ')': case ',': case ':': case ';':
      case '<': case '>': case '?': case '@': case '[': case '\\': case ']':
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace velmora
