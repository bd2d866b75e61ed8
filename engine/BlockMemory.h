// Memory for the engine's blocks and batches. A conversion touches each of their bytes first in
// its opening moments, and on a virtual machine every first touch of a small page is a fault that
// costs the system more than the work done on that page; so where the system can back the memory
// with huge pages, it is asked to (a fault per 2 MiB instead of per 4 KiB). Elsewhere it is plain
// heap memory. Never cleared: every user writes a byte before it reads it.
#pragma once

#include <cstddef>
#include <memory>

namespace records {

struct ReleaseBlocks {
  size_t mapped = 0;  // bytes mapped for huge pages, 0 for heap memory
  void operator()(char* memory) const;
};
using BlockMemory = std::unique_ptr<char[], ReleaseBlocks>;

// At least size bytes; throws std::bad_alloc when there is no memory.
BlockMemory AllocateBlocks(size_t size);

}  // namespace records
