// Built with the same flags as velmora, it tells whether those flags turn
// the optimiser on. _FORTIFY_SOURCE works only then, and whenever it is on
// velmora's C library calls must be fortified, however the flags were given
// (a build type, or a distribution's own flags with build type None).
#include <cstdio>

int main() {
#ifdef __OPTIMIZE__
  std::puts("optimised");
#else
  std::puts("not optimised");
#endif
}
