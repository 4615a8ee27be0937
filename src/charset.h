#pragma once

#include <locale.h>

#include <memory>
#include <string_view>
#include <type_traits>

#include "failure.h"

namespace velmora {

struct locale_deleter {
  void operator()(locale_t locale) const noexcept { freelocale(locale); }
};
using owned_locale = std::unique_ptr<std::remove_pointer_t<locale_t>, locale_deleter>;

// A character set's name, and the locale that holds it when it is a
// locale's codeset. `ascii_only`: the locale's name says a codeset other
// than UTF-8 that could not be loaded, so the label UTF-8 is right for
// ASCII text alone.
struct charset_name {
  const char* name = "UTF-8";
  owned_locale holder;
  bool ascii_only = false;
};

// The character set the user's text is in: CHARSET when it is set (even to
// the empty string), else the codeset of the locale the environment names
// for LC_CTYPE; "UTF-8" for the plain C locale, a locale whose name says
// UTF-8 (not loaded) or says no codeset, and, ASCII only, a locale that
// cannot be loaded whose name says another codeset. Out of memory when the
// locale could not be loaded for want of it.
outcome<charset_name> user_charset();

// The variables that name the LC_CTYPE locale, in the order POSIX gives
// them precedence: the first that is set and not empty counts.
inline constexpr const char* locale_variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};

// The printable ASCII bytes a label may not hold: RFC 2047's especials,
// which would end the encoded word or split the header, or are not part of
// a charset token (glibc's "//TRANSLIT" suffix among them), and "\".
inline constexpr std::string_view label_specials = "\"(),./:;<=>?@[\\]";

// Whether `label` can stand between "=?" and "?Q?" of an encoded word:
// printable ASCII with none of the specials, and a character set before
// any RFC 2231 language suffix ("*de"), unless the label is empty.
bool is_valid_charset_label(const char* label);

// Whether `label` names UTF-8: "UTF-8" or "UTF8" in any case, an RFC 2231
// language suffix ("*de") set aside.
bool names_utf8(const char* label);

}  // namespace velmora
