/*
 * Finds a search text in file bytes with ASCII letters matched in either case, and hands on the
 * lines that hold it. CaseBlindFinder upper-cases its text once and picks the two offsets whose
 * bytes kCommonness ranks rarest. Find sends each search to a 32-, 16- or one-byte scan, and each
 * wide scan passes its tail to the next narrower one. ForEachHitLine lets a finder jump to
 * candidate places, then tests the whole line around each place against the LineSearch.
 * ForEachHitLineOfFile feeds it windows of whole lines read from a file, carrying the unfinished
 * line and the line number from one window to the next.
 */
#include "tools/do/text_search.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#ifdef __x86_64__
#include <immintrin.h>
#define DO_TOOL_X86 1
#endif

namespace do_tool {

namespace {

// Only ASCII letters change; every other byte, UTF-8 bytes included, passes through as it is.
unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The bytes of text files from the most frequent down (a letter counts in both its cases):
// the blank, English letters by their frequency, line ends, punctuation and digits, the first
// bytes of the commonest UTF-8 characters beyond ASCII, the rare letters. Bytes not named are
// rarer still.
constexpr std::string_view kFrequentBytes =
    " ETAOINSHRDLCUMWFGYPBVK\n\r.,\t-\"'0123456789()/:=;_<>\xC3\xC2\xE2*#JXQZ[]{}!?&%+@\\|$`~^";

// Each listed byte gets 255 minus its position, so the blank ranks 255 and 'E' 254. Unlisted bytes
// stay 0, the rarest. Capitals alone are listed because only the upper-cased text is ranked.
constexpr std::array<std::uint8_t, 256> MakeCommonness() {
  std::array<std::uint8_t, 256> commonness{};
  for (std::size_t i = 0; i < kFrequentBytes.size(); ++i)
    commonness[static_cast<unsigned char>(kFrequentBytes[i])] = static_cast<std::uint8_t>(255 - i);
  return commonness;
}
constexpr std::array<std::uint8_t, 256> kCommonness = MakeCommonness();

// The widest step the processor reports is chosen once, when a finder is built; builds not for
// x86-64 always get kOne.
CaseBlindFinder::Step WidestStep() {
#ifdef DO_TOOL_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return CaseBlindFinder::Step::kThirtyTwo;
  if (__builtin_cpu_supports("sse2")) return CaseBlindFinder::Step::kSixteen;
#endif
  return CaseBlindFinder::Step::kOne;
}

bool IsLineEnd(unsigned char c) { return c == '\n' || c == '\r'; }

}  // namespace

CaseBlindFinder::CaseBlindFinder(std::string text) : text_(std::move(text)), step_(WidestStep()) {
  for (char& c : text_) c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
  // A text holding CR or LF can never lie inside one line, so the line search will not use it to
  // find places.
  spansLines_ = text_.find_first_of("\r\n") != std::string::npos;
  const auto rank = [&](std::size_t i) {
    return kCommonness[static_cast<unsigned char>(text_[i])];
  };
  // rare1_ starts at 0, so the scan begins at 1, and the strict < keeps the earlier offset on
  // ties. For "HELLO" the ranks are H 247, E 254, L 244, L 244, O 251, so rare1_ is 2.
  for (std::size_t i = 1; i < text_.size(); ++i)
    if (rank(i) < rank(rare1_)) rare1_ = i;
  // Starting rare2_ equal to rare1_ makes the first other offset its seed. For "HELLO" that is 0
  // (H 247), then 3 (L 244) beats it, so rare2_ is 3. In a one-byte text both stay 0, and the wide
  // scans test the same byte twice.
  rare2_ = rare1_;
  for (std::size_t i = 0; i < text_.size(); ++i)
    if (i != rare1_ && (rare2_ == rare1_ || rank(i) < rank(rare2_))) rare2_ = i;
  // An empty text leaves all four bytes at 0; Find returns npos before it reads them.
  if (!text_.empty()) {
    upper1_ = static_cast<unsigned char>(text_[rare1_]);
    lower1_ = Lower(upper1_);
    upper2_ = static_cast<unsigned char>(text_[rare2_]);
    lower2_ = Lower(upper2_);
  }
}

// The enum runs kOne < kSixteen < kThirtyTwo, so asking for a wider step than the processor allows
// keeps the present one.
CaseBlindFinder CaseBlindFinder::WithStep(Step step) const {
  CaseBlindFinder narrower = *this;
  if (step < step_) narrower.step_ = step;
  return narrower;
}

// The caller must make sure that text_.size() bytes from at are readable.
bool CaseBlindFinder::MatchesAt(const unsigned char* at) const {
  const auto* text = reinterpret_cast<const unsigned char*>(text_.data());
  for (std::size_t k = 0; k < text_.size(); ++k)
    if (Upper(at[k]) != text[k]) return false;
  return true;
}

std::size_t CaseBlindFinder::Find(std::string_view data, std::size_t from) const {
  const std::size_t m = text_.size();
  // This guard lets every scan assume that from + m <= size, so at least one place exists.
  if (m == 0 || from > data.size() || data.size() - from < m) return std::string_view::npos;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  switch (step_) {
#ifdef DO_TOOL_X86
    case Step::kThirtyTwo:
      return FindByThirtyTwo(bytes, data.size(), from);
    case Step::kSixteen:
      return FindBySixteen(bytes, data.size(), from);
#endif
    default:
      return FindByOne(bytes, data.size(), from);
  }
}

std::size_t CaseBlindFinder::FindByOne(const unsigned char* data, std::size_t size,
                                       std::size_t from) const {
  const std::size_t m = text_.size();
  // p + m <= size keeps each whole-text comparison inside data.
  for (std::size_t p = from; p + m <= size; ++p) {
    const unsigned char c = data[p + rare1_];
    // Both cases of the rarest byte are tested first, so most places are rejected without calling
    // MatchesAt.
    if ((c == upper1_ || c == lower1_) && MatchesAt(data + p)) return p;
  }
  return std::string_view::npos;
}

#ifdef DO_TOOL_X86

std::size_t CaseBlindFinder::FindBySixteen(const unsigned char* data, std::size_t size,
                                           std::size_t from) const {
  // The loop runs only while both 16-byte loads, at p + rare1_ and p + rare2_, end inside size.
  // For a 5-byte text with rare offsets 2 and 3, reach is 19.
  const std::size_t reach = std::max(rare1_, rare2_) + 16;  // bytes a step loads past its place
  const __m128i upper1 = _mm_set1_epi8(static_cast<char>(upper1_));
  const __m128i lower1 = _mm_set1_epi8(static_cast<char>(lower1_));
  const __m128i upper2 = _mm_set1_epi8(static_cast<char>(upper2_));
  const __m128i lower2 = _mm_set1_epi8(static_cast<char>(lower2_));
  std::size_t p = from;
  for (; size - p >= reach; p += 16) {
    const __m128i at1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + rare1_));
    const __m128i at2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + rare2_));
    const __m128i both =
        _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(at1, upper1), _mm_cmpeq_epi8(at1, lower1)),
                      _mm_or_si128(_mm_cmpeq_epi8(at2, upper2), _mm_cmpeq_epi8(at2, lower2)));
    // Bits are taken lowest first, so the earliest candidate in the block is tried first; bits &=
    // bits - 1 clears the one just tried.
    for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(both)); bits != 0;
         bits &= bits - 1) {
      const std::size_t at = p + static_cast<std::size_t>(__builtin_ctz(bits));
      // A candidate near the end of the loaded bytes may still have its whole text run past size,
      // so the length is checked before the comparison.
      if (at + text_.size() <= size && MatchesAt(data + at)) return at;
    }
  }
  // All places before p have been tested; the fewer than reach places left go to the one-byte
  // scan.
  return FindByOne(data, size, p);
}

// The target attribute lets AVX2 instructions compile in this one function. It runs only when
// step_ is kThirtyTwo, which is chosen only when the processor reports AVX2.
[[gnu::target("avx2")]] std::size_t CaseBlindFinder::FindByThirtyTwo(const unsigned char* data,
                                                                     std::size_t size,
                                                                     std::size_t from) const {
  const std::size_t reach = std::max(rare1_, rare2_) + 32;
  const __m256i upper1 = _mm256_set1_epi8(static_cast<char>(upper1_));
  const __m256i lower1 = _mm256_set1_epi8(static_cast<char>(lower1_));
  const __m256i upper2 = _mm256_set1_epi8(static_cast<char>(upper2_));
  const __m256i lower2 = _mm256_set1_epi8(static_cast<char>(lower2_));
  std::size_t p = from;
  for (; size - p >= reach; p += 32) {
    const __m256i at1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p + rare1_));
    const __m256i at2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p + rare2_));
    const __m256i both = _mm256_and_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(at1, upper1), _mm256_cmpeq_epi8(at1, lower1)),
        _mm256_or_si256(_mm256_cmpeq_epi8(at2, upper2), _mm256_cmpeq_epi8(at2, lower2)));
    for (unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(both)); bits != 0;
         bits &= bits - 1) {
      const std::size_t at = p + static_cast<std::size_t>(__builtin_ctz(bits));
      if (at + text_.size() <= size && MatchesAt(data + at)) return at;
    }
  }
  return FindBySixteen(data, size, p);
}

#endif

namespace {

// The number of line ends in [from, to) of data; a CR at to - 1 counts only when no LF
// follows it in data.
std::uint32_t CountLineEnds(std::string_view data, std::size_t from, std::size_t to) {
  // A CR followed by LF counts once, as the LF; a lone CR counts by itself.
  std::size_t count = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const auto bareCr = [&](std::size_t i) {
    return bytes[i] == '\r' && (i + 1 == data.size() || bytes[i + 1] != '\n');
  };
  std::size_t i = from;
#ifdef __x86_64__
  // Sixteen bytes a step: the LFs, and the CRs but those an LF follows in the same step (the
  // last one's follower is looked at alone).
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; to - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
    count += static_cast<std::size_t>(__builtin_popcount(lfs));
    const unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
    if (crs == 0) continue;
    // The mask 0x7FFF sets aside the last lane's CR. ~(lfs >> 1) drops each CR whose next byte in
    // the block is an LF. For "a\r\n", the CR at bit 1 meets the LF's shifted bit and is dropped,
    // so CR LF counts one.
    count += static_cast<std::size_t>(__builtin_popcount(crs & 0x7FFF & ~(lfs >> 1)));
    // The last lane's follower lies outside the block, so bareCr reads the byte after it in data.
    count += (crs & 0x8000) != 0 && bareCr(i + 15);
  }
#endif
  for (; i < to; ++i) count += (bytes[i] == '\n') + bareCr(i);
  return static_cast<std::uint32_t>(count);
}

}  // namespace

bool ForEachHitLine(std::string_view data, const LineSearch& search, const HitLine& onHit,
                    std::uint32_t& lineNumber) {
  const CaseBlindFinder* first = search.First;
  const CaseBlindFinder* second = search.Second;
  // The text whose places are looked for: every hit line holds it (with OR, one of the two).
  // A text with a line end is in no line.
  const CaseBlindFinder* driver = first && !first->SpansLines() ? first : nullptr;
  const CaseBlindFinder* otherDriver = nullptr;
  // With OR a line may hold only the second text, so both texts' places are followed.
  if (first && second && search.Operator == LineSearch::kOr && !second->SpansLines()) {
    if (driver)
      otherDriver = second;
    else
      driver = second;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t lineStart = 0;         // of the line lineNumber
  std::size_t next1 = 0, next2 = 0;  // the drivers' next places, found at or after lineStart
  bool look1 = driver != nullptr, look2 = otherDriver != nullptr;
  while (lineStart < data.size()) {
    // next1 and next2 start at 0, so the first line is always tested whole before any Find. After
    // that, a place is looked for again only once the lines have passed it.
    if (look1 && (next1 == npos || next1 < lineStart)) next1 = driver->Find(data, lineStart);
    if (look1 && next1 == npos) look1 = false;
    if (look2 && (next2 == npos || next2 < lineStart)) next2 = otherDriver->Find(data, lineStart);
    if (look2 && next2 == npos) look2 = false;
    if (!look1 && !look2) break;
    const std::size_t place = !look2 ? next1 : !look1 ? next2 : std::min(next1, next2);
    // The line of that place: the text holds no line end, so the place is inside a line.
    std::size_t start = place;
    while (start > lineStart && !IsLineEnd(bytes[start - 1])) --start;
    // This counts the line ends skipped between the previous line and this one.
    if (search.NumberLines) lineNumber += CountLineEnds(data, lineStart, start);
    std::size_t end = place;
    while (end < data.size() && !IsLineEnd(bytes[end])) ++end;
    const std::string_view line = data.substr(start, end - start);
    // The driver's place only proves that one text is there (and only after the first line), so
    // each finder and the join are tested on the whole line.
    const bool hit1 = first->FoundIn(line);
    const bool hit2 = second && second->FoundIn(line);
    const bool lineHit = !second                                  ? hit1
                         : search.Operator == LineSearch::kOr     ? hit1 || hit2
                         : search.Operator == LineSearch::kAndNot ? hit1 && !hit2
                                                                  : hit1 && hit2;
    if (lineHit && !onHit(lineNumber, line)) return false;
    // CR LF is passed as one end. At the end of data, lineStart becomes size + 1, which ends the
    // loop.
    lineStart = end + (data.substr(end, 2) == "\r\n" ? 2 : 1);
    // The number goes up only when a line end was passed, so a last line without one leaves it
    // unchanged.
    if (search.NumberLines && end < data.size()) ++lineNumber;
  }
  // After the last place, the remaining line ends are counted, so lineNumber leaves as the number
  // of the line after data's last line end.
  if (search.NumberLines && lineStart < data.size())
    lineNumber += CountLineEnds(data, lineStart, data.size());
  return true;
}

bool ForEachHitLineOfFile(int fd, std::uint64_t size, std::string& buffer, const LineSearch& search,
                          const HitLine& onHit, std::string& reason, std::size_t chunk) {
  std::uint32_t lineNumber = 1;
  std::size_t kept = 0;  // the start of a line the last window left to the next
  for (std::uint64_t left = size; left > 0;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk));
    // The buffer grows only when the kept partial line plus a chunk exceeds it, as happens with
    // lines longer than a chunk.
    if (buffer.size() < kept + want) buffer.resize(kept + want);
    const ssize_t n = ::read(fd, buffer.data() + kept, want);
    // An interrupted read is tried again with the same request.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      return false;
    }
    if (n == 0) break;  // the file has become shorter
    left -= static_cast<std::size_t>(n);
    const std::size_t filled = kept + static_cast<std::size_t>(n);
    // The window ends after the last line end read; a CR read last may have its LF still to
    // come. The whole file's end ends the last window.
    std::size_t end = filled;
    // The last byte is never a window's end unless it is an LF or the file is done, so a CR LF is
    // never split between windows. For "...\nab" the window ends after the LF and "ab" is kept.
    // With no line end at all, end reaches 0, nothing is searched, and the whole fill is kept.
    if (left > 0 && buffer[filled - 1] != '\n') {
      end = filled - 1;
      while (end > 0 && !IsLineEnd(static_cast<unsigned char>(buffer[end - 1]))) --end;
    }
    // onHit asking to stop is no read failure, so true is returned.
    if (end > 0 && !ForEachHitLine(std::string_view(buffer.data(), end), search, onHit, lineNumber))
      return true;
    // The unfinished line moves to the front, and the next read appends after it.
    std::memmove(buffer.data(), buffer.data() + end, filled - end);
    kept = filled - end;
  }
  // kept is nonzero here only when a read returned 0 before size bytes came in; the last window
  // takes every kept byte.
  if (kept > 0) ForEachHitLine(std::string_view(buffer.data(), kept), search, onHit, lineNumber);
  return true;
}

}  // namespace do_tool
