#include "formatter/hyphenation/tex_pattern_buckets.h"

#include <algorithm>

namespace tavrel {

TexLoadReport TexPatternBuckets::LoadBytes(std::string_view bytes) {
  Clear();
  TexLoadReport report;
  ParseTexPatternLines(bytes, report, [&](const TexPatternLine& line) {
    const std::uint8_t* const letters = line.Letters;
    const int count = line.Count;
    for (std::size_t j = 0; j < line.Digits; ++j) {
      const TexPatternWeight w = line.Weight(j);
      Node n{};
      n.position = w.Position;
      n.weight = w.Weight;
      n.letter_count = static_cast<std::uint8_t>(count);
      std::copy_n(letters, count, n.letters.begin());
      buckets_[w.ClassBefore * kTexBucketClasses + w.ClassAfter].push_back(
          static_cast<std::uint32_t>(nodes_.size()));
      nodes_.push_back(n);
      ++report.Weights;
    }
  });
  return report;
}

void TexPatternBuckets::Clear() {
  nodes_.clear();
  for (auto& b : buckets_) b.clear();
}

std::int32_t TexPatternBuckets::Rating(const std::uint8_t* held, int len, int p) const {
  const int c1 = TexCharClass(TexPatternMap(HeldChar(held, len, p)));
  const int c2 = TexCharClass(TexPatternMap(HeldChar(held, len, p + 1)));
  // A weight at the line edge asks nothing of the character on that side: its bucket, in the
  // edge row or column, is walked with the position's own. The four lists are merged by node
  // number, so that the nodes are taken in file order.
  const std::array<const std::vector<std::uint32_t>*, 4> lists = {
      &buckets_[c1 * kTexBucketClasses + c2], &buckets_[kTexEdgeClass * kTexBucketClasses + c2],
      &buckets_[c1 * kTexBucketClasses + kTexEdgeClass],
      &buckets_[kTexEdgeClass * kTexBucketClasses + kTexEdgeClass]};
  std::array<std::size_t, 4> at{};
  std::int32_t rating = 0;
  for (;;) {
    std::size_t from = lists.size();
    for (std::size_t k = 0; k < lists.size(); ++k)
      if (at[k] < lists[k]->size() &&
          (from == lists.size() || (*lists[k])[at[k]] < (*lists[from])[at[from]]))
        from = k;
    if (from == lists.size()) break;
    const Node& n = nodes_[(*lists[from])[at[from]++]];
    bool match = true;
    for (int j = 1; j <= n.letter_count && match; ++j)
      match = TexPatternMap(HeldChar(held, len, p + 1 + j - n.position)) == n.letters[j - 1];
    if (match) rating = TexStrongerWeight(rating, n.weight);
  }
  return rating;
}

}  // namespace tavrel
