#include "engine/BlockMemory.h"

#include <new>

// Built with the address sanitizer, the memory stays on the heap, where the sanitizer sees a
// store past its end.
#if defined(__SANITIZE_ADDRESS__)
#define QUORLANE_HEAP_BLOCKS
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORLANE_HEAP_BLOCKS
#endif
#endif

#if defined(__linux__) && !defined(QUORLANE_HEAP_BLOCKS)
#include <sys/mman.h>

#include <cstdint>
#endif

namespace records {

#if defined(__linux__) && !defined(QUORLANE_HEAP_BLOCKS)
namespace {
constexpr size_t kHugePage = size_t{2} << 20;
// Below this the heap's pages are few, and a huge page would cost more memory than it saves time.
constexpr size_t kHugeFrom = size_t{512} << 10;
}  // namespace

BlockMemory AllocateBlocks(size_t size) {
  if (size < kHugeFrom) return BlockMemory(new char[size == 0 ? 1 : size]);
  // A huge page must start on its own size: map one more, keep the aligned stretch, give back the rest.
  const size_t mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* map = mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(map);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(map, aligned - start);
  if (const size_t after = start + mapped + kHugePage - (aligned + mapped))
    munmap(reinterpret_cast<void*>(aligned + mapped), after);
  // Only advice: without huge pages the memory still works, page by page.
  madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
  return BlockMemory(reinterpret_cast<char*>(aligned), ReleaseBlocks{mapped});
}

void ReleaseBlocks::operator()(char* memory) const {
  if (mapped != 0)
    munmap(memory, mapped);
  else
    delete[] memory;
}
#else
BlockMemory AllocateBlocks(size_t size) { return BlockMemory(new char[size == 0 ? 1 : size]); }

void ReleaseBlocks::operator()(char* memory) const { delete[] memory; }
#endif

}  // namespace records
