// Finding the next of a few stop bytes in a long buffer. The walks over the whole joined
// source stop at a handful of byte values (line ends, toggle characters) and pass over all the
// others; sixteen or 32 bytes are passed over at a time where the processor allows it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace skeldon {

struct TStopBytes {
  std::array<bool, 256> IsStop{};
  // A coarse filter that may let other bytes through but never misses a stop byte: bit
  // (high nibble & 7) of LowNibbleBits[low nibble] is set for each stop byte, and
  // HighNibbleBits[h] holds bit (h & 7).
  std::array<std::uint8_t, 16> LowNibbleBits{};
  std::array<std::uint8_t, 16> HighNibbleBits{};
  // A set of one to four bytes (a line end and a mark, say) is compared exactly instead: its
  // members, the free places repeating the first; FewCount is 0 for other sets.
  std::array<std::uint8_t, 4> Few{};
  std::uint8_t FewCount = 0;
  // How many bytes the filter looks at in one step: the most this processor allows.
  enum class TStep : std::uint8_t { One, Sixteen, ThirtyTwo };
  TStep Step = TStep::One;
};

// The widest step this processor allows.
TStopBytes::TStep WidestStep();

// The set of the given bytes (in any order, repeats allowed).
TStopBytes MakeStopBytes(std::string_view bytes);

// The index of the first stop byte at or after `from`; text.size() when there is none.
std::size_t FindStopByte(const TStopBytes& stops, std::string_view text, std::size_t from);

// The index of the first stop byte or byte from 128 up at or after `from`; text.size() when
// there is none.
std::size_t FindStopOrHighByte(const TStopBytes& stops, std::string_view text, std::size_t from);

// The index of the first LF at or after `from` that does not follow a CR; text.size() when
// there is none.
std::size_t FindBareLineFeed(std::string_view text, std::size_t from,
                             TStopBytes::TStep step = WidestStep());

// Where a walk over whole lines of CR LF text has to look, at or after `from`: the first byte
// `stop` (0 to 255, -1 for none), the first LF that follows no CR and the first '.' that follows
// a CR or an LF (the byte before `from` counts as the one before it); text.size() when there is
// none. LineEnds is the number of CRs before that place.
struct TLineWalkStop {
  std::size_t At = 0;
  std::size_t LineEnds = 0;
};
TLineWalkStop FindLineWalkStop(std::string_view text, std::size_t from, int stop,
                               TStopBytes::TStep step = WidestStep());

// The index of the first byte at or after `from` (at most text.size()) that is no ASCII letter
// or digit; text.size() when there is none. Sixteen bytes at a time where the processor allows it:
// a word ends at a place no branch predicts, and this finds it without one.
inline std::size_t SkipAsciiLettersAndDigits(std::string_view text, std::size_t from) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
#ifdef __SSE2__
  // A byte is in [low, low + n) when, moved so that low lands on -128, it is less than -128 + n.
  const auto inRange = [](__m128i b, char low, char n) {
    const auto shift = static_cast<char>(static_cast<unsigned char>(0x80 - low));
    return _mm_cmplt_epi8(_mm_add_epi8(b, _mm_set1_epi8(shift)),
                          _mm_set1_epi8(static_cast<char>(-128 + n)));
  };
  for (; from + 16 <= size; from += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
    const __m128i digit = inRange(b, '0', 10);
    const __m128i letter = inRange(_mm_or_si128(b, _mm_set1_epi8(0x20)), 'a', 26);
    const unsigned other =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, letter))) ^ 0xFFFFu;
    if (other != 0) return from + static_cast<std::size_t>(__builtin_ctz(other));
  }
#endif
  const auto letterOrDigit = [](unsigned char c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  };
  while (from < size && letterOrDigit(bytes[from])) ++from;
  return from;
}

}  // namespace skeldon
