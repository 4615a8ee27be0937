// convert_domain by IDNA2003: the domain read into UTF-8, then GNU Libidn's
// idna_to_ascii_8z with no optional flags.
#include <idna.h>

#include "convert.h"
#include "idna_conversion.h"

namespace velmora {
namespace {

int to_ascii(const char* utf8, char** ascii) {
  return idna_to_ascii_8z(utf8, ascii, 0);
}

const char* describe(int code) {
  return idna_strerror(static_cast<Idna_rc>(code));
}

// IDNA_ICONV_ERROR is Libidn's own code for text it cannot read.
constexpr idna_library libidn{to_ascii, describe, IDNA_ICONV_ERROR, IDNA_MALLOC_ERROR};
static_assert(IDNA_SUCCESS == 0);

}  // namespace

outcome<malloced_string> convert_domain(const char* domain, const char* charset) {
  return convert_with(libidn, domain, charset);
}

}  // namespace velmora
