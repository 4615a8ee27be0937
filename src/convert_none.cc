// convert_domain of the build without IDNA support: -c is accepted and the
// domain is written as split.
#include "convert.h"

namespace velmora {

const bool convert_domain_reads_charset = false;

outcome<converted_domain> convert_domain(const char* domain, const char*) {
  return converted_domain{domain, nullptr};
}

}  // namespace velmora
