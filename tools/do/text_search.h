// Finding a search text in file contents, with "a".."z" taken as "A".."Z": the inner loop of
// SEARCH, which has to keep up with reading the files, and the lines of a file that hold the
// search's texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace do_tool {

class CaseBlindFinder {
 public:
  // text: the search text (its "a".."z" are taken as "A".."Z"); an empty text is never found.
  explicit CaseBlindFinder(std::string text);
  bool FoundIn(std::string_view data) const { return Find(data, 0) != std::string_view::npos; }
  // Where the text first starts at or after `from`; npos when it does not.
  std::size_t Find(std::string_view data, std::size_t from) const;
  // The text holds a line end (CR or LF), so no line can hold it.
  bool SpansLines() const { return spansLines_; }

  // How many bytes the scan looks at in one step.
  enum class Step : std::uint8_t { kOne, kSixteen, kThirtyTwo };
  // The same finder with a narrower step, for tests on a processor that allows a wider one.
  CaseBlindFinder WithStep(Step step) const;

 private:
  std::string text_;  // upper-cased
  bool spansLines_ = false;
  // Most bytes of a file never reach a comparison of the whole text: a place is compared only
  // when the bytes at two offsets of the text, those rarest in files, stand there in one of
  // their cases. Those two bytes are looked for 16 or 32 places at a time.
  std::size_t rare1_ = 0, rare2_ = 0;  // offsets into the text
  unsigned char upper1_ = 0, lower1_ = 0, upper2_ = 0, lower2_ = 0;
  Step step_ = Step::kOne;

  bool MatchesAt(const unsigned char* at) const;
  std::size_t FindByOne(const unsigned char* data, std::size_t size, std::size_t from) const;
  std::size_t FindBySixteen(const unsigned char* data, std::size_t size, std::size_t from) const;
  std::size_t FindByThirtyTwo(const unsigned char* data, std::size_t size, std::size_t from) const;
};

// The search's texts and how they join: a line hits when it holds the first text (one text),
// both (AND), either (OR), or the first without the second (ANDNOT).
struct LineSearch {
  enum Join : int { kAnd = 0, kOr = 1, kAndNot = 2 };
  const CaseBlindFinder* First = nullptr;
  const CaseBlindFinder* Second = nullptr;  // none: one text
  int Operator = kAnd;
  bool NumberLines = true;  // false: the lines are not counted (SEARCHLIST shows no numbers)
};

using HitLine = std::function<bool(std::uint32_t lineNumber, std::string_view line)>;

// Hands each line of `data` that hits, in order, to `onHit` with its number until that returns
// false (then false). Lines end at LF, CR LF or a lone CR, as grep -n counts them on Linux text
// and as the suite reads every file; a final line end starts no line of its own. The text is
// found first and only the lines around its places are looked at. `lineNumber` is the number
// of data's first line; it ends as the number of the line after data's last line end.
bool ForEachHitLine(std::string_view data, const LineSearch& search, const HitLine& onHit,
                    std::uint32_t& lineNumber);

// The same for the `size` bytes of the regular file open on `fd`, read `chunk` bytes at a time
// into `buffer` and searched a window of whole lines at a time, as grep reads: a file of any
// size passes through a buffer that stays in the processor's cache (a line longer than a chunk
// makes it grow), and a search that has what it wants reads no further. False with the
// system's reason when the file cannot be read; the hits before it have been handed on.
bool ForEachHitLineOfFile(int fd, std::uint64_t size, std::string& buffer, const LineSearch& search,
                          const HitLine& onHit, std::string& reason,
                          std::size_t chunk = 256u << 10);

}  // namespace do_tool
