#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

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
  constexpr std::uintptr_t kHeader = 2 * sizeof(std::size_t);  // before each block
  // The run's first blocks take 4 KB pages as they are written: a small run needs no more, and
  // would otherwise have the system clear a whole 2 MB page, a tenth of such a run.
  constexpr std::uintptr_t kSmallPages = 512 << 10;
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
  void* probe = std::malloc(::mallinfo2().fordblks + reserve + kSmallPages + kHugePage);
  const auto at = reinterpret_cast<std::uintptr_t>(probe);
  std::uintptr_t from = 0, to = 0;
  std::uintptr_t start = 0;
  if (probe && heap_bounds(from, to) && at >= from && at < to) {
    const std::uintptr_t rest = at + ::malloc_usable_size(probe) - sizeof(std::size_t);
    start = (at - kHeader + kSmallPages + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = rest & ~(kHugePage - 1);
    if (end > start)
      ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    else
      start = 0;
  }
  std::free(probe);
  // The block went back to the free top of the heap, where the next blocks are cut from. A
  // block held and never touched makes the run's blocks start kSmallPages before the first
  // stretch of 2 MB pages, wherever the heap stood.
  const std::uintptr_t first = start - kSmallPages;
  if (start != 0 && first - (at - kHeader) > 2 * kHeader) {
    void* pad = std::malloc(first - (at - kHeader) - kHeader);
    if (pad != probe) std::free(pad);  // cut from elsewhere: it would not move the run's blocks
  }
  // Past the stretch the heap grows by `reserve` at a time.
  ::mallopt(M_TOP_PAD, static_cast<int>(reserve));
}

void grow_heap_in_large_pages(std::size_t size) {
  // Blocks larger than all the heap has free are cut from its top, which grows by each: held
  // until the last is cut, they lie one after the other, and freed they leave one stretch there
  // that the run's next blocks are cut from. Each stays well below the size keep_heap_for_run
  // maps apart from the heap.
  constexpr std::size_t kStep = std::size_t{16} << 20;
  std::vector<void*> held;
  std::uintptr_t first = 0, end = 0;
  for (std::size_t grown = 0; grown < size; grown += kStep) {
    void* probe = std::malloc(::mallinfo2().fordblks + kStep);
    if (!probe) break;
    held.push_back(probe);
    const auto at = reinterpret_cast<std::uintptr_t>(probe);
    std::uintptr_t from = 0, to = 0;
    if (!heap_bounds(from, to) || at < from || at >= to) break;
    if (first == 0) first = at;
    end = std::max(end, at + ::malloc_usable_size(probe));
  }
  // The stretch as a whole: asked for probe by probe, the 2 MB pages across their seams would
  // stay small.
  if (end > first) advise_huge_pages(reinterpret_cast<void*>(first), end - first);
  for (void* probe : held) std::free(probe);
}

void advise_huge_pages(void* data, std::size_t size) {
  if (size < 2 * kHugePage) return;
  const auto from = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHugePage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void* zero_pages(std::size_t size) {
  void* pages = ::mmap(nullptr, size == 0 ? 1 : size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return pages;
}

void release_zero_pages(void* data, std::size_t size) noexcept {
  if (data != nullptr) ::munmap(data, size == 0 ? 1 : size);
}

LargePageBlock::LargePageBlock(std::size_t size) {
  constexpr std::size_t kMapped = std::size_t{1} << 20;
  if (size < kMapped) {
    data_ = static_cast<std::byte*>(::operator new(size == 0 ? 1 : size));
    size_ = size;
    return;
  }
  // A 2 MB page needs a 2 MB boundary: the mapping is made larger by a page less than that and
  // cut to the boundary. A last stretch shorter than 2 MB stays in small pages.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t length = (size + page - 1) / page * page;
  const std::size_t over = kHugePage - page;
  void* raw =
      ::mmap(nullptr, length + over, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto from = reinterpret_cast<std::uintptr_t>(raw);
  const auto start = (from + kHugePage - 1) & ~(kHugePage - 1);
  if (start > from) ::munmap(raw, start - from);
  if (const std::size_t tail = from + over - start; tail != 0)
    ::munmap(reinterpret_cast<void*>(start + length), tail);
  if (length >= kHugePage)
    ::madvise(reinterpret_cast<void*>(start), length & ~(kHugePage - 1), MADV_HUGEPAGE);
  data_ = reinterpret_cast<std::byte*>(start);
  size_ = size;
  mapped_ = length;
}

LargePageBlock::LargePageBlock(LargePageBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

LargePageBlock& LargePageBlock::operator=(LargePageBlock&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

LargePageBlock::~LargePageBlock() { release(); }

void LargePageBlock::release() {
  if (data_ == nullptr) return;
  if (mapped_ != 0)
    ::munmap(data_, mapped_);
  else
    ::operator delete(data_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

}  // namespace platform
