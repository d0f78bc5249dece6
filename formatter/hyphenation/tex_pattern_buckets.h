// The reference form of a TeX pattern table: 28 x 28 bucket lists indexed by the classes of the
// two characters around each weight, as the file format defines them, walked node by node. The
// trie of tex_patterns.h gives the same rating for every position and is tested and fuzzed
// against this one.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formatter/hyphenation/tex_patterns.h"

namespace tavrel {

// The reference table: bucket lists as the file format defines them.
class TexPatternBuckets {
 public:
  TexLoadReport LoadBytes(std::string_view bytes);
  void Clear();
  std::int32_t Rating(const std::uint8_t* held, int len, int p) const;

 private:
  struct Node {
    std::uint8_t position;
    std::int32_t weight;
    std::uint8_t letter_count;
    std::array<std::uint8_t, kTexMaxLetters> letters;
  };
  std::vector<Node> nodes_;
  // bucket (before, after) -> node indices in file order
  std::array<std::vector<std::uint32_t>, kTexBucketClasses * kTexBucketClasses> buckets_{};
};

}  // namespace tavrel
