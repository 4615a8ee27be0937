/*
 * Writes a failure to the given stream according to its kind: text goes through fputs unformatted,
 * and out of memory writes nothing.
 */
#include "failure.h"

namespace velmora {

void write_failure(const failure& why, std::FILE* out) {
  switch (why.what) {
    case failure::kind::message:
      std::fputs(why.text, out);
      break;
    case failure::kind::conversion:
      std::fprintf(out, "ToASCII() failed (%d): %s\n", why.code, why.text);
      break;
    case failure::kind::out_of_memory:
      break;
  }
}

}  // namespace velmora
