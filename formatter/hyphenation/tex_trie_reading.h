// The trie as a pattern file is read into it, before it is placed into the table's arrays: its
// nodes, the weights waiting at them, and the table's memory the load cuts them from. The reading
// (tex_trie_reading.cpp) makes it, the placing (tex_trie_placing.cpp) takes it apart.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "formatter/hyphenation/tex_patterns.h"

namespace tavrel {

// Construction-time trie: first child / next sibling links, flattened at the end.
struct TexPatternTable::BuildNode {
  std::uint32_t first_child;
  std::uint32_t next_sibling;
  std::uint32_t last_child;  // pattern files come mostly sorted: most letters append here
  std::uint32_t weights;     // the node's last pending weight + 1 (0: none)
  std::uint32_t parent;
  std::uint8_t byte;
  std::uint8_t depth;  // letters from the root
};

// The weights of one node form a list through `next` (index + 1, 0: end), newest first. Eight
// bytes: a weight is one digit.
struct TexPatternTable::PendingWeight {
  std::uint32_t next;
  std::int8_t offset;
  std::int8_t weight;
  // The classes the word must show around the weight at rating time; kTexEdgeClass: none. A
  // weight that asks neither is tight: its letters alone decide whether it counts.
  std::uint8_t class_before, class_after;
  bool Tight() const { return (class_before | class_after) == kTexEdgeClass; }
};

// Storage that is written before it is read: not cleared first. It starts in room cut from the
// table's memory and moves to the heap, by copying, if it outgrows that.
template <typename T>
struct TexRawBuffer {
  T* data = nullptr;
  std::unique_ptr<T[]> grown;
  std::size_t capacity = 0;
  std::size_t size = 0;
  void Start(T* room, std::size_t count) {
    data = room;
    capacity = room != nullptr ? count : 0;
  }
  void Reserve(std::size_t need) {
    if (need <= capacity) return;
    const std::size_t more = std::max(need, capacity * 2);
    auto fresh = std::make_unique_for_overwrite<T[]>(more);
    if (size != 0) std::memcpy(fresh.get(), data, size * sizeof(T));
    grown = std::move(fresh);
    data = grown.get();
    capacity = more;
  }
};

// Room for the build, from a file's size: files seldom make a node for every third byte or a
// weight for every fifth.
inline std::size_t TexNodeRoom(std::size_t bytes) { return bytes / 2 + kTexMaxLetters + 1; }
inline std::size_t TexWeightRoom(std::size_t bytes) { return bytes / 4 + 1; }

// The table's memory as a load cuts it into arrays, one after another: the file's bytes and the
// build's arrays first, the table's own behind them. The table keeps it all for the next load,
// which then finds its pages in place: on a virtual machine a fresh page costs more than the work
// done in it.
struct TexPatternTable::Arena {
  std::byte* data = nullptr;
  std::size_t size = 0;
  std::size_t used = 0;

  // Room for a file of `file` bytes and for a table built from `bytes` bytes, as files commonly
  // make it; a build array that outgrows it goes to the heap, the table's arrays to spill_.
  static std::size_t For(std::size_t file, std::size_t bytes) {
    const std::size_t nodes = TexNodeRoom(bytes);
    const std::size_t build = sizeof(BuildNode) + 1;  // and the letter codes as numbered
    const std::size_t table =
        sizeof(TrieNode) + sizeof(std::uint32_t) + 1 + 4 * sizeof(FoundWeight);
    return file + TexWeightRoom(bytes) * sizeof(PendingWeight) + nodes * (build + table) +
           8 * kAlign;
  }
  // The room taken last, from `end` on, when `end` lies in it.
  void GiveBackFrom(const void* end) {
    const auto at = reinterpret_cast<std::uintptr_t>(end);
    const auto from = reinterpret_cast<std::uintptr_t>(data);
    if (at >= from && at - from <= used) used = at - from;
  }
  // Room for n items, or nullptr when there is no more.
  template <typename T>
  T* Take(std::size_t n) {
    const std::size_t at = std::min((used + kAlign - 1) & ~(kAlign - 1), size);
    if (n > (size - at) / sizeof(T)) return nullptr;
    used = at + n * sizeof(T);
    return reinterpret_cast<T*>(data + at);
  }

 private:
  static constexpr std::size_t kAlign = 64;  // a cache line
};

struct TexPatternTable::BuildTrie {
  TexRawBuffer<BuildNode> nodes;  // the root first
  TexRawBuffer<PendingWeight> pending;
  std::array<std::uint32_t, kTexMaxLetters + 1> per_depth{};  // nodes by number of letters
  // Entries of the summed weights' lists at most: a node with weights adds one per place between,
  // before and after its letters at most.
  std::size_t found_bound = 0;
  // Whether the nodes of each depth were made in breadth-first order: then numbering is one pass
  // along memory instead of a walk.
  bool made_in_order = true;
};

}  // namespace tavrel
