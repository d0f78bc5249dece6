// How a short-lived program's heap grows. A program that builds tens of megabytes of small
// objects and texts, frees most of them and builds them again, pays for every fresh 4 KB page
// with a fault, which on a virtual machine is dearer than the work done in the page.
#pragma once

#include <cstddef>

namespace platform {

// Asks for 2 MB pages for the whole 2 MB stretches of a buffer of at least 4 MB that is about to
// be filled, where the system gives them.
void advise_huge_pages(void* data, std::size_t size);

// Memory for large arrays that are built at once and dropped together. Blocks of a megabyte
// and more are mapped on their own, their whole 2 MB stretches in 2 MB pages where the system
// gives them, so that filling one costs a fault per 2 MB instead of one per 4 KB; smaller ones
// come from the heap. The contents start undefined. Not copyable; moving hands the memory over.
class LargePageBlock {
 public:
  LargePageBlock() = default;
  explicit LargePageBlock(std::size_t size);  // throws std::bad_alloc
  LargePageBlock(LargePageBlock&& other) noexcept;
  LargePageBlock& operator=(LargePageBlock&& other) noexcept;
  LargePageBlock(const LargePageBlock&) = delete;
  LargePageBlock& operator=(const LargePageBlock&) = delete;
  ~LargePageBlock();

  std::byte* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void release();

  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped at data_; 0: from the heap
};

// Whole pages of their own, fresh from the system and zero until written. A large record that
// must start zeroed but of which a run writes a part costs only the pages written, where a
// cleared heap block costs every page at once. Throws std::bad_alloc; given back with
// release_zero_pages and the same size.
void* zero_pages(std::size_t size);
void release_zero_pages(void* data, std::size_t size) noexcept;

// Keeps freed memory in the process for reuse instead of giving it back to the system at
// once, takes large blocks from the heap rather than mapping each one anew, grows the heap by
// `reserve` and asks for 2 MB pages for it as it then stands, past the run's first 512 KB,
// which stay in small pages for a run that needs no more. Call once, early in main; the heap
// grows further as it would have without this.
void keep_heap_for_run(std::size_t reserve);

// Grows the heap at once by `size` and asks for 2 MB pages for it, for a run about to use that
// much more than keep_heap_for_run made ready (past it the heap grows in 4 KB pages, a fault for
// each). Nothing where the heap is not the allocator's (a block of that size is mapped apart, or
// the sanitizers' allocator keeps its memory elsewhere).
void grow_heap_in_large_pages(std::size_t size);

}  // namespace platform
