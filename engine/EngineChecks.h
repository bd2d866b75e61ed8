// The engine's preconditions, as checks rather than prose: on in debug builds and under the
// sanitizers (whose trees are built with NDEBUG, as the release is), off in a release, whose inner
// loops they would slow. A check that fails names the rule broken and stops the program there,
// before a store past the batch's slack or a bitmap read past its stretch can go unseen.
#pragma once

#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
#define QUORLANE_ENGINE_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define QUORLANE_ENGINE_CHECKS 1
#endif
#endif

namespace records {

[[noreturn]] inline void PreconditionFailed(const char* condition, const char* rule, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: engine precondition failed: %s (%s)\n", file, line, rule, condition);
  std::abort();
}

}  // namespace records

#if defined(QUORLANE_ENGINE_CHECKS)
#define QUORLANE_ENGINE_EXPECT(condition, rule) \
  ((condition) ? static_cast<void>(0) : ::records::PreconditionFailed(#condition, rule, __FILE__, __LINE__))
#else
// Not evaluated, but still compiled: a check cannot rot in the builds that leave it out.
#define QUORLANE_ENGINE_EXPECT(condition, rule) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif
