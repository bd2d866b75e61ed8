// What the processor can run: where the systems differ in how it is asked, one file per platform
// answers.
#pragma once

namespace processor {

// Whether SSE2 instructions may be used. Always on x86-64; a 32-bit x86 processor may lack them.
bool HasSse2();
// Whether AVX2 instructions may be used: the processor has them and the system keeps their
// registers. Asked only of x86-64 builds; false elsewhere. The same on every system: the
// compiler's runtime asks the processor (CPUID) and the system (XGETBV) itself, and Windows 7
// names no AVX2 feature to IsProcessorFeaturePresent.
inline bool HasAvx2() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

// Whether SSSE3's byte shuffle may be used, asked likewise; x86-64 builds only.
inline bool HasSsse3() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
#else
  return false;
#endif
}

}  // namespace processor
