// convert_domain by IDNA2003: GNU Libidn's idna_to_ascii_lz, no optional flags.
#include "convert.h"

#include <idna.h>

#include <cstdlib>
#include <new>

#include "failure.h"

namespace velmora {
namespace {

// Libidn reads its input in the character set CHARSET names, else in the
// program's own locale, which is always C. When CHARSET is unset, this
// names the user's character set for the one call and then unsets it again.
class charset_for_libidn {
public:
  explicit charset_for_libidn(const char* charset)
      : added_(std::getenv("CHARSET") == nullptr) {
    if (added_ && setenv("CHARSET", charset, 1) != 0)
      throw std::bad_alloc();
  }
  ~charset_for_libidn() {
    if (added_)
      unsetenv("CHARSET");
  }
  charset_for_libidn(const charset_for_libidn&) = delete;
  charset_for_libidn& operator=(const charset_for_libidn&) = delete;

private:
  bool added_;
};

}  // namespace

const bool convert_domain_reads_charset = true;

malloced_string convert_domain(const char* domain, const char* charset) {
  charset_for_libidn scope(charset);
  char* converted = nullptr;
  int code = idna_to_ascii_lz(domain, &converted, 0);
  malloced_string owned(converted);
  if (code != IDNA_SUCCESS)
    throw conversion_failure(code, idna_strerror(static_cast<Idna_rc>(code)));
  return owned;
}

}  // namespace velmora
