// The engine's preconditions fail loudly where they are checked: in debug builds and under the
// sanitizers. A release leaves them out, and this test then has nothing to see.
#include "engine/EngineChecks.h"
#include "engine/Kernels.h"
#include "engine/Processor.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace records::kernels;

#if defined(QUORLANE_ENGINE_CHECKS)

TEST(EngineChecksDeathTest, KernelPreconditionsStopTheProgram) {
  alignas(16) static char text[16 * 8] = {};
  static char out[512];
  uint16_t spaces[8], crs[8];
  struct Broken {
    const char* rule;
    void (*call)();
  };
  // Each call breaks one rule and only that one: the same call with the rule kept runs through.
  const Broken broken[] = {
      {"a stretch is a multiple of 4 vectors", [] {
         uint16_t s[8], c[8];
         Sse2::RowBitmaps(text, 6, s, c);
       }},
      {"at most kWidePad wide", [] { PutRow<Words>(out, text, 10, kWidePad + 1, text + sizeof text); }},
      {"a row is no longer than N", [] { PutRow<Words>(out, text, 9, 8, text + sizeof text); }},
      {"a row's bytes lie in the block", [] { PutRow<Words>(out, text, 8, 8, text + 4); }},
      {"N is at least 1", [] { static_cast<void>(Reciprocal(0)); }},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.rule);
    EXPECT_DEATH(b.call(), b.rule);
  }
  Sse2::RowBitmaps(text, 8, spaces, crs);
  PutRow<Words>(out, text, 8, 8, text + 8);
  EXPECT_EQ(Reciprocal(1), 0u);  // 2^64: x mod 1 is 0 for every x
  if (kHasAvx2Code && processor::HasAvx2())
    EXPECT_DEATH(RowBitmapsAvx2(text, 6, spaces, crs), "a stretch is a multiple of 4 vectors");
}

#else

TEST(EngineChecks, OnWhereTheTreeAsksForThem) {
#if defined(QUORLANE_ENGINE_CHECKS_EXPECTED)
  FAIL() << "this tree is built for the engine's checks, but EngineChecks.h left them out";
#else
  GTEST_SKIP() << "a release build: the engine's preconditions are not checked";
#endif
}

#endif

}  // namespace
