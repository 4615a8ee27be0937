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
// locale's codeset.
struct charset_name {
  const char* name = "UTF-8";
  owned_locale holder;
};

// The character set the user's text is in: CHARSET when it is set (even to
// the empty string), else the codeset of the locale the environment names
// for LC_CTYPE; "UTF-8" for the plain C locale, a locale whose name says
// UTF-8 (not loaded), or a locale that cannot be loaded. Out of memory when
// the locale could not be loaded for want of it.
outcome<charset_name> user_charset();

// The variables that name the LC_CTYPE locale, in the order POSIX gives
// them precedence: the first that is set and not empty counts.
inline constexpr const char* locale_variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};

// The printable ASCII bytes a label may not hold: they would end the
// encoded word or split the header.
inline constexpr std::string_view label_specials = "\"(),:;<>?@[\\]";

// Whether `label` can stand between "=?" and "?Q?" of an encoded word:
// printable ASCII with none of the specials that would end the word or
// split the header.
bool is_valid_charset_label(const char* label);

// Whether `label` names UTF-8: "UTF-8" or "UTF8" in any case, an RFC 2231
// language suffix ("*de") set aside.
bool names_utf8(const char* label);

}  // namespace velmora
