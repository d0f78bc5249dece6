// The heap set-up of a short-lived program: large blocks come from the heap, the heap may take
// 2 MB pages, and freed memory stays for reuse. Each case runs in a fresh process of its own
// (the "threadsafe" death-test style starts the test program again), since the set-up holds
// for the whole process and is made early in main; the child ends with _exit, so that nothing
// of the parent's (as a leak check) runs again in it.
#include "platform/memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The sanitizers bring an allocator of their own, which keeps no [heap]. gcc names them with
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {

// The mapping of /proc/self/smaps that holds `address`: its first line (which ends with
// "[heap]" for the heap) and its VmFlags line ("hg" when 2 MB pages are asked for).
struct Mapping {
  std::string Head;
  std::string Flags;
};

Mapping MappingAt(const void* address) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  Mapping m;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= a && a < to;
      if (inside) m.Head = line;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      m.Flags = line;
    }
  }
  return m;
}

TEST(KeepHeapForRun, LargeBlocksComeFromAHeapThatMayTakeLargePages) {
#ifdef SANITIZER_ALLOCATOR
  GTEST_SKIP() << "the sanitizers bring an allocator of their own, which keeps no [heap]";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::keep_heap_for_run(std::size_t{16} << 20);
        // A block of a few megabytes would have been mapped apart from the heap.
        const std::size_t size = std::size_t{5} << 20;
        char* block = static_cast<char*>(std::malloc(size));
        std::memset(block, 1, size);
        // Its last page lies past the first 2 MB boundary that comes 512 KB or more after the
        // heap top of the set-up, where the stretch asked for 2 MB pages begins.
        const Mapping m = MappingAt(block + size - 1);
        const bool fromHeap = m.Head.find("[heap]") != std::string::npos;
        const bool large = m.Flags.find(" hg") != std::string::npos;
        std::free(block);
        // Freed, the memory stays: the same block is handed out again.
        char* again = static_cast<char*>(std::malloc(size));
        const bool reused = again == block;
        std::free(again);
        ::_exit((fromHeap ? 0 : 1) | (large ? 0 : 2) | (reused ? 0 : 4));
      },
      ::testing::ExitedWithCode(0), "");
}

// Whether the system hands out 2 MB pages where a program asks for them.
bool LargePagesOnRequest() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  return std::getline(f, line) && line.find("[never]") == std::string::npos;
}

// Whether each page of [from, from + size) is in memory.
std::vector<bool> Resident(std::uintptr_t from, std::size_t size) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t start = from & ~(page - 1);
  std::vector<unsigned char> in((from + size - start + page - 1) / page);
  std::vector<bool> resident(in.size());
  if (::mincore(reinterpret_cast<void*>(start), from + size - start, in.data()) != 0) return {};
  for (std::size_t i = 0; i < in.size(); ++i) resident[i] = in[i] & 1;
  return resident;
}

// A small run takes 4 KB pages as it writes them; a run that goes on past its first megabytes
// gets a whole 2 MB page at the first write into a stretch.
TEST(KeepHeapForRun, OnlyALargerRunTakes2MbPages) {
#ifdef SANITIZER_ALLOCATOR
  GTEST_SKIP() << "the sanitizers bring an allocator of their own, which keeps no [heap]";
#endif
  if (!LargePagesOnRequest()) GTEST_SKIP() << "this system gives no 2 MB pages";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::keep_heap_for_run(std::size_t{16} << 20);
        constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
        // The first block of the run, written; the heap a little past it is not.
        constexpr std::size_t kBlock = 64 << 10;
        char* block = static_cast<char*>(std::malloc(kBlock));
        std::memset(block, 1, kBlock);
        const std::vector<bool> past =
            Resident(reinterpret_cast<std::uintptr_t>(block) + kBlock + (256 << 10), 1);
        // A large block, one byte of it written in its last whole 2 MB stretch.
        constexpr std::size_t kLarge = std::size_t{8} << 20;
        char* large = static_cast<char*>(std::malloc(kLarge));
        const auto stretch =
            ((reinterpret_cast<std::uintptr_t>(large) + kLarge) & ~(kHuge - 1)) - kHuge;
        *reinterpret_cast<char*>(stretch) = 1;
        const std::vector<bool> whole = Resident(stretch, kHuge);
        std::free(large);
        std::free(block);
        const bool small = past.size() == 1 && !past[0];
        const bool huge =
            !whole.empty() && std::all_of(whole.begin(), whole.end(), [](bool r) { return r; });
        ::_exit((small ? 0 : 1) | (huge ? 0 : 2));
      },
      ::testing::ExitedWithCode(0), "");
}

// A run that goes on far past the stretch made ready at its start asks for more: the blocks it
// is then handed lie in 2 MB pages too, and every byte of them is usable.
TEST(KeepHeapForRun, ALargerRunGrowsTheHeapIn2MbPages) {
#ifdef SANITIZER_ALLOCATOR
  GTEST_SKIP() << "the sanitizers bring an allocator of their own, which keeps no [heap]";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::keep_heap_for_run(std::size_t{4} << 20);
        constexpr std::size_t kBlock = std::size_t{1} << 20;
        // The stretch made ready is used up first.
        std::vector<char*> blocks;
        for (int k = 0; k < 12; ++k) blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
        platform::grow_heap_in_large_pages(std::size_t{24} << 20);
        for (int k = 0; k < 20; ++k) blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
        int bad = 0;
        for (char* b : blocks) {
          if (!b) ::_exit(4);
          std::memset(b, 7, kBlock);
        }
        for (char* b : blocks) bad += b[kBlock - 1] != 7;
        const Mapping m = MappingAt(blocks.back() + kBlock - 1);
        const bool fromHeap = m.Head.find("[heap]") != std::string::npos;
        const bool large = m.Flags.find(" hg") != std::string::npos;
        for (char* b : blocks) std::free(b);
        ::_exit((fromHeap ? 0 : 1) | (large ? 0 : 2) | (bad == 0 ? 0 : 8));
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(KeepHeapForRun, HeapStillGrowsPastTheStretchAskedFor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::keep_heap_for_run(std::size_t{4} << 20);
        // Far more than the stretch: allocations go on, and every byte is usable.
        constexpr int kBlocks = 64;
        char* blocks[kBlocks];
        for (char*& b : blocks) {
          b = static_cast<char*>(std::malloc(std::size_t{1} << 20));
          if (!b) ::_exit(1);
          std::memset(b, 7, std::size_t{1} << 20);
        }
        int bad = 0;
        for (char* b : blocks) bad += b[(std::size_t{1} << 20) - 1] != 7;
        for (char* b : blocks) std::free(b);
        ::_exit(bad == 0 ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// Pages of [from, from + size) that are resident.
std::size_t ResidentPages(const std::byte* from, std::size_t size) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in(size / page);
  if (::mincore(const_cast<std::byte*>(from), size, in.data()) != 0) return ~std::size_t{0};
  std::size_t resident = 0;
  for (const unsigned char p : in) resident += p & 1;
  return resident;
}

}  // namespace

// A large block starts on a 2 MB boundary; where the system gives 2 MB pages, one write brings
// in its whole 2 MB page and no other, while the stretch shorter than 2 MB at its end stays in
// small pages, so that a block a little over a page does not take two.
TEST(LargePageBlock, LargeBlocksTakeWhole2MbPages) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  constexpr std::size_t kSize = 3 * kHuge + 12345;
  platform::LargePageBlock block(kSize);
  ASSERT_NE(block.data(), nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % kHuge, 0u);
  std::byte* const d = block.data();
  d[0] = std::byte{1};
  d[kHuge + 5] = std::byte{2};
  d[kSize - 1] = std::byte{3};
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (LargePagesOnRequest()) {
    EXPECT_EQ(ResidentPages(d, kHuge), kHuge / page);
    EXPECT_EQ(ResidentPages(d + kHuge, kHuge), kHuge / page);
    EXPECT_EQ(ResidentPages(d + 2 * kHuge, kHuge), 0u);
    EXPECT_EQ(ResidentPages(d + 3 * kHuge, (12345 + page - 1) / page * page), 1u);
  }
  EXPECT_EQ(d[0], std::byte{1});
  EXPECT_EQ(d[kHuge + 5], std::byte{2});

  // Moving hands the memory over; the block moved from holds none.
  platform::LargePageBlock moved(std::move(block));
  EXPECT_EQ(moved.data(), d);
  EXPECT_EQ(moved.size(), kSize);
  EXPECT_EQ(moved.data()[kSize - 1], std::byte{3});
  EXPECT_EQ(block.data(), nullptr);
  EXPECT_EQ(block.size(), 0u);
}

// A small block comes from the heap; a block given a new one lets its old one go.
TEST(LargePageBlock, SmallBlocksComeFromTheHeap) {
  platform::LargePageBlock block(100000);
  ASSERT_NE(block.data(), nullptr);
  std::memset(block.data(), 9, block.size());
  platform::LargePageBlock other(std::size_t{5} << 20);
  other = std::move(block);
  EXPECT_EQ(other.size(), 100000u);
  EXPECT_EQ(other.data()[99999], std::byte{9});
  other = platform::LargePageBlock(10);
  EXPECT_EQ(other.size(), 10u);
}
