#include "Processor.h"

#include <windows.h>

namespace processor {

bool HasSse2() {
#if defined(__x86_64__)
  return true;
#else
  return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;
#endif
}

// Windows 7 names no AVX2 feature to IsProcessorFeaturePresent; the compiler's runtime asks the
// processor, and the system through XGETBV whether it keeps the wide registers.
bool HasAvx2() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

}  // namespace processor
