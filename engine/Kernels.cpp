// Which build of the inner loops a writer takes: asked of the processor once per run, and held to
// a narrower build by the tests' hooks.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "engine/Kernels.h"
#include "engine/Processor.h"
#include "engine/Records.h"

namespace records {

using kernels::kHasAvx2Code;
using kernels::kHasSse2Code;

namespace {
std::atomic<bool> wordCodeForced{false};
std::atomic<bool> sse2Forced{false};
}  // namespace

void ForceWordCode(bool force) { wordCodeForced = force; }
void ForceSse2Only(bool force) { sse2Forced = force; }

bool Avx2CodeInUse() {
  static const bool avx2 = kHasAvx2Code && processor::HasAvx2();
  return avx2 && VectorCodeInUse() && !sse2Forced;
}

bool VectorCodeInUse() {
  static const bool sse2 = kHasSse2Code && processor::HasSse2();
  static const bool asked = [] {
    const char* words = std::getenv("QUORLANE_WORD_CODE");
    return words != nullptr && std::strcmp(words, "1") == 0;
  }();
  return sse2 && !asked && !wordCodeForced;
}

}  // namespace records
