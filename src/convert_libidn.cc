// convert_domain by IDNA2003: the domain read into UTF-8, then GNU Libidn's
// idna_to_ascii_8z with no optional flags.
#include <idna.h>

#include "convert.h"
#include "dot_atom.h"
#include "utf8_reader.h"

namespace velmora {
namespace {

failure libidn_failure(int code) {
  return conversion_failure(code, idna_strerror(static_cast<Idna_rc>(code)));
}

}  // namespace

const bool convert_domain_reads_charset = true;

outcome<converted_domain> convert_domain(const char* domain, const char* charset) {
  utf8_text utf8 = read_as_utf8(domain, charset);
  if (utf8.status == reading::out_of_memory)
    return out_of_memory;
  // Libidn's own code for a text its character set cannot read.
  if (utf8.status == reading::unreadable)
    return libidn_failure(IDNA_ICONV_ERROR);
  char* converted = nullptr;
  int code = idna_to_ascii_8z(utf8.text.get(), &converted, 0);
  malloced_string owned(converted);
  if (code != IDNA_SUCCESS)
    return libidn_failure(code);
  return accept_converted_domain(std::move(owned));
}

}  // namespace velmora
