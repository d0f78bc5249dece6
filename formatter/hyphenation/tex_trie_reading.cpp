#include "formatter/hyphenation/tex_trie_reading.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "formatter/hyphenation/tex_trie_steps.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace tavrel {

namespace {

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

TexPatternTable::Arena TexPatternTable::MakeRoom(std::size_t size) {
  if (memory_.size() < size) {
    memory_ = platform::LargePageBlock();  // the old block goes before the new one is mapped
    memory_ = platform::LargePageBlock(size);
  }
  return Arena{memory_.data(), memory_.size()};
}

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
    PlacePlain(trie, arena);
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

}  // namespace tavrel
