#include "formatter/hyphenation/tex_patterns.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formatter/hyphenation/tex_trie_steps.h"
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

}  // namespace

std::uint8_t TexPatternMap(std::uint8_t c) { return PatternForms()[c]; }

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
