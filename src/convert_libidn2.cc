// convert_domain by IDNA2008 (UTS #46 non-transitional processing): the
// domain read into UTF-8, then GNU libidn2's idn2_to_ascii_8z.
#include <idn2.h>

#include "convert.h"
#include "idna_conversion.h"

namespace velmora {
namespace {

int to_ascii(const char* utf8, char** ascii) {
  return idn2_to_ascii_8z(utf8, ascii, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
}

constexpr idna_library libidn2{to_ascii, idn2_strerror, IDN2_ICONV_FAIL, IDN2_MALLOC};
static_assert(IDN2_OK == 0);

}  // namespace

outcome<malloced_string> convert_domain(const char* domain, const char* charset) {
  return convert_with(libidn2, domain, charset);
}

}  // namespace velmora
