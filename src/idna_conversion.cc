#include "idna_conversion.h"

#include "dot_atom.h"
#include "utf8_reader.h"

namespace velmora {

outcome<converted_domain> convert_with(const idna_library& library, const char* domain, const char* charset) {
  utf8_text utf8 = read_as_utf8(domain, charset);
  if (utf8.status == reading::out_of_memory)
    return out_of_memory;
  if (utf8.status == reading::unreadable)
    return conversion_failure(library.unreadable_code, library.describe(library.unreadable_code));
  char* converted = nullptr;
  int code = library.to_ascii(utf8.text.get(), &converted);
  malloced_string owned(converted);
  if (code != 0)
    return conversion_failure(code, library.describe(code));
  return accept_converted_domain(std::move(owned));
}

}  // namespace velmora
