/*
 * Settles SSE2 at compile time where the target allows.
 */
#include "engine/Processor.h"

namespace processor {

bool HasSse2() {
#if defined(__x86_64__) || defined(__SSE2__)
  return true;
#elif defined(__i386__)
  // Fills the data the next call reads.
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2") != 0;
#else
  return false;
#endif
}

}  // namespace processor
