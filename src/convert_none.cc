// convert_domain of the build without IDNA support: -c is accepted and the
// domain is written as split.
#include <cstring>
#include <new>

#include "convert.h"

namespace velmora {

const bool convert_domain_reads_charset = false;

malloced_string convert_domain(const char* domain, const char*) {
  malloced_string copy(strdup(domain));
  if (!copy)
    throw std::bad_alloc();
  return copy;
}

}  // namespace velmora
