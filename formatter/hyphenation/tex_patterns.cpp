#include "formatter/hyphenation/tex_patterns.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/text.h"

namespace tavrel {

namespace {

// Code-page 850 letters from 128 up (ü, é, â, ä, à, å, ç, ê, ë among them) stay letters, so
// that they meet the same letters in a converted pattern file. A capital is looked up as its
// small letter, as the files are written for: the "Z" of "Zeitstempel" must meet ".zeit".
std::uint8_t PatternForm(std::uint8_t c) {
  if ((c >= 32 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 127)) return ' ';
  return platform::to_lower(platform::CodePage::cp850, c);
}

const std::array<std::uint8_t, 256>& PatternForms() {
  static const std::array<std::uint8_t, 256> forms = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = PatternForm(static_cast<std::uint8_t>(c));
    return t;
  }();
  return forms;
}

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
bool HasCountInstruction() {
  static const bool has = __builtin_cpu_supports("popcnt");
  return has;
}
#else
#define TAVREL_COUNT_INSTRUCTION
bool HasCountInstruction() { return true; }  // elsewhere the compiler picks the best count
#endif

// A digit's weight: odd +d, even -d, looked up, as odd and even digits alternate unpredictably.
constexpr std::array<std::int8_t, 10> kDigitWeight = {0, 1, -2, 3, -4, 5, -6, 7, -8, 9};

// How many leading bytes two letter buffers share (up to kTexLetterBuffer), eight at a time:
// neighbouring lines part at an unpredictable place, and a byte loop guessed it wrong each line.
int SharedPrefix(const std::uint8_t* a, const std::uint8_t* b) {
  for (std::size_t k = 0; k < kTexLetterBuffer; k += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    if (x != y) {
      const std::uint64_t diff = x ^ y;
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                 : std::countl_zero(diff);
      return static_cast<int>(k) + bit / 8;
    }
  }
  return static_cast<int>(kTexLetterBuffer);
}

}  // namespace

std::uint8_t TexPatternMap(std::uint8_t c) { return PatternForms()[c]; }

// ---------------------------------------------------------------- reference bucket table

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

// ---------------------------------------------------------------- trie table

TexPatternTable::TexPatternTable() { Free(); }

void TexPatternTable::Free() {
  // The empty table's arrays: a root with no children. memory_ stays for the next load.
  static constexpr TrieNode kRoot{};
  static constexpr std::uint32_t kRootFail = 0;
  static constexpr std::uint8_t kRootDepth = 0;
  loaded_name_.clear();
  node_count_ = 1;
  trie_ = &kRoot;
  code_.fill(0);
  word_code_.fill(0);
  code_words_ = 1;
  child_bits_ = nullptr;
  fail_ = &kRootFail;
  found_ = nullptr;
  loose_.clear();
  loose_refs_.clear();
  root_loose_.clear();
  depth_ = &kRootDepth;
  root_next_.fill(0);
  max_lead_blanks_ = 0;
  max_trail_blanks_ = 0;
  max_all_blanks_ = 0;
  ++generation_;
}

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

namespace {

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
std::size_t TexNodeRoom(std::size_t bytes) { return bytes / 2 + kTexMaxLetters + 1; }
std::size_t TexWeightRoom(std::size_t bytes) { return bytes / 4 + 1; }

}  // namespace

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

TexPatternTable::Arena TexPatternTable::MakeRoom(std::size_t size) {
  if (memory_.size() < size) {
    memory_ = platform::LargePageBlock();  // the old block goes before the new one is mapped
    memory_ = platform::LargePageBlock(size);
  }
  return Arena{memory_.data(), memory_.size()};
}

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

TexLoadReport TexPatternTable::LoadFile(const std::string& resolved_name) {
  TexLoadReport report;
  if (!loaded_name_.empty() && resolved_name == loaded_name_) {
    report.Outcome = TexLoadReport::Status::kUnchanged;
    return report;
  }
  Free();
  loaded_name_ = resolved_name;
  // Read straight into the table's memory, with room for the build behind the bytes. A huge
  // file is refused before it is read.
  Arena arena;
  const platform::ReadIntoResult file =
      platform::read_file_into(resolved_name, [&](std::size_t room) -> std::uint8_t* {
        if (room - 1 > kTexMaxFileBytes) return nullptr;
        arena = MakeRoom(Arena::For(room, room));
        return arena.Take<std::uint8_t>(room);
      });
  if (file.refused) {
    report.Outcome = TexLoadReport::Status::kTooLarge;
    return report;
  }
  if (file.error == platform::FileError::missing ||
      file.error == platform::FileError::is_directory ||
      file.error == platform::FileError::not_a_file ||
      file.error == platform::FileError::unreadable) {
    report.Outcome = TexLoadReport::Status::kOpenFailed;
    return report;
  }
  if (file.size > kTexMaxFileBytes) {  // grew while it was read
    report.Outcome = TexLoadReport::Status::kTooLarge;
    return report;
  }
  // A read error part-way leaves the table empty: nothing half-read is rated.
  const std::size_t size = file.ok() ? file.size : 0;
  Build(std::string_view(reinterpret_cast<const char*>(arena.data), size), report, arena);
  return report;
}

TexLoadReport TexPatternTable::LoadBytes(const std::string& name, std::string_view bytes) {
  Free();
  loaded_name_ = name;
  TexLoadReport report;
  if (bytes.size() > kTexMaxFileBytes) {
    report.Outcome = TexLoadReport::Status::kTooLarge;
    return report;
  }
  Arena arena = MakeRoom(Arena::For(0, bytes.size()));
  Build(bytes, report, arena);
  return report;
}

void TexPatternTable::Build(std::string_view bytes, TexLoadReport& report, Arena& arena) {
  // Pattern files are sorted, though not always in byte order (code-page letters stand between
  // the plain ones). Letter codes in the file's own order, read from how neighbouring lines
  // differ, let the trie be built by appending; a file in no consistent order is read again
  // with codes in byte order.
  const TexLoadReport start = report;
  const std::size_t mark = arena.used;
  if (BuildIn(bytes, report, true, arena)) return;
  report = start;
  arena.used = mark;
  BuildIn(bytes, report, false, arena);
}

// In file order: which letters must come before which, and after, a bit each, closed over the
// order's chains so that a cycle shows at the line that makes it (the file is then read again at
// once) rather than when codes are given at the end.
struct TexPatternTable::LetterOrder {
  using LetterSet = std::array<std::uint64_t, 4>;
  std::array<LetterSet, 256> before{};
  std::array<LetterSet, 256> after{};

  static bool Has(const LetterSet& set, std::uint8_t b) {
    return ((set[b >> 6] >> (b & 63)) & 1) != 0;
  }
  // Takes prior < letter; false when the order already says otherwise.
  bool Take(std::uint8_t prior, std::uint8_t letter) {
    if (Has(before[letter], prior)) return true;  // known: most lines of a sorted file
    if (prior == letter || Has(before[prior], letter)) return false;
    LetterSet earlier = before[prior];
    earlier[prior >> 6] |= std::uint64_t{1} << (prior & 63);
    LetterSet later = after[letter];
    later[letter >> 6] |= std::uint64_t{1} << (letter & 63);
    for (std::size_t w = 0; w < 4; ++w) {
      for (std::uint64_t bits = later[w]; bits != 0; bits &= bits - 1) {
        LetterSet& set = before[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))];
        for (std::size_t k = 0; k < 4; ++k) set[k] |= earlier[k];
      }
      for (std::uint64_t bits = earlier[w]; bits != 0; bits &= bits - 1) {
        LetterSet& set = after[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))];
        for (std::size_t k = 0; k < 4; ++k) set[k] |= later[k];
      }
    }
    return true;
  }
};

// One reading of a file into the trie as read, a line at a time.
struct TexPatternTable::TrieReading {
  TrieReading(TexPatternTable& into, BuildTrie& as_read, bool in_file_order)
      : table(into), trie(as_read), file_order(in_file_order) {}

  TexPatternTable& table;
  BuildTrie& trie;
  // In file order until the file shows that its letters have none of their own.
  bool file_order;
  LetterOrder order;
  // Per depth, the parent of the node made last there.
  std::array<std::uint32_t, kTexMaxLetters + 1> last_parent{};
  std::uint32_t node_count = 1;
  std::uint32_t pending_count = 0;
  std::array<bool, 256> in_letters{};
  // Neighbouring lines mostly share a prefix: the path of the last inserted line is reused up to
  // where the letters part, so only the rest is looked up.
  std::array<std::uint8_t, kTexLetterBuffer> last_letters{};
  std::array<std::uint32_t, kTexMaxLetters + 1> last_path{};
  int last_count = 0;
  // In file order: two letters seen each before the other. A file sorted in byte order up to
  // there (pattern files often end in a few unsorted lines) goes on in byte order instead.
  bool no_order = false;
  bool byte_sorted = true;

  // Returns false, ending the reading, once the file shows it has no order of its own: it is
  // read again in byte order, and reading on would only cost.
  [[gnu::always_inline]] bool AddLine(const TexPatternLine& line) {
    MakeRoomFor(line);
    BuildNode* const n = trie.nodes.data;  // in locals: byte stores may alias anything
    PendingWeight* const added = trie.pending.data;
    const std::uint32_t kept = KeepWeights(line, added);
    if (kept == 0) return true;
    const std::uint8_t* const letters = line.Letters;
    const int count = line.Count;
    const std::uint32_t node = InsertLetters(n, letters, count);
    if (no_order) return false;
    std::memcpy(last_letters.data(), letters, kTexLetterBuffer);
    last_count = count;
    table.NoteBlanks(letters, count);
    LinkWeights(n, added, node, kept);
    return true;
  }

  // Grown ahead of need a line at a time, so that adding a node or a weight is a plain store.
  [[gnu::always_inline]] void MakeRoomFor(const TexPatternLine& line) {
    TexRawBuffer<BuildNode>& nodes = trie.nodes;
    TexRawBuffer<PendingWeight>& pending = trie.pending;
    if (node_count + kTexMaxLetters > nodes.capacity ||
        pending_count + line.Digits > pending.capacity) {  // seldom: room for half the file's bytes
      nodes.size = node_count;
      nodes.Reserve(node_count + kTexMaxLetters);
      pending.size = pending_count;
      pending.Reserve(pending_count + line.Digits);
    }
  }

  // Only weights that a lookup can reach: one whose bucket class on a side falls on a letter of
  // its string is decided here, kept when the letter is of that class and asking nothing more
  // of the word. The line edge asks nothing, and a letter beside the digit is the letter there,
  // so only a digit beside another digit is ever dropped or keeps a class for the rating to test.
  // Each is written at added[pending_count + kept] and kept by counting it: whether it is taken
  // is not predictable, and a branch on it costs more than the write. Returns how many are kept.
  [[gnu::always_inline]] std::uint32_t KeepWeights(const TexPatternLine& line,
                                                   PendingWeight* const added) const {
    const std::uint8_t* const letters = line.Letters;
    const int count = line.Count;
    const std::uint32_t* const digit_at = line.DigitAt;
    const std::size_t digits = line.Digits;
    std::uint32_t kept = 0;
    for (std::size_t j = 0; j < digits; ++j) {
      const std::size_t at = digit_at[j];
      const std::size_t before = j != 0 ? digit_at[j - 1] : ~std::size_t{0} - 1;
      const std::size_t after = digit_at[j + 1];  // past the last digit: any value, not used
      const int q = static_cast<int>(at - j) + 1;
      std::uint32_t taken = 1;
      PendingWeight weight{0, static_cast<std::int8_t>(q - 2),
                           kDigitWeight[static_cast<std::uint8_t>(line.Text[at] - '0')], 0, 0};
      if ((before + 1 == at) | ((j + 1 < digits) & (after == at + 1))) {  // rare
        const TexPatternWeight w = line.Weight(j);
        std::uint8_t class_before = w.ClassBefore;
        std::uint8_t class_after = w.ClassAfter;
        if (q >= 2) {  // letter q - 1 stands before the weight
          taken &= class_before == kTexEdgeClass || TexCharClass(letters[q - 2]) == class_before;
          class_before = kTexEdgeClass;
        }
        if (q <= count) {  // letter q stands after it
          taken &= class_after == kTexEdgeClass || TexCharClass(letters[q - 1]) == class_after;
          class_after = kTexEdgeClass;
        }
        weight.class_before = class_before;
        weight.class_after = class_after;
      }
      added[pending_count + kept] = weight;
      kept += taken;
    }
    return kept;
  }

  // The node of the line's letters, made where missing; with no_order set, the reading ends.
  [[gnu::always_inline]] std::uint32_t InsertLetters(BuildNode* const n,
                                                     const std::uint8_t* const letters,
                                                     const int count) {
    const int shared = std::min({SharedPrefix(last_letters.data(), letters), count, last_count});
    std::uint32_t node = last_path[static_cast<std::size_t>(shared)];
    for (int i = shared; i < count; ++i) {
      const std::uint8_t letter = letters[i];
      const std::uint32_t last = n[node].last_child;
      if (last != 0 && n[last].byte == letter) {
        node = last;
        last_path[static_cast<std::size_t>(i) + 1] = node;
        continue;
      }
      in_letters[letter] = true;
      if (last != 0 && file_order && !TakeOrder(n[last].byte, letter)) return node;
      if (last == 0 || file_order || n[last].byte < letter)
        return AppendLetters(n, node, last, letters, i, count);
      node = InsertSorted(n, node, letter, i);
      last_path[static_cast<std::size_t>(i) + 1] = node;
    }
    return node;
  }

  // In file order, a letter appended after its sibling `prior` comes after it; false, with
  // no_order set, when the file has said otherwise before.
  [[gnu::always_inline]] bool TakeOrder(std::uint8_t prior, std::uint8_t letter) {
    if (order.Take(prior, letter)) {
      byte_sorted &= prior < letter;
    } else if (byte_sorted) {
      file_order = false;  // every sibling so far lies in byte order: go on in it
    } else {
      no_order = true;
      return false;
    }
    return true;
  }

  // Makes letters[i] the last child of `node` (after `last`, 0: none) and the rest of the line
  // the nodes below it; the node of the last letter.
  [[gnu::always_inline]] std::uint32_t AppendLetters(BuildNode* const n, std::uint32_t node,
                                                     const std::uint32_t last,
                                                     const std::uint8_t* const letters, int i,
                                                     const int count) {
    const std::uint32_t fresh = node_count++;
    n[fresh] = BuildNode{0, 0, 0, 0, node, letters[i], static_cast<std::uint8_t>(i + 1)};
    ++trie.per_depth[static_cast<std::size_t>(i) + 1];
    // Parents made in order make their children in order if each comes after the last.
    trie.made_in_order &= node >= last_parent[static_cast<std::size_t>(i) + 1];
    last_parent[static_cast<std::size_t>(i) + 1] = node;
    if (last == 0) {
      n[node].first_child = fresh;
    } else {
      n[last].next_sibling = fresh;
    }
    n[node].last_child = fresh;
    node = fresh;
    last_path[static_cast<std::size_t>(i) + 1] = node;
    // The letters after a new node make new nodes, each the only child of the one before and
    // made after every other: in order, with nothing to look up.
    for (++i; i < count; ++i) {
      const std::uint8_t next = letters[i];
      const std::uint32_t chained = node_count++;
      n[chained] = BuildNode{0, 0, 0, 0, node, next, static_cast<std::uint8_t>(i + 1)};
      n[node].first_child = chained;
      n[node].last_child = chained;
      in_letters[next] = true;
      ++trie.per_depth[static_cast<std::size_t>(i) + 1];
      last_parent[static_cast<std::size_t>(i) + 1] = node;
      node = chained;
      last_path[static_cast<std::size_t>(i) + 1] = node;
    }
    return node;
  }

  // In byte order, a letter before the last child's: found or made in the sorted sibling list.
  [[gnu::always_inline]] std::uint32_t InsertSorted(BuildNode* const n, const std::uint32_t node,
                                                    const std::uint8_t letter, const int i) {
    std::uint32_t child = n[node].first_child;
    std::uint32_t prev = 0;
    while (child != 0 && n[child].byte < letter) {
      prev = child;
      child = n[child].next_sibling;
    }
    if (child == 0 || n[child].byte != letter) {
      const std::uint32_t fresh = node_count++;
      n[fresh] = BuildNode{0, child, 0, 0, node, letter, static_cast<std::uint8_t>(i + 1)};
      ++trie.per_depth[static_cast<std::size_t>(i) + 1];
      trie.made_in_order = false;
      if (prev == 0)
        n[node].first_child = fresh;
      else
        n[prev].next_sibling = fresh;
      child = fresh;
    }
    return child;
  }

  // The weights kept join the node's list, newest first.
  [[gnu::always_inline]] void LinkWeights(BuildNode* const n, PendingWeight* const added,
                                          const std::uint32_t node, const std::uint32_t kept) {
    trie.found_bound += n[node].weights == 0 && node != 0 ? n[node].depth + 1u : 0u;
    added[pending_count].next = n[node].weights;
    for (std::uint32_t k = 1; k < kept; ++k) added[pending_count + k].next = pending_count + k;
    pending_count += kept;
    n[node].weights = pending_count;
  }
};

void TexPatternTable::NoteBlanks(const std::uint8_t* letters, int count) {
  if (count == 0 || letters[0] == ' ' || letters[count - 1] == ' ') {  // rare
    int lead = 0;
    while (lead < count && letters[lead] == ' ') ++lead;
    int trail = 0;
    while (trail < count && letters[count - 1 - trail] == ' ') ++trail;
    max_lead_blanks_ = std::max(max_lead_blanks_, lead);
    max_trail_blanks_ = std::max(max_trail_blanks_, trail);
    if (lead == count) max_all_blanks_ = std::max(max_all_blanks_, count);
  }
}

bool TexPatternTable::BuildIn(std::string_view bytes, TexLoadReport& report, bool file_order,
                              Arena& arena) {
  BuildTrie trie;
  TexRawBuffer<BuildNode>& nodes = trie.nodes;
  TexRawBuffer<PendingWeight>& pending = trie.pending;
  // Grown ahead of need a line at a time, so that adding a node or a weight is a plain store.
  // The nodes' room is taken last, so that the numbering can use what they leave.
  pending.Start(arena.Take<PendingWeight>(TexWeightRoom(bytes.size())),
                TexWeightRoom(bytes.size()));
  pending.Reserve(TexWeightRoom(bytes.size()));
  nodes.Start(arena.Take<BuildNode>(TexNodeRoom(bytes.size())), TexNodeRoom(bytes.size()));
  nodes.Reserve(TexNodeRoom(bytes.size()));
  nodes.data[0] = BuildNode{0, 0, 0, 0, 0, 0, 0};
  TrieReading reading(*this, trie, file_order);
  ParseTexPatternLines(bytes, report,
                       [&](const TexPatternLine& line) { return reading.AddLine(line); });
  if (reading.no_order) return false;
  report.Weights += reading.pending_count;  // each weight taken is one pending
  nodes.size = reading.node_count;
  pending.size = reading.pending_count;

  const int codes = reading.file_order ? CodesInFileOrder(reading.in_letters, reading.order)
                                       : CodesInByteOrder(reading.in_letters);
  if (codes < 0) return false;
  code_words_ = codes / 64 + 1;
  for (int b = 0; b < 256; ++b) word_code_[b] = code_[TexPatternMap(static_cast<std::uint8_t>(b))];

  if (HasCountInstruction())
    PlaceCounted(trie, arena);
  else
    Place<false>(trie, arena);
  ++generation_;
  return true;
}

// Letter codes in sibling order, so that the rank of a code among a node's child bits is the
// child's place among its siblings: byte order, or the file's order, the lowest byte first among
// letters that nothing orders. Each returns the number of codes given.
int TexPatternTable::CodesInByteOrder(const std::array<bool, 256>& in_letters) {
  int codes = 0;
  for (int b = 0; b < 256; ++b)
    code_[static_cast<std::size_t>(b)] =
        in_letters[static_cast<std::size_t>(b)] ? static_cast<std::uint8_t>(++codes) : 0;
  return codes;
}

// -1 when the order has a cycle: a letter seen both before and after another (a letter appended
// twice to one node among them) leaves no order.
int TexPatternTable::CodesInFileOrder(const std::array<bool, 256>& in_letters,
                                      const LetterOrder& order) {
  int codes = 0;
  code_.fill(0);
  std::array<std::uint64_t, 4> placed{};
  std::array<std::uint8_t, 256> used;  // the letters, in byte order
  int letters = 0;
  for (int b = 0; b < 256; ++b)
    if (in_letters[static_cast<std::size_t>(b)])
      used[static_cast<std::size_t>(letters++)] = static_cast<std::uint8_t>(b);
  while (codes < letters) {
    int next = -1;
    for (int k = 0; k < letters && next < 0; ++k) {
      const std::uint8_t b = used[static_cast<std::size_t>(k)];
      if (code_[b] != 0) continue;
      bool free = true;
      for (std::size_t w = 0; w < 4; ++w) free = free && (order.before[b][w] & ~placed[w]) == 0;
      if (free) next = b;
    }
    if (next < 0) return -1;
    code_[static_cast<std::size_t>(next)] = static_cast<std::uint8_t>(++codes);
    placed[static_cast<std::size_t>(next) >> 6] |= std::uint64_t{1} << (next & 63);
  }
  return codes;
}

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

template <bool kCountInstruction>
[[gnu::always_inline]] inline void TexPatternTable::RateWith(const std::uint8_t* held, int len,
                                                             int first_p, int last_p,
                                                             std::int32_t* out) const {
  // A match that starts at s rates p = s + offset, offset -1..kTexMaxLetters - 1; a start before
  // the word needs that many leading blanks in its letters; an end after it as many trailing,
  // unless the letters are all blanks, which match anywhere past the word.
  const int s_lo = first_p >= 0 ? std::max(first_p - (kTexMaxLetters - 1), 1 - max_lead_blanks_)
                                : first_p - (kTexMaxLetters - 1);
  const int e_hi = std::min(last_p + kTexMaxLetters, std::max(std::max(len, 0) + max_trail_blanks_,
                                                              last_p + max_all_blanks_));
  // Sums go to acc by text index: every p a tight weight of a match within s_lo..e_hi can name,
  // the place before its first letter included.
  const int t_lo = std::min(s_lo - 1, first_p);
  const int t_hi = std::max(e_hi, last_p);
  const int t_size = t_hi - t_lo + 1;
  std::int32_t acc_buf[320];
  std::vector<std::int32_t> big_acc;
  std::int32_t* acc = acc_buf;
  if (t_size > 320) {
    big_acc.resize(static_cast<std::size_t>(t_size));
    acc = big_acc.data();
  }
  std::fill(acc, acc + t_size, 0);
  const std::uint8_t blank = code_[' '];
  auto cls = [&](int i) { return TexCharClass(TexPatternMap(HeldChar(held, len, i))); };
  auto fits = [&](const LooseWeight& w, int p) {
    return (w.class_before == kTexEdgeClass || cls(p) == w.class_before) &&
           (w.class_after == kTexEdgeClass || cls(p + 1) == w.class_after);
  };

  std::uint32_t node = 0;
  for (int e = s_lo; e <= e_hi; ++e) {
    const std::uint8_t code = (e >= 1 && e <= len) ? word_code_[held[e]] : blank;
    for (;;) {
      if (node == 0) {
        node = root_next_[code];
        break;
      }
      const std::uint32_t next = Child<kCountInstruction>(node, code);
      if (next != 0) {
        node = next;
        break;
      }
      node = fail_[node];
    }
    const std::uint32_t found = trie_[node].found;
    const std::uint32_t first = found & ((1u << kWeightIndexBits) - 1);
    const std::uint32_t count = (found >> kWeightIndexBits) & 31u;
    std::int32_t* at_end = acc + (e - t_lo);
    for (std::uint32_t k = first; k < first + count; ++k) {
      std::int32_t& at = at_end[-static_cast<int>(found_[k].back)];
      at = TexStrongerWeight(at, found_[k].weight);
    }
    if (found & kHasLoose) {
      // Rare: walk the suffixes for the ones with loose weights of their own.
      for (std::uint32_t n = node; n != 0; n = fail_[n]) {
        const auto ref =
            std::lower_bound(loose_refs_.begin(), loose_refs_.end(), n,
                             [](const LooseRef& r, std::uint32_t x) { return r.node < x; });
        if (ref == loose_refs_.end() || ref->node != n) continue;
        const int s = e + 1 - depth_[n];
        for (std::uint32_t k = ref->first; k < ref->first + ref->count; ++k) {
          const LooseWeight& w = loose_[k];
          const int p = s + w.offset;
          if (p < first_p || p > last_p) continue;
          if (fits(w, p)) acc[p - t_lo] = TexStrongerWeight(acc[p - t_lo], w.weight);
        }
      }
    }
  }
  for (int p = first_p; p <= last_p; ++p) out[p - first_p] = acc[p - t_lo];
  for (const LooseWeight& w : root_loose_) {
    for (int p = first_p; p <= last_p; ++p)
      if (fits(w, p)) out[p - first_p] = TexStrongerWeight(out[p - first_p], w.weight);
  }
}

void TexPatternTable::RatePlain(const std::uint8_t* held, int len, int first_p, int last_p,
                                std::int32_t* out) const {
  RateWith<false>(held, len, first_p, last_p, out);
}

TAVREL_COUNT_INSTRUCTION void TexPatternTable::RateCounted(const std::uint8_t* held, int len,
                                                           int first_p, int last_p,
                                                           std::int32_t* out) const {
  RateWith<true>(held, len, first_p, last_p, out);
}

void TexPatternTable::RateRange(const std::uint8_t* held, int len, int first_p, int last_p,
                                std::int32_t* out) const {
  if (HasCountInstruction())
    RateCounted(held, len, first_p, last_p, out);
  else
    RatePlain(held, len, first_p, last_p, out);
}

void TexPatternTable::RateAll(const std::uint8_t* held, int len, std::int32_t* out) const {
  RateRange(held, len, 0, std::max(len, 0), out);
}

std::int32_t TexPatternTable::Rating(const std::uint8_t* held, int len, int p) const {
  std::int32_t r = 0;
  RateRange(held, len, p, p, &r);
  return r;
}

// ---------------------------------------------------------------- cache

void TexRatingCache::Refill(const TexPatternTable& table, const std::uint8_t* held, int len) {
  table.RateAll(held, len, ratings_.data());
  valid_ = true;
  table_ = &table;
  generation_ = table.Generation();
  len_ = len;
  std::memcpy(word_.data() + 1, held + 1, static_cast<std::size_t>(len));
}

}  // namespace tavrel
