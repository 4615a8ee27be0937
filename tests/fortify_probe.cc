// Built with the same flags as velmora, it tells whether those flags have
// the compiler fortify the C library's calls: _FORTIFY_SOURCE takes effect
// only with the optimiser on, and glibc says whether it did.
#include <cstdio>

#if defined(__USE_FORTIFY_LEVEL)
constexpr bool fortified = __USE_FORTIFY_LEVEL > 0;
#elif defined(__OPTIMIZE__) && defined(_FORTIFY_SOURCE)
constexpr bool fortified = _FORTIFY_SOURCE > 0;
#else
constexpr bool fortified = false;
#endif

int main() {
  std::puts(fortified ? "on" : "off");
}
