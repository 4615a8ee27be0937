// convert_domain by IDNA2008 (UTS #46 non-transitional processing): the
// domain read into UTF-8, then GNU libidn2's idn2_to_ascii_8z.
#include <idn2.h>

#include "convert.h"
#include "dot_atom.h"
#include "utf8_reader.h"

namespace velmora {

const bool convert_domain_reads_charset = true;

outcome<converted_domain> convert_domain(const char* domain, const char* charset) {
  utf8_text utf8 = read_as_utf8(domain, charset);
  if (utf8.status == reading::out_of_memory)
    return out_of_memory;
  if (utf8.status == reading::unreadable)
    return conversion_failure(IDN2_ICONV_FAIL, idn2_strerror(IDN2_ICONV_FAIL));
  char* converted = nullptr;
  int code = idn2_to_ascii_8z(utf8.text.get(), &converted, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  malloced_string owned(converted);
  if (code != IDN2_OK)
    return conversion_failure(code, idn2_strerror(code));
  return accept_converted_domain(std::move(owned));
}

}  // namespace velmora
