// Linked into every shipped program in place of the C++ library's own last word on an exception
// that nothing caught: that one names the exception's type through a demangler, which it brings
// into every program that links it. This one says what the exception says, and ends the program
// the same way.
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  static bool entered = false;  // a second call comes from a throw inside this one
  if (!entered) {
    entered = true;
    if (std::exception_ptr current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "terminate called after throwing an exception\n  what():  %s\n", e.what());
      } catch (...) {
        std::fputs("terminate called after throwing an exception\n", stderr);
      }
    } else {
      std::fputs("terminate called without an active exception\n", stderr);
    }
  }
  std::abort();
}

}  // namespace __gnu_cxx
