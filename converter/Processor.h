// What the processor can run, asked of the system: one file per platform answers.
#pragma once

namespace processor {

// Whether SSE2 instructions may be used. Always on x86-64; a 32-bit x86 processor may lack them.
bool HasSse2();
// Whether AVX2 instructions may be used: the processor has them and the system keeps their
// registers. Asked only of x86-64 builds; false elsewhere.
bool HasAvx2();

}  // namespace processor
