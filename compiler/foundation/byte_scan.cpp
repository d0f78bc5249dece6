#include "compiler/foundation/byte_scan.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#ifndef __clang__
#include <sys/platform/x86.h>  // C that clang++ does not take (its _Bool)
#endif
#define SKELDON_NIBBLE_FILTER 1
#endif

namespace skeldon {

namespace {

std::size_t FindByLoop(const TStopBytes& stops, const unsigned char* text, std::size_t from,
                       std::size_t size) {
  while (from < size && !stops.IsStop[text[from]]) ++from;
  return from;
}

#ifdef SKELDON_NIBBLE_FILTER
constexpr std::size_t kNoStop = ~std::size_t{0};

// The first byte the filter let through (bit k: text[from + k]) that the exact table confirms,
// or, with `high`, that is from 128 up.
template <bool high = false>
inline std::size_t ConfirmCandidate(const TStopBytes& stops, const unsigned char* text,
                                    std::size_t from, unsigned candidates) {
  for (; candidates != 0; candidates &= candidates - 1) {
    const std::size_t at = from + static_cast<std::size_t>(__builtin_ctz(candidates));
    if ((high && text[at] >= 0x80) || stops.IsStop[text[at]]) return at;
  }
  return kNoStop;
}

// Both nibbles of each byte look up a bit set; a byte whose two sets meet may be a stop byte
// and is checked in the exact table.
[[gnu::target("ssse3")]] std::size_t FindByNibbles(const TStopBytes& stops,
                                                   const unsigned char* text, std::size_t from,
                                                   std::size_t size) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stops.LowNibbleBits.data()));
  const __m128i high =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(stops.HighNibbleBits.data()));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i zero = _mm_setzero_si128();
  for (; from + 16 <= size; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
    const __m128i lowBits = _mm_shuffle_epi8(low, _mm_and_si128(bytes, nibble));
    const __m128i highBits =
        _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble));
    const __m128i none = _mm_cmpeq_epi8(_mm_and_si128(lowBits, highBits), zero);
    const unsigned candidates = static_cast<unsigned>(_mm_movemask_epi8(none)) ^ 0xFFFFu;
    const std::size_t at = ConfirmCandidate(stops, text, from, candidates);
    if (at != kNoStop) return at;
  }
  return FindByLoop(stops, text, from, size);
}

// A set of a few bytes compared with each, 32 bytes at a time: no byte needs a second look.
[[gnu::target("avx2")]] std::size_t FindByWideEquals(const TStopBytes& stops,
                                                     const unsigned char* text, std::size_t from,
                                                     std::size_t size) {
  const auto* const few = reinterpret_cast<const char*>(stops.Few.data());
  const __m256i a = _mm256_set1_epi8(few[0]), b = _mm256_set1_epi8(few[1]);
  const __m256i c = _mm256_set1_epi8(few[2]), d = _mm256_set1_epi8(few[3]);
  for (; from + 32 <= size; from += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from));
    const __m256i equal =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, a), _mm256_cmpeq_epi8(bytes, b)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, c), _mm256_cmpeq_epi8(bytes, d)));
    const auto found = static_cast<unsigned>(_mm256_movemask_epi8(equal));
    if (found != 0) return from + static_cast<std::size_t>(__builtin_ctz(found));
  }
  return FindByNibbles(stops, text, from, size);
}

// The same filter on 32 bytes at a time, with `high` every byte from 128 up let through as
// well: the first place confirmed, or kNoStop with `from` moved to the last full block.
template <bool high>
[[gnu::target("avx2")]] std::size_t WideNibbleScan(const TStopBytes& stops,
                                                   const unsigned char* text, std::size_t& from,
                                                   std::size_t size) {
  const __m256i low = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(stops.LowNibbleBits.data())));
  const __m256i highNibble = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(stops.HighNibbleBits.data())));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  for (; from + 32 <= size; from += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from));
    const __m256i lowBits = _mm256_shuffle_epi8(low, _mm256_and_si256(bytes, nibble));
    const __m256i highBits =
        _mm256_shuffle_epi8(highNibble, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
    const __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(lowBits, highBits), zero);
    unsigned candidates = ~static_cast<unsigned>(_mm256_movemask_epi8(none));
    if (high) candidates |= static_cast<unsigned>(_mm256_movemask_epi8(bytes));
    const std::size_t at = ConfirmCandidate<high>(stops, text, from, candidates);
    if (at != kNoStop) return at;
  }
  return kNoStop;
}

// The rest of the text after the wide filter goes to the sixteen-byte one.
[[gnu::target("avx2")]] std::size_t FindByWideNibbles(const TStopBytes& stops,
                                                      const unsigned char* text, std::size_t from,
                                                      std::size_t size) {
  const std::size_t at = WideNibbleScan<false>(stops, text, from, size);
  return at != kNoStop ? at : FindByNibbles(stops, text, from, size);
}

// Stops before the last full block when it finds nothing.
[[gnu::target("avx2")]] std::size_t FindStopOrHighByWideNibbles(const TStopBytes& stops,
                                                                const unsigned char* text,
                                                                std::size_t from,
                                                                std::size_t size) {
  const std::size_t at = WideNibbleScan<true>(stops, text, from, size);
  return at != kNoStop ? at : from;
}

// An LF is compared with the byte before it loaded one place further back; the first byte of
// the text is taken on its own.
[[gnu::target("avx2")]] std::size_t FindBareByWideMask(const unsigned char* text, std::size_t from,
                                                       std::size_t size) {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
  for (; from + 32 <= size; from += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from - 1));
    const __m256i bare =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(bytes, lf));
    const auto found = static_cast<unsigned>(_mm256_movemask_epi8(bare));
    if (found != 0) return from + static_cast<std::size_t>(__builtin_ctz(found));
  }
  return from;
}

// The line walk's stops, 32 bytes at a time; each byte is compared with the one before it,
// loaded one place further back. Stops at the first block with a stop, or before the last
// full block, with the CRs passed added to `lineEnds`.
[[gnu::target("avx2,popcnt")]] std::size_t FindLineWalkByWideMask(const unsigned char* text,
                                                                  std::size_t from,
                                                                  std::size_t size, int stop,
                                                                  std::size_t& lineEnds) {
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  const __m256i dot = _mm256_set1_epi8('.');
  const __m256i mark = _mm256_set1_epi8(static_cast<char>(stop));
  const __m256i markOn = _mm256_set1_epi8(static_cast<char>(stop >= 0 ? -1 : 0));
  for (; from + 32 <= size; from += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from - 1));
    const __m256i crBefore = _mm256_cmpeq_epi8(before, cr);
    const __m256i lineStart = _mm256_or_si256(crBefore, _mm256_cmpeq_epi8(before, lf));
    const __m256i found = _mm256_or_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(bytes, mark), markOn),
        _mm256_or_si256(_mm256_andnot_si256(crBefore, _mm256_cmpeq_epi8(bytes, lf)),
                        _mm256_and_si256(_mm256_cmpeq_epi8(bytes, dot), lineStart)));
    const auto crs = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, cr)));
    const auto stops = static_cast<unsigned>(_mm256_movemask_epi8(found));
    if (stops != 0) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(stops));
      lineEnds += static_cast<std::size_t>(__builtin_popcount(crs & ((1u << k) - 1u)));
      return from + k;
    }
    lineEnds += static_cast<std::size_t>(__builtin_popcount(crs));
  }
  return from;
}
#endif

}  // namespace

TStopBytes::TStep WidestStep() {
#ifdef SKELDON_NIBBLE_FILTER
#ifdef __clang__
  const bool avx2 = __builtin_cpu_supports("avx2"), ssse3 = __builtin_cpu_supports("ssse3");
#else
  // The C library has asked the processor already; the compiler's own check would ask again
  // at every start, which a virtual machine makes dear.
  const bool avx2 = CPU_FEATURE_ACTIVE(AVX2), ssse3 = CPU_FEATURE_ACTIVE(SSSE3);
#endif
  if (avx2) return TStopBytes::TStep::ThirtyTwo;
  if (ssse3) return TStopBytes::TStep::Sixteen;
#endif
  return TStopBytes::TStep::One;
}

TStopBytes MakeStopBytes(std::string_view bytes) {
  TStopBytes stops;
  const auto bitOf = [](unsigned high) { return static_cast<std::uint8_t>(1u << (high & 7)); };
  for (unsigned h = 0; h < 16; ++h) stops.HighNibbleBits[h] = bitOf(h);
  int distinct = 0;
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (!stops.IsStop[byte]) {
      if (distinct < 4) stops.Few[distinct] = byte;
      ++distinct;
    }
    stops.IsStop[byte] = true;
    stops.LowNibbleBits[byte & 0x0F] |= bitOf(byte >> 4);
  }
  if (distinct > 0 && distinct <= 4) {
    stops.FewCount = static_cast<std::uint8_t>(distinct);
    // Comparing with a member twice finds nothing else.
    for (int k = distinct; k < 4; ++k) stops.Few[k] = stops.Few[0];
  }
  stops.Step = WidestStep();
  return stops;
}

std::size_t FindStopByte(const TStopBytes& stops, std::string_view text, std::size_t from) {
  if (from >= text.size()) return text.size();
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
#ifdef SKELDON_NIBBLE_FILTER
  if (stops.Step == TStopBytes::TStep::ThirtyTwo)
    return stops.FewCount > 0 ? FindByWideEquals(stops, bytes, from, text.size())
                              : FindByWideNibbles(stops, bytes, from, text.size());
  if (stops.Step == TStopBytes::TStep::Sixteen)
    return FindByNibbles(stops, bytes, from, text.size());
#endif
  return FindByLoop(stops, bytes, from, text.size());
}

std::size_t FindStopOrHighByte(const TStopBytes& stops, std::string_view text, std::size_t from) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
#ifdef SKELDON_NIBBLE_FILTER
  if (stops.Step == TStopBytes::TStep::ThirtyTwo)
    from = FindStopOrHighByWideNibbles(stops, bytes, from, size);
#endif
  while (from < size && bytes[from] < 0x80 && !stops.IsStop[bytes[from]]) ++from;
  return from < size ? from : size;
}

std::size_t FindBareLineFeed(std::string_view text, std::size_t from, TStopBytes::TStep step) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  const auto bare = [&](std::size_t i) {
    return bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
  };
  if (from == 0 && size > 0 && bare(0)) return 0;
  from = from == 0 ? 1 : from;
#ifdef SKELDON_NIBBLE_FILTER
  if (step == TStopBytes::TStep::ThirtyTwo) from = FindBareByWideMask(bytes, from, size);
#endif
  while (from < size && !bare(from)) ++from;
  return from < size ? from : size;
}

TLineWalkStop FindLineWalkStop(std::string_view text, std::size_t from, int stop,
                               TStopBytes::TStep step) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  TLineWalkStop walk;
  const auto stopsAt = [&](std::size_t i) {
    const unsigned char b = bytes[i], before = i > 0 ? bytes[i - 1] : 0;
    return static_cast<int>(b) == stop || (b == '\n' && before != '\r') ||
           (b == '.' && (before == '\r' || before == '\n'));
  };
  if (from >= size) {
    walk.At = size;
    return walk;
  }
  // The wide step loads the byte before each block.
  if (from == 0) {
    if (stopsAt(0)) return walk;
    walk.LineEnds = bytes[0] == '\r';
    from = 1;
  }
#ifdef SKELDON_NIBBLE_FILTER
  if (step == TStopBytes::TStep::ThirtyTwo)
    from = FindLineWalkByWideMask(bytes, from, size, stop, walk.LineEnds);
#endif
  for (; from < size && !stopsAt(from); ++from) walk.LineEnds += bytes[from] == '\r';
  walk.At = from;
  return walk;
}

}  // namespace skeldon
