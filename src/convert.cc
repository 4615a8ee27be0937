// convert_domain: the domain read into UTF-8 in the user's character set,
// converted by the build's IDNA library, and accepted only when the result
// is a domain of as many labels. IDNA2008 (libidn2) uses UTS #46
// non-transitional processing; IDNA2003 (GNU Libidn) no optional flags.
#include "convert.h"

#include <cerrno>

#include "address_syntax.h"
#include "utf8_reader.h"

#if VELMORA_IDNA_LIBIDN2
#include <idn2.h>
#else
#include <idna.h>
#endif

namespace velmora {

#if VELMORA_IDNA_LIBIDN2
namespace {
int to_ascii(const char* utf8, char** ascii) {
  return idn2_to_ascii_8z(utf8, ascii, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
}
constexpr int out_of_memory_code = IDN2_MALLOC;
static_assert(IDN2_OK == 0);
}  // namespace

const int unreadable_code = IDN2_ICONV_FAIL;
const char* conversion_text(int code) {
  return idn2_strerror(code);
}
#else
namespace {
int to_ascii(const char* utf8, char** ascii) {
  return idna_to_ascii_8z(utf8, ascii, 0);
}
constexpr int out_of_memory_code = IDNA_MALLOC_ERROR;
static_assert(IDNA_SUCCESS == 0);
}  // namespace

const int unreadable_code = IDNA_ICONV_ERROR;
const char* conversion_text(int code) {
  return idna_strerror(static_cast<Idna_rc>(code));
}
#endif

outcome<malloced_string> convert_domain(const char* domain, const char* charset) {
  utf8_buffer buffer;
  outcome<const char*> utf8 = read_as_utf8(domain, charset, buffer);
  if (!utf8)
    return utf8.error();
  char* converted = nullptr;
  // A failed allocation inside the library may come back under another
  // code (Libidn's stringprep and its own character conversion do so);
  // errno tells it from a failure of the text.
  errno = 0;
  const int code = to_ascii(utf8.value(), &converted);
  malloced_string owned(converted);
  if (code == out_of_memory_code || (code != 0 && errno == ENOMEM))
    return failure_kind::out_of_memory;
  if (code != 0)
    return failure{failure_kind::conversion_failed, code};
  // IDNA maps fullwidth "<", ">", "@" and "," to ASCII, and U+2024 and
  // others to dots; it drops some code points altogether, which can leave
  // a label empty. Any of these would name another address.
  if (!is_converted_domain(converted, idna_label_count(utf8.value()), VELMORA_IDNA_LIBIDN2))
    return failure_kind::bad_domain;
  return owned;
}

}  // namespace velmora
