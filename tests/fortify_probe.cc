// Built with the same flags as velmora, it tells which hardening those
// flags ask the compiler for, one word a line: "optimised" (_FORTIFY_SOURCE
// works only then), "stack-protector" and "fortify". Whatever the flags ask
// for, velmora's binary must have, however they were given (a build type,
// CMake's own hardening, or a distribution's flags); what they do not ask
// for (hardening=-all) is not required.
#include <cstdio>

int main() {
#ifdef __OPTIMIZE__
  std::puts("optimised");
#endif
#if defined(__SSP__) || defined(__SSP_STRONG__) || defined(__SSP_ALL__) || defined(__SSP_EXPLICIT__)
  std::puts("stack-protector");
#endif
#if defined(__OPTIMIZE__) && defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE > 0
  std::puts("fortify");
#endif
}
