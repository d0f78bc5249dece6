#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

// The bounds of the heap the program break delimits: it ends at the break and holds what the
// allocator took from there; false when it took nothing (an allocator of its own, as the
// sanitizers bring, keeps its memory elsewhere).
bool heap_bounds(std::uintptr_t& from, std::uintptr_t& to) {
  const std::size_t taken = ::mallinfo2().arena;
  to = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  from = to - taken;
  return taken != 0 && to != static_cast<std::uintptr_t>(-1) && taken <= to;
}

}  // namespace

void keep_heap_for_run(std::size_t reserve) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  constexpr std::uintptr_t kHeader = 2 * sizeof(std::size_t);  // before each block
  // Blocks below this come from the heap and go back to it; the heap is not cut down while
  // the run lasts.
  ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
  // A block larger than all the heap has free makes it grow by the block; the heap may then be
  // backed by 2 MB pages, one fault each instead of 512. A 2 MB stretch that has one page
  // already takes no 2 MB page: the heap grows here by no more than the block, so that the
  // only page the block touches, the header of the free rest behind it, lies past the stretches
  // asked for. Only when the block came from the heap: an allocator of its own (as the
  // sanitizers bring) keeps its memory elsewhere.
  ::mallopt(M_TOP_PAD, 0);
  void* probe = std::malloc(::mallinfo2().fordblks + reserve + kHuge);
  const auto at = reinterpret_cast<std::uintptr_t>(probe);
  std::uintptr_t from = 0, to = 0;
  std::uintptr_t start = 0;
  if (probe && heap_bounds(from, to) && at >= from && at < to) {
    const std::uintptr_t rest = at + ::malloc_usable_size(probe) - sizeof(std::size_t);
    start = (at - kHeader + kHuge - 1) & ~(kHuge - 1);
    const auto end = rest & ~(kHuge - 1);
    if (end > start)
      ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    else
      start = 0;
  }
  std::free(probe);
  // The block went back to the free top of the heap, where the next blocks are cut from. The
  // stretch up to the first 2 MB boundary would take 4 KB pages, up to 512 faults: a block that
  // reaches to the boundary, held and never touched, makes the run's blocks start there.
  if (start != 0 && start - (at - kHeader) > 2 * kHeader) {
    void* pad = std::malloc(start - (at - kHeader) - kHeader);
    if (pad != probe) std::free(pad);  // cut from elsewhere: it would not move the run's blocks
  }
  // Past the stretch the heap grows by `reserve` at a time.
  ::mallopt(M_TOP_PAD, static_cast<int>(reserve));
}

}  // namespace platform
