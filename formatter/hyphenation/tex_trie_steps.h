// The step from a trie node to its child as the placing of a pattern table and its rating both
// take it, and the bit count it is made of, compiled with and without the processor's popcount
// instruction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formatter/hyphenation/tex_patterns.h"

namespace tavrel {

// The baseline x86-64 target has no popcount instruction, so std::popcount would be a library
// call on every trie step: the plain form counts inline, and the rating loop is compiled a
// second time for processors that have the instruction.
template <bool kCountInstruction>
[[gnu::always_inline]] inline int CountBits(std::uint64_t x) {
  if constexpr (kCountInstruction) {
    return __builtin_popcountll(x);
  } else {
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define TAVREL_COUNT_INSTRUCTION __attribute__((target("popcnt")))
inline bool HasCountInstruction() {
  static const bool has = __builtin_cpu_supports("popcnt");
  return has;
}
#else
#define TAVREL_COUNT_INSTRUCTION
inline bool HasCountInstruction() { return true; }  // elsewhere the compiler picks the best count
#endif

template <bool kCountInstruction>
[[gnu::always_inline]] inline std::uint32_t TexPatternTable::ChildIn(const TrieNode* trie,
                                                                     const std::uint64_t* more_bits,
                                                                     std::size_t more_words,
                                                                     std::uint32_t node,
                                                                     std::uint8_t code) {
  const TrieNode& t = trie[node];
  if (code < 64) {
    if (((t.child_bits >> code) & 1) == 0) return 0;
    const std::uint64_t below = (std::uint64_t{1} << code) - 1;
    return t.first_child +
           static_cast<std::uint32_t>(CountBits<kCountInstruction>(t.child_bits & below));
  }
  const std::uint64_t* more = more_bits + node * more_words;
  const int word = (code >> 6) - 1;
  if (((more[word] >> (code & 63)) & 1) == 0) return 0;
  int rank = CountBits<kCountInstruction>(t.child_bits) +
             CountBits<kCountInstruction>(more[word] & ((std::uint64_t{1} << (code & 63)) - 1));
  for (int k = 0; k < word; ++k) rank += CountBits<kCountInstruction>(more[k]);
  return t.first_child + static_cast<std::uint32_t>(rank);
}

template <bool kCountInstruction>
[[gnu::always_inline]] inline std::uint32_t TexPatternTable::Child(std::uint32_t node,
                                                                   std::uint8_t code) const {
  return ChildIn<kCountInstruction>(trie_, child_bits_, static_cast<std::size_t>(code_words_ - 1),
                                    node, code);
}

}  // namespace tavrel
