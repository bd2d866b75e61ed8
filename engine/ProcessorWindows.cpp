/*
 * Only builds other than x86-64 ask Windows.
 */
#include "engine/Processor.h"

#include <windows.h>

namespace processor {

bool HasSse2() {
#if defined(__x86_64__)
  return true;
#else
  // XMMI64 is Windows' name for SSE2.
  return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;
#endif
}

}  // namespace processor
