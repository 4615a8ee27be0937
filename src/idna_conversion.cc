#include "idna_conversion.h"

#include <cerrno>

#include "address_syntax.h"
#include "messages.h"
#include "utf8_reader.h"

namespace velmora {

outcome<converted_domain> convert_with(const idna_library& library, const char* domain, const char* charset) {
  const failure unreadable = conversion_failure(library.unreadable_code, library.describe(library.unreadable_code));
  outcome<utf8_text> utf8 = read_as_utf8(domain, charset, unreadable);
  if (!utf8)
    return utf8.error();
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
    return conversion_failure(code, library.describe(code));
  // IDNA maps fullwidth "<", ">", "@" and "," to ASCII, and U+2024 and
  // others to dots; it drops some code points altogether, which can leave
  // a label empty. Any of these would name another address.
  if (!is_converted_domain(converted, idna_label_count(utf8.value().text)))
    return refusal(messages::domain);
  return converted_domain{converted, std::move(owned)};
}

}  // namespace velmora
