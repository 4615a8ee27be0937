#include "idna_conversion.h"

#include <cerrno>

#include "address_syntax.h"
#include "messages.h"
#include "utf8_reader.h"

namespace velmora {
namespace {

// The conversion failure for `code`, with the library's text for it.
failure library_failure(const idna_library& library, int code) {
  return conversion_failure(code, library.describe(code));
}

}  // namespace

outcome<malloced_string> convert_with(const idna_library& library, const char* domain, const char* charset) {
  // The library's text for unreadable text is looked up only when the
  // domain is unreadable, not on every run.
  outcome<utf8_text> utf8 = read_as_utf8(domain, charset, conversion_failure(library.unreadable_code, nullptr));
  if (!utf8) {
    const failure& why = utf8.error();
    return why.what == failure::kind::conversion ? library_failure(library, why.code) : why;
  }
  char* converted = nullptr;
  // A failed allocation inside the library may come back under another
  // code (Libidn's stringprep and its own character conversion do so);
  // errno tells it from a failure of the text.
  errno = 0;
  const int code = library.to_ascii(utf8.value().text, &converted);
  malloced_string owned(converted);
  if (code == library.out_of_memory_code || (code != 0 && errno == ENOMEM))
    return out_of_memory;
  if (code != 0)
    return library_failure(library, code);
  // IDNA maps fullwidth "<", ">", "@" and "," to ASCII, and U+2024 and
  // others to dots; it drops some code points altogether, which can leave
  // a label empty. Any of these would name another address.
  if (!is_converted_domain(converted, idna_label_count(utf8.value().text)))
    return refusal(messages::domain);
  return owned;
}

}  // namespace velmora
