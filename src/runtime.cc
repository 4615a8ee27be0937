// The C++ runtime's default terminate handler prints the type of an
// uncaught exception to standard error, and drags the whole symbol
// demangler into the program to do so. velmora catches what it throws and
// never writes to standard error, so its handler just aborts; defining it
// here keeps the runtime's own (and the demangler) out of the link, which
// saves start-up work on every run.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler();
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
