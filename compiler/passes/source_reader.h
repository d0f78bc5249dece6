// The source reader of every pass: the WordStar filter with its reading window of three
// characters, dot-command lines, and the conditional-text commands .IF/.EL/.EN with the number
// reservations .NR/.HD. All passes take conditions through the same parser.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "compiler/foundation/byte_scan.h"
#include "compiler/foundation/source_buffer.h"

namespace skeldon {

struct CompilerRun;

inline constexpr std::size_t kDotLineMax = 255;
inline constexpr std::size_t kConditionTextMax = 199;

// How line ends are read with soft line ends: as the output at the read says (a block that keeps
// the source's line ends, or running text that joins lines), or in one of the two forms a text
// read aside is kept in.
enum class TLineEndForm : std::uint8_t { AsTheOutputSays, Kept, Joined };

struct TSourceReaderState {
  std::string DotLine;                     // rest of the current dot line (at most kDotLineMax)
  bool ConditionOn = true;                 // the text is taken
  bool IfOpen = false;                     // an .IF waits for its .EN
  std::uint16_t PendingFileNumber = 0;     // last .NR value, 0 = none
  std::uint16_t PendingHeadingNumber = 0;  // last .HD value, 0 = none
  std::uint8_t SoftSpaceChar = ' ';        // what a WordStar soft space becomes
  bool SoftSpacesAsBlanks = false;         // .SP ON
  bool PrePassRunning = false;             // heading pass or link pass
  bool DotLineMark = false;  // the line being read began with a dot: a dot-command line
  TLineEndForm LineEnds = TLineEndForm::AsTheOutputSays;
  // The bytes SkipWithinLine and SkipPlainLines stop at (line ends and one more byte), kept
  // for that byte.
  TStopBytes LineStops;
  int LineStopsFor = -2;
};

// Shifts the window and reads the next character into NextChar. At each line start it also
// decides DotLineMark, which then holds for the whole line.
void ReadSourceChar(CompilerRun& run);
// The line ends read since the last text are none of the output's (a writer opened a
// preformatted block, whose own line ends stand for themselves).
void ForgetLineEndsRead(CompilerRun& run);
// ReadSourceChar over a CR LF pair at the read position, in plain input without the debug
// echo (the caller has checked it): the pair becomes one CR in NextChar, counted as a line end.
// The dot-line mark that reading it at a line start would clear is left to the caller.
void ReadLineEndPair(CompilerRun& run);
// For the passes that only look at line starts and a few marks: does in one go what
// ReadSourceChar would do over the bytes up to the next line end, the byte `stop` (a value
// from 0 to 255, or -1 for none) or the end of the source. Only plain input without the
// debug echo, and only when no CR stands in the window; otherwise nothing is read. Returns
// the number of bytes passed.
std::size_t SkipWithinLine(CompilerRun& run, int stop);
// The same, going on past line ends (CR or CR LF) and empty lines; it stops before the first
// byte of a line that begins with a dot or with the byte `stop`, before a bare LF and before
// a line end that ends the source. With `stop` CR or LF it stays within the line.
std::size_t SkipPlainLines(CompilerRun& run, int stop);
// Reads from `position` aside from the pass: `read` moves through the source with the window as
// after the byte `before`, no line end counted yet and the line ends taken in `form`; then the
// pass reads on where it was. Nothing of the read aside shows: the echo shows each character
// once and the line count counts each line once, and the pass's dot-line mark stays.
void ReadAside(CompilerRun& run, std::size_t position, std::uint8_t before, TLineEndForm form,
               const std::function<void()>& read);
// Reads up to the line end (NextChar CR) or the end of the source.
void ReadToLineEnd(CompilerRun& run);
// ".!?:;", the byte 0xE3 and CR: a line ending in one of these ends a sentence, so that with
// soft line ends the line end does not become a blank. One rule for every pass that counts.
inline bool IsSentenceEndChar(std::uint8_t c) {
  return c == '.' || c == '!' || c == '?' || c == ':' || c == ';' || c == 0xE3 || c == '\r';
}
// Moves the reading window over the bytes from the read position up to `end` (none of them a
// line end), as ReadSourceChar would one by one. Inline: the output pass moves it for every
// word.
inline void AdvanceReaderWindow(TSourceBuffer& sb, std::size_t end) {
  const std::size_t k = end - sb.Position;
  if (k == 0) return;
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(sb.Data[i]); };
  if (k >= 3) {
    sb.PrevChar = at(end - 3);
    sb.CurChar = at(end - 2);
  } else if (k == 2) {
    sb.PrevChar = sb.NextChar;
    sb.CurChar = at(end - 2);
  } else {
    sb.PrevChar = sb.CurChar;
    sb.CurChar = sb.NextChar;
  }
  sb.NextChar = at(end - 1);
  sb.Position = end;
}
// Reads the rest of the current source line into DotLine (leading blanks skipped).
void ReadDotCommandLine(CompilerRun& run);
// The rest of the current line behind the look-ahead character, as the output pass collects a
// dot line (blanks kept, cut where its line buffer ends); the reader is left where it was.
std::string PeekLineRest(CompilerRun& run);

// The window before the first read of a pass: NextChar CR, CurChar and PrevChar 0.
void PrimeReaderWindow(CompilerRun& run);

bool IsConditionDefined(const CompilerRun& run, std::string_view name);
bool EvaluateCondition(CompilerRun& run, std::string_view condition);
// The condition commands .IF, .EN, .EL and the number reservations .NR, .HD, which every pass
// obeys, also in text a condition leaves out (the dot-command table names them). readRest: the
// rest of the line is still in the source (heading and link pass); otherwise DotLine holds the
// whole line, letters included.
void IfCommand(CompilerRun& run, bool readRest);
void EndIfCommand(CompilerRun& run, bool readRest);
void ElseCommand(CompilerRun& run, bool readRest);
void FileNumberCommand(CompilerRun& run, bool readRest);
void HeadingNumberCommand(CompilerRun& run, bool readRest);

}  // namespace skeldon
