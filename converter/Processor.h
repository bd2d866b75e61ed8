// What the processor can run, asked of the system: one file per platform answers.
#pragma once

namespace processor {

// Whether SSE2 instructions may be used. Always on x86-64; a 32-bit x86 processor may lack them.
bool HasSse2();

}  // namespace processor
