#include "charset.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <memory>
#include <type_traits>

namespace velmora {
namespace {

struct locale_deleter {
  void operator()(locale_t locale) const noexcept { freelocale(locale); }
};
using owned_locale = std::unique_ptr<std::remove_pointer_t<locale_t>, locale_deleter>;

}  // namespace

std::string user_charset() {
  if (const char* configured = std::getenv("CHARSET"))
    return configured;

  // Ask for the locale the environment names without switching to it: the
  // program itself stays in the C locale, so its whitespace never changes.
  owned_locale locale(newlocale(LC_CTYPE_MASK, "", locale_t{}));
  if (!locale)
    return "UTF-8";
  std::string codeset = nl_langinfo_l(CODESET, locale.get());
  // The C locale's codeset says nothing about the user's text; UTF-8 is the
  // likeliest encoding and a superset of it. C libraries spell that codeset
  // differently ("ANSI_X3.4-1968", "ASCII", "US-ASCII"), so it is asked for.
  owned_locale c_locale(newlocale(LC_CTYPE_MASK, "C", locale_t{}));
  if (c_locale && codeset == nl_langinfo_l(CODESET, c_locale.get()))
    return "UTF-8";
  return codeset;
}

}  // namespace velmora
