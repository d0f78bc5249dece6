#include <algorithm>
#include <cstring>
#include <memory>

#include "formatter/hyphenation/tex_patterns.h"
#include "formatter/hyphenation/tex_trie_reading.h"
#include "formatter/hyphenation/tex_trie_steps.h"

namespace tavrel {

// One placing of the trie as read into the table's arrays, the steps in the order they need
// each other. Its pointers are members of a local that every step is inlined into, so they stay
// in registers: the byte stores would otherwise make every array be read anew.
template <bool kCountInstruction>
struct TexPatternTable::Placing {
  Placing(TexPatternTable& into, BuildTrie& as_read) : table(into), trie(as_read) {}

  TexPatternTable& table;
  BuildTrie& trie;
  const BuildNode* const bn = trie.nodes.data;
  const PendingWeight* const pw = trie.pending.data;
  const std::uint32_t count = static_cast<std::uint32_t>(trie.nodes.size);
  const std::size_t words = static_cast<std::size_t>(table.code_words_ - 1);
  // Each node's letter code, by number; its parent's number and its weights wait in the table's
  // own arrays, fail and the found words, until the links and lists replace them.
  std::unique_ptr<std::uint8_t[]> codes_on_heap;  // when the load's memory has no room left
  std::uint8_t* codes = nullptr;
  bool behind_build = false;
  TrieNode* t = nullptr;
  std::uint64_t* more = nullptr;
  std::uint32_t* fail = nullptr;
  std::uint8_t* depth = nullptr;
  FoundWeight* found = nullptr;

  [[gnu::always_inline]] void TakeCodes(Arena& arena) {
    arena.GiveBackFrom(bn + count);           // the nodes' room, taken last, that they left unused
    codes = arena.Take<std::uint8_t>(count);  // all written before read
    if (codes == nullptr) {
      codes_on_heap = std::make_unique_for_overwrite<std::uint8_t[]>(count);
      codes = codes_on_heap.get();
    }
  }

  // The table's arrays, behind the build's in the table's memory, or in a block of their own
  // where that has no room left.
  [[gnu::always_inline]] void TakeArrays(Arena& arena) {
    auto line_up = [](std::size_t offset) { return (offset + 63) & ~std::size_t{63}; };
    const std::size_t bits_at = line_up(count * sizeof(TrieNode));
    const std::size_t fail_at = line_up(bits_at + count * words * sizeof(std::uint64_t));
    const std::size_t depth_at = line_up(fail_at + count * sizeof(std::uint32_t));
    const std::size_t found_at = line_up(depth_at + count);
    // Four entries more: a node's merge writes four before it knows which it keeps.
    const std::size_t total = found_at + (trie.found_bound + 4) * sizeof(FoundWeight);
    std::byte* base = arena.Take<std::byte>(total);
    behind_build = base != nullptr;
    if (!behind_build) {
      if (table.spill_.size() < total) {
        table.spill_ = platform::LargePageBlock();
        table.spill_ = platform::LargePageBlock(total);
      }
      base = table.spill_.data();
    }
    t = reinterpret_cast<TrieNode*>(base);
    more = reinterpret_cast<std::uint64_t*>(base + bits_at);
    fail = reinterpret_cast<std::uint32_t*>(base + fail_at);
    depth = reinterpret_cast<std::uint8_t*>(base + depth_at);
    found = reinterpret_cast<FoundWeight*>(base + found_at);
  }

  // Child bits are set one by one, so a node is set as it is numbered, before its children are:
  // no children, and in its found word its weights, as pending, until its list replaces them.
  [[gnu::always_inline]] void StartArrays() {
    t[0] = TrieNode{};
    std::memset(more, 0, count * words * sizeof(std::uint64_t));
    fail[0] = 0;
    depth[0] = 0;
    table.root_next_.fill(0);
    table.loose_.clear();
    table.loose_refs_.clear();
    table.root_loose_.clear();
    for (std::uint32_t k = bn[0].weights; k != 0; k = pw[k - 1].next) {
      const PendingWeight& w = pw[k - 1];  // an empty letter string has loose weights only
      table.root_loose_.push_back(LooseWeight{w.offset, w.weight, w.class_before, w.class_after});
    }
  }

  // Sets node j, numbered, as the child of node i with the given letter code.
  [[gnu::always_inline]] void SetChild(std::uint32_t i, std::uint32_t j, std::uint8_t code,
                                       std::uint8_t d, std::uint32_t weights) {
    std::uint64_t& bits = code < 64 ? t[i].child_bits : more[i * words + (code >> 6) - 1];
    bits |= std::uint64_t{1} << (code & 63);
    codes[j] = code;
    fail[j] = i;
    depth[j] = d;
    t[j] = TrieNode{0, 0, weights};
  }

  // Numbering: breadth-first order is, depth by depth, the letter order of the nodes' letters,
  // which is the order in which a depth-first walk over sorted children meets them. One such
  // walk numbers every node from the count of nodes per depth, without a queue; as read, the
  // nodes lie mostly in that walk's order, so it runs along memory.
  [[gnu::always_inline]] void Number() {
    std::array<std::uint32_t, kTexMaxLetters + 2> next_at{};  // next free number by depth
    next_at[1] = 1;
    for (std::size_t d = 1; d <= static_cast<std::size_t>(kTexMaxLetters); ++d)
      next_at[d + 1] = next_at[d] + trie.per_depth[d];
    if (trie.made_in_order)
      NumberInOrder(next_at);
    else
      NumberByWalk(next_at);
  }

  // Each depth's nodes were made in breadth-first order: a node's number is the next free one of
  // its depth, and its parent, made before it, is numbered already. The number is kept in the
  // node's last_child, which only the insertion needed, rather than in an array of its own.
  [[gnu::always_inline]] void NumberInOrder(
      std::array<std::uint32_t, kTexMaxLetters + 2>& next_at) {
    BuildNode* const numbered = trie.nodes.data;
    numbered[0].last_child = 0;
    for (std::uint32_t b = 1; b < count; ++b) {
      const BuildNode& node = bn[b];
      const std::uint32_t j = next_at[node.depth]++;
      numbered[b].last_child = j;
      const std::uint32_t i = bn[node.parent].last_child;
      std::uint32_t& first = t[i].first_child;  // children come in number order
      first = first == 0 ? j : first;
      SetChild(i, j, table.code_[node.byte], node.depth, node.weights);
    }
  }

  struct Frame {
    std::uint32_t node, index;  // the next child to walk into: as read, as numbered
  };

  // Numbers the children of node b (numbered i, at depth d).
  [[gnu::always_inline]] Frame NumberChildren(
      std::array<std::uint32_t, kTexMaxLetters + 2>& next_at, std::uint32_t b, std::uint32_t i,
      int d) {
    const std::uint32_t first = next_at[static_cast<std::size_t>(d) + 1];
    std::uint32_t j = first;
    t[i].first_child = first;
    for (std::uint32_t c = bn[b].first_child; c != 0; c = bn[c].next_sibling, ++j)
      SetChild(i, j, table.code_[bn[c].byte], static_cast<std::uint8_t>(d + 1), bn[c].weights);
    next_at[static_cast<std::size_t>(d) + 1] = j;
    return Frame{bn[b].first_child, first};
  }

  [[gnu::always_inline]] void NumberByWalk(std::array<std::uint32_t, kTexMaxLetters + 2>& next_at) {
    std::array<Frame, kTexMaxLetters + 1> path;
    int top = 0;
    path[static_cast<std::size_t>(top++)] = NumberChildren(next_at, 0, 0, 0);
    while (top > 0) {
      Frame& f = path[static_cast<std::size_t>(top - 1)];
      if (f.node == 0) {
        --top;
        continue;
      }
      const std::uint32_t b = f.node;
      const std::uint32_t i = f.index;
      f.node = bn[b].next_sibling;
      ++f.index;
      if (bn[b].first_child != 0) {
        path[static_cast<std::size_t>(top)] = NumberChildren(next_at, b, i, top);
        ++top;
      }
    }
  }

  // The root's children by letter, for steps from the root; numbered first, from 1. Set here
  // rather than as they are numbered, which would test every node for being one.
  [[gnu::always_inline]] void StepsFromRoot() {
    for (std::uint32_t j = 1; j <= trie.per_depth[1]; ++j) table.root_next_[codes[j]] = j;
  }

  [[gnu::always_inline]] std::uint32_t ChildOf(std::uint32_t node, std::uint8_t code) const {
    return ChildIn<kCountInstruction>(t, more, words, node, code);
  }
  // A step without a branch on whether the child is there, which no processor can foresee.
  [[gnu::always_inline]] std::uint32_t ChildOrNone(std::uint32_t node, std::uint8_t code) const {
    if (code >= 64) return ChildOf(node, code);
    const std::uint64_t bits = t[node].child_bits;
    const auto rank = static_cast<std::uint32_t>(
        CountBits<kCountInstruction>(bits & ((std::uint64_t{1} << code) - 1)));
    const auto there = static_cast<std::uint32_t>((bits >> code) & 1);
    return (t[node].first_child + rank) & (0u - there);
  }

  // Failure links in number order: a node's parent and its parent's suffixes come first. The
  // root's children link to the root.
  [[gnu::always_inline]] void LinkSuffixes() {
    const std::uint32_t first_deep = 1 + trie.per_depth[1];
    for (std::uint32_t child = 1; child < first_deep; ++child) fail[child] = 0;
    for (std::uint32_t child = first_deep; child < count; ++child) {
      // The first two suffixes tried at once: most links are found there.
      const std::uint8_t code = codes[child];
      const std::uint32_t f1 = fail[fail[child]];  // the parent's link: the parent comes first
      const std::uint32_t f2 = fail[f1];
      const std::uint32_t s1 = ChildOrNone(f1, code);
      const std::uint32_t s2 = ChildOrNone(f2, code);
      // s1, or s2 where s1 is none and f1 not the root; as a mask, which the compiler keeps free
      // of branches.
      std::uint32_t suffix = s1 | (s2 & (0u - static_cast<std::uint32_t>((s1 == 0) & (f1 != 0))));
      if ((suffix == 0) & (f1 != 0) & (f2 != 0)) {
        for (std::uint32_t f = fail[f2];; f = fail[f]) {
          suffix = ChildOf(f, code);
          if (suffix != 0 || f == 0) break;
        }
      }
      fail[child] = suffix;
    }
  }

  // The strongest weights, depth by depth, as a node's suffix is shallower: first every node of a
  // depth takes its suffix's list, then the nodes with weights of their own make theirs from it.
  // Kept in the nodes' room, which the numbering was the last to need: one word a node, so that the
  // lists of the suffixes are looked up in a small array, and the nodes with weights, in number
  // order, so that the others cost no branch.
  [[gnu::always_inline]] void SumWeights() {
    static_assert(sizeof(BuildNode) >= 2 * sizeof(std::uint32_t));
    std::uint32_t* const summed = reinterpret_cast<std::uint32_t*>(trie.nodes.data);
    std::uint32_t* const weighted = summed + count;
    std::uint32_t weighted_count = 0;
    for (std::uint32_t j = 1; j < count; ++j) {
      weighted[weighted_count] = j;
      weighted_count += t[j].found != 0;
    }
    summed[0] = 0;  // an empty letter string has loose weights only, kept apart
    std::uint32_t found_end = 0;
    found[0] = FoundWeight{0, 0};  // read by a merge for an entry its suffix does not have
    // By distance from the last letter, 0..d; all zero between nodes.
    std::array<std::int32_t, kTexMaxLetters + 1> sums{};
    std::uint32_t next_weighted = 0;
    std::uint32_t depth_start = 1;
    for (std::size_t d_nodes = 1; d_nodes <= static_cast<std::size_t>(kTexMaxLetters); ++d_nodes) {
      const std::uint32_t depth_end = depth_start + trie.per_depth[d_nodes];
      for (std::uint32_t c = depth_start; c < depth_end; ++c) summed[c] = summed[fail[c]];
      depth_start = depth_end;
      for (; next_weighted < weighted_count && weighted[next_weighted] < depth_end;
           ++next_weighted) {
        const std::uint32_t child = weighted[next_weighted];
        // The weights lie in file order, the nodes in number order: those of a node a few ahead
        // are fetched while this one is merged.
        if (next_weighted + 8 < weighted_count)
          __builtin_prefetch(pw + t[weighted[next_weighted + 8]].found - 1);
        summed[child] = SumNode(child, summed[child], found_end, sums);
      }
    }
    for (std::uint32_t j = 1; j < count; ++j) t[j].found = summed[j];
  }

  // The summed list of a node with weights of its own, from its suffix's (inherited).
  [[gnu::always_inline]] std::uint32_t SumNode(const std::uint32_t child,
                                               const std::uint32_t inherited,
                                               std::uint32_t& found_end,
                                               std::array<std::int32_t, kTexMaxLetters + 1>& sums) {
    const int d = depth[child];
    const std::uint32_t own = t[child].found;
    // Most nodes with weights have one or two, both tight, and a suffix with a list of two
    // entries at most: these are merged without a branch, which way each test goes being
    // unpredictable.
    const PendingWeight& own_a = pw[own - 1];
    const std::uint32_t second = own_a.next;
    const std::uint32_t two = 0u - static_cast<std::uint32_t>(second != 0);  // as a mask
    // With one own weight, pw[0] is read in its place and its weight masked off below.
    const PendingWeight& own_b = pw[(second - 1) & two];
    const std::uint32_t listed = (inherited >> kWeightIndexBits) & 31u;
    // Bits, not booleans: the tests are all made, without a branch between them.
    const unsigned few =
        static_cast<unsigned>(own_a.Tight()) &
        (static_cast<unsigned>(second == 0) |
         (static_cast<unsigned>(own_b.Tight()) & static_cast<unsigned>(own_b.next == 0))) &
        static_cast<unsigned>(listed <= 2);
    if (few != 0) return MergeFew(d, own_a, own_b, two, inherited, found_end);
    return MergeMany(child, d, own, inherited, found_end, sums);
  }

  // Each own weight meets the entry of its distance, the stronger kept, or is kept as an entry of
  // its own; four entries are written and those that hold no weight are not kept. A list holds each
  // distance once at most, and the rating does not depend on its order.
  [[gnu::always_inline]] std::uint32_t MergeFew(const int d, const PendingWeight& own_a,
                                                const PendingWeight& own_b, const std::uint32_t two,
                                                const std::uint32_t inherited,
                                                std::uint32_t& found_end) {
    const std::uint32_t s_first = inherited & index_mask;
    const std::uint32_t listed = (inherited >> kWeightIndexBits) & 31u;
    const auto back_a = static_cast<std::uint32_t>(d - 1 - own_a.offset);
    const auto back_b = static_cast<std::uint32_t>(d - 1 - own_b.offset);
    auto add_a = static_cast<std::uint32_t>(static_cast<std::int32_t>(own_a.weight));
    auto add_b = static_cast<std::uint32_t>(static_cast<std::int32_t>(own_b.weight)) & two;
    const std::uint32_t same = 0u - static_cast<std::uint32_t>(back_a == back_b);
    auto stronger = [](std::uint32_t x, std::uint32_t y) {
      return static_cast<std::uint32_t>(
          TexStrongerWeight(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)));
    };
    add_a = stronger(add_a, add_b & same);
    add_b &= ~same;
    // The suffix's entries, or found[0] read and dropped where it has fewer; a dropped entry's
    // distance is one that no weight has (0 is the place after the last letter).
    const std::uint32_t has_0 = 0u - static_cast<std::uint32_t>(listed >= 1);
    const std::uint32_t has_1 = 0u - static_cast<std::uint32_t>(listed >= 2);
    const FoundWeight entry_0 = found[s_first & has_0];
    const FoundWeight entry_1 = found[(s_first + 1) & has_1];
    std::uint32_t weight_0 = static_cast<std::uint32_t>(entry_0.weight) & has_0;
    std::uint32_t weight_1 = static_cast<std::uint32_t>(entry_1.weight) & has_1;
    constexpr std::uint32_t kNoDistance = 0xFF;
    const std::uint32_t back_0 = (entry_0.back & has_0) | (kNoDistance & ~has_0);
    const std::uint32_t back_1 = (entry_1.back & has_1) | (kNoDistance & ~has_1);
    auto is = [](std::uint32_t x, std::uint32_t y) {
      return 0u - static_cast<std::uint32_t>(x == y);
    };
    weight_0 = stronger(stronger(weight_0, add_a & is(back_0, back_a)), add_b & is(back_0, back_b));
    weight_1 = stronger(stronger(weight_1, add_a & is(back_1, back_a)), add_b & is(back_1, back_b));
    add_a &= ~(is(back_0, back_a) | is(back_1, back_a));
    add_b &= ~(is(back_0, back_b) | is(back_1, back_b));
    const std::uint32_t start = found_end;
    auto keep = [&](std::uint32_t weight, std::uint32_t back) {
      found[found_end] =
          FoundWeight{static_cast<std::int32_t>(weight), static_cast<std::uint8_t>(back)};
      found_end += weight != 0;
    };
    keep(weight_0, back_0);
    keep(weight_1, back_1);
    keep(add_a, back_a);
    keep(add_b, back_b);
    return start | ((found_end - start) << kWeightIndexBits) | (inherited & kHasLoose);
  }

  // Otherwise the node's own weights meet its suffix's list by distance from the last
  // letter, 0..d, in a small array; those that ask the word for a class are kept as loose.
  [[gnu::always_inline]] std::uint32_t MergeMany(
      const std::uint32_t child, const int d, const std::uint32_t own,
      const std::uint32_t inherited, std::uint32_t& found_end,
      std::array<std::int32_t, kTexMaxLetters + 1>& sums) {
    std::uint32_t touched = 0;  // the distances summed into, a bit each
    const auto first_loose = static_cast<std::uint32_t>(table.loose_.size());
    std::uint32_t own_loose = 0;
    for (std::uint32_t k = own; k != 0; k = pw[k - 1].next) {
      const PendingWeight& w = pw[k - 1];
      if (!w.Tight()) {
        table.loose_.push_back(LooseWeight{w.offset, w.weight, w.class_before, w.class_after});
        ++own_loose;
        continue;
      }
      const int back = d - 1 - w.offset;
      sums[static_cast<std::size_t>(back)] =
          TexStrongerWeight(sums[static_cast<std::size_t>(back)], w.weight);
      touched |= 1u << back;
    }
    std::uint32_t loose_bit = inherited & kHasLoose;
    if (own_loose != 0) {  // in number order, as the rating looks them up
      loose_bit = kHasLoose;
      table.loose_refs_.push_back(LooseRef{child, first_loose, own_loose});
    }
    if (touched == 0) return (inherited & ~kHasLoose) | loose_bit;  // the suffix's list serves
    // One entry per distance at most, so the lists together hold no more entries than the file
    // has bytes; the distances summed into are written in order and only the nonzero kept.
    const std::uint32_t s_first = inherited & index_mask;
    const std::uint32_t s_end = s_first + ((inherited >> kWeightIndexBits) & 31u);
    for (std::uint32_t si = s_first; si < s_end; ++si) {
      sums[found[si].back] = TexStrongerWeight(sums[found[si].back], found[si].weight);
      touched |= 1u << found[si].back;
    }
    const std::uint32_t start = found_end;
    for (; touched != 0; touched &= touched - 1) {
      const int back = std::countr_zero(touched);
      const std::int32_t sum = sums[static_cast<std::size_t>(back)];
      sums[static_cast<std::size_t>(back)] = 0;  // left clear for the next node
      found[found_end] = FoundWeight{sum, static_cast<std::uint8_t>(back)};
      found_end += sum != 0;
    }
    return start | ((found_end - start) << kWeightIndexBits) | loose_bit;
  }

  // The table takes the arrays; a spill block a last load needed goes.
  [[gnu::always_inline]] void HandOver() {
    if (behind_build) table.spill_ = platform::LargePageBlock();
    table.node_count_ = count;
    table.trie_ = t;
    table.child_bits_ = more;
    table.fail_ = fail;
    table.depth_ = depth;
    table.found_ = found;
  }

  static constexpr std::uint32_t index_mask = (1u << kWeightIndexBits) - 1;
};

template <bool kCountInstruction>
[[gnu::always_inline]] inline void TexPatternTable::Place(BuildTrie& trie, Arena& arena) {
  // Breadth first, so that the children of a node are contiguous and sorted, the shallow nodes
  // that every word passes lie together, and each node's suffix, being shallower, has its weights
  // summed when the nodes are linked in number order.
  Placing<kCountInstruction> placing(*this, trie);
  placing.TakeCodes(arena);
  placing.TakeArrays(arena);
  placing.StartArrays();
  placing.Number();
  placing.StepsFromRoot();
  placing.LinkSuffixes();
  placing.SumWeights();
  placing.HandOver();
}

TAVREL_COUNT_INSTRUCTION void TexPatternTable::PlaceCounted(BuildTrie& trie, Arena& arena) {
  Place<true>(trie, arena);
}

void TexPatternTable::PlacePlain(BuildTrie& trie, Arena& arena) { Place<false>(trie, arena); }

}  // namespace tavrel
