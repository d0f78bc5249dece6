#include "compiler/passes/source_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "compiler/document/pass_services.h"
#include "compiler/foundation/command_line.h"
#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/target_writer.h"
#include "platform/decimal.h"

namespace skeldon {

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kEmbedded = 0x1D;
constexpr std::uint8_t kSoftCr = 0x8D;
constexpr std::uint8_t kSoftSpace = 0xA0;

// The buffer's own read, done here: it runs for every byte of every pass.
inline std::uint8_t ReadByte(CompilerRun& run) {
  TSourceBuffer& sb = run.Source;
  const std::size_t at = sb.Position++;
  return at < sb.Data.size() ? static_cast<std::uint8_t>(sb.Data[at]) : 0;
}

inline bool AtSourceEnd(const CompilerRun& run) {
  return run.Source.Position >= run.Source.Data.size();
}

void RaiseLineEndCount(TSourceBuffer& sb) {
  // A byte counter that wrapped to 0 would make a run of empty lines look like none.
  if (sb.LineEndCount < 255) ++sb.LineEndCount;
}

// Drops the line feed of a CR LF pair; any other byte stays to be read.
void DropLineFeed(CompilerRun& run) {
  TSourceBuffer& sb = run.Source;
  if (sb.Position < sb.Data.size() && static_cast<std::uint8_t>(sb.Data[sb.Position]) == kLf)
    ++sb.Position;
}

// Skips one embedded 0x1D sequence (NextChar holds its opening byte). False when the buffer
// ended inside it or right after it.
bool SkipEmbeddedSequence(CompilerRun& run) {
  TSourceBuffer& sb = run.Source;
  std::uint8_t first = 0, second = 0, older = 0, old = 0;
  int count = 0;
  for (;;) {
    if (SourceEof(run)) return false;
    const std::uint8_t b = ReadByte(run);
    ++count;
    if (count == 1) first = b;
    if (count == 2) second = b;
    if (count >= 3 && b == kEmbedded && older == first && old == second) break;
    older = old;
    old = b;
  }
  if (first == 0x12) {
    sb.NextChar = 0x01;
    return true;
  }
  if (SourceEof(run)) return false;
  sb.NextChar = ReadByte(run);
  return true;
}

// ESC pair: the byte after ESC is taken with its high bit, one further byte is dropped.
void TakeEscapedByte(CompilerRun& run) {
  TSourceBuffer& sb = run.Source;
  if (SourceEof(run)) {
    sb.NextChar = 0;
    return;
  }
  sb.NextChar = ReadByte(run);
  if (!SourceEof(run)) SetSourcePos(run, sb.Position + 1);
}

// WordStar filter of one character; false when the buffer ended in an embedded sequence.
bool FilterWordStarChar(CompilerRun& run) {
  TSourceBuffer& sb = run.Source;
  while (sb.NextChar == kEmbedded) {
    if (!SkipEmbeddedSequence(run)) {
      sb.NextChar = 0;
      return false;
    }
    if (sb.NextChar == 0x01) break;
  }
  const std::uint8_t c = StripHighBit(sb.NextChar);
  if (c == kEsc) {
    TakeEscapedByte(run);
  } else if (sb.NextChar == kCr) {
    RaiseLineEndCount(sb);
    DropLineFeed(run);
  } else if (sb.NextChar == kSoftCr) {
    // A soft line end and the soft spaces after it vanish; the line goes on.
    if (!SourceEof(run)) {
      const std::uint8_t after = PeekBufferChar(run);
      if (after == kLf || after == (kLf | 0x80)) SetSourcePos(run, sb.Position + 1);
    }
    std::uint8_t b = kSoftSpace;
    while (b == kSoftSpace) {
      if (SourceEof(run)) {
        sb.NextChar = ' ';
        return true;
      }
      b = ReadByte(run);
    }
    if (StripHighBit(b) == kEsc) {
      TakeEscapedByte(run);
    } else {
      sb.NextChar = StripHighBit(b);
      if (sb.NextChar == kCr) DropLineFeed(run);
    }
  } else if (sb.NextChar == kSoftSpace) {
    sb.NextChar = run.Reader.SoftSpacesAsBlanks ? ' ' : run.Reader.SoftSpaceChar;
  } else if (sb.NextChar == 0x0F) {
    sb.NextChar = ' ';
  } else if (sb.NextChar == kLf) {
    // A bare line feed ends a line like CR LF.
    sb.NextChar = kCr;
    RaiseLineEndCount(sb);
  } else {
    sb.NextChar = c;
  }
  return true;
}

// A line end of plain input, the line before it ending in `last` (CR when it was empty). With
// soft line ends only a sentence end counts, and an empty line at least as a paragraph.
[[gnu::always_inline]] inline void CountLineEnd(TSourceBuffer& sb, bool softLineEnds,
                                                std::uint8_t last) {
  RaiseLineEndCount(sb);
  if (!softLineEnds) return;
  if (!IsSentenceEndChar(last)) --sb.LineEndCount;
  if (last == kCr) {
    if (sb.LineEndCount < 2)
      sb.LineEndCount = 2;
    else
      RaiseLineEndCount(sb);
  }
}

bool SoftLineEndsNow(const CompilerRun& run) {
  switch (run.Reader.LineEnds) {
    case TLineEndForm::Kept:
      return false;
    case TLineEndForm::Joined:
      return run.Switches.SoftLineEnds;
    case TLineEndForm::AsTheOutputSays:
      break;
  }
  return run.Switches.SoftLineEnds && !SourceLineEndsKept(run);
}

void FilterPlainChar(CompilerRun& run) {
  TSourceBuffer& sb = run.Source;
  if (sb.NextChar == kLf)
    sb.NextChar = kCr;  // a bare line feed counts as CR LF
  else if (sb.NextChar == kCr)
    DropLineFeed(run);
  else
    return;
  CountLineEnd(sb, SoftLineEndsNow(run), sb.CurChar);
}

// The console side of reading, out of line: the read itself runs for every byte.
[[gnu::noinline]] void ReportLineCount(CompilerRun& run, std::int32_t line) {
  run.Reporter.WriteText(std::to_string(line) + " ", false);
}

void CountSourceLine(CompilerRun& run) {
  std::int32_t& line = run.Lines.CurrentSourceLine;
  ++line;
  if (run.Switches.CountLines && line % 10 == 0) ReportLineCount(run, line);
}

[[gnu::noinline]] void EchoReadChar(CompilerRun& run) {
  const TSwitches& sw = run.Switches;
  const TSourceBuffer& sb = run.Source;
  if (!(sw.DebugMainOnly && run.Reader.PrePassRunning) &&
      run.Lines.CurrentSourceLine >= sw.DebugStartLine) {
    if (sb.NextChar == kCr)
      run.Reporter.WriteLine("", false);
    else
      run.Reporter.WriteText(std::string(1, static_cast<char>(sb.NextChar)), false);
  }
}

}  // namespace

void PrimeReaderWindow(CompilerRun& run) {
  run.Source.NextChar = kCr;
  run.Source.CurChar = 0;
  run.Source.PrevChar = 0;
}

namespace {

// What follows the move of the window when a line end, WordStar input or the debug echo is
// involved: the filters, the dot-line mark and the line count.
[[gnu::noinline]] void FinishSourceChar(CompilerRun& run) {
  TSourceBuffer& sb = run.Source;
  const bool lineStart = sb.CurChar == kCr;
  if (run.Switches.WordStarInput) {
    if (!FilterWordStarChar(run)) {
      if (lineStart) run.Reader.DotLineMark = false;
      return;
    }
  } else {
    FilterPlainChar(run);
  }
  if (lineStart) run.Reader.DotLineMark = sb.NextChar == '.';
  if (sb.NextChar == kCr) CountSourceLine(run);
  if (run.Switches.DebugEcho) EchoReadChar(run);
}

}  // namespace

void ForgetLineEndsRead(CompilerRun& run) { run.Source.LineEndCount = 0; }

void ReadSourceChar(CompilerRun& run) {
  TSourceBuffer& sb = run.Source;
  if (AtSourceEnd(run)) return;
  sb.PrevChar = sb.CurChar;
  sb.CurChar = sb.NextChar;
  const auto next = static_cast<std::uint8_t>(sb.Data[sb.Position++]);
  sb.NextChar = next;
  // Most bytes of plain input are no line end and follow none: only the window moves.
  if (next == kCr || next == kLf || sb.CurChar == kCr || run.Switches.WordStarInput ||
      run.Switches.DebugEcho)
    FinishSourceChar(run);
}

void ReadLineEndPair(CompilerRun& run) {
  TSourceBuffer& sb = run.Source;
  sb.PrevChar = sb.CurChar;
  sb.CurChar = sb.NextChar;
  sb.NextChar = kCr;
  sb.Position += 2;
  CountLineEnd(sb, SoftLineEndsNow(run), sb.CurChar);
  CountSourceLine(run);
}

namespace {

// Bytes other than CR and LF pass ReadSourceChar unchanged and touch neither the line count
// nor the dot-line mark, as long as no CR stands in the window: only the window moves.
bool WindowMovesAlone(const CompilerRun& run) {
  const TSourceBuffer& sb = run.Source;
  return !run.Switches.WordStarInput && !run.Switches.DebugEcho && sb.PrevChar != kCr &&
         sb.CurChar != kCr && sb.NextChar != kCr && sb.Position < sb.Data.size();
}

// Line ends and the stop byte. Lines are long beside the cost of starting a scan: the first of
// them in one.
const TStopBytes& LineStopsFor(TSourceReaderState& reader, int stop) {
  if (reader.LineStopsFor != stop) {
    std::string bytes = {static_cast<char>(kCr), static_cast<char>(kLf)};
    if (stop >= 0) bytes.push_back(static_cast<char>(stop));
    reader.LineStops = MakeStopBytes(bytes);
    reader.LineStopsFor = stop;
  }
  return reader.LineStops;
}

}  // namespace

std::size_t SkipWithinLine(CompilerRun& run, int stop) {
  if (!WindowMovesAlone(run)) return 0;
  TSourceBuffer& sb = run.Source;
  const std::size_t start = sb.Position;
  AdvanceReaderWindow(sb, FindStopByte(LineStopsFor(run.Reader, stop), sb.Data, start));
  return sb.Position - start;
}

namespace {

// What reading the line ends from `start` up to `end` leaves in the line-end count, with soft
// line ends; `before` is the byte read before `start`. From 254 up the count stays at 254 or 255
// whatever comes (255 after a sentence end or an empty line, 254 after other lines), so only the
// last line matters then.
void CountSoftLineEnds(TSourceBuffer& sb, std::string_view data, std::size_t start, std::size_t end,
                       std::size_t lineEnds, std::uint8_t before) {
  const auto at = [data](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
  std::uint8_t last = before;
  for (std::size_t i = start; lineEnds > 0 && sb.LineEndCount < 254; ++i) {
    if (at(i) == kCr) {
      CountLineEnd(sb, true, last);
      --lineEnds;
      if (i + 1 < end && at(i + 1) == kLf) ++i;
    }
    last = at(i) == kLf ? kCr : at(i);
  }
  if (lineEnds == 0) return;
  std::size_t cr = end - 1;
  while (at(cr) != kCr) --cr;
  last = cr == start ? before : at(cr - 1) == kLf ? kCr : at(cr - 1);
  sb.LineEndCount = IsSentenceEndChar(last) ? 255 : 254;
}

// SkipPlainLines once the window lets it go on; apart, so that the many calls at a line end,
// which pass nothing, save no registers.
[[gnu::noinline]] std::size_t PassPlainLines(CompilerRun& run, int stop) {
  TSourceBuffer& sb = run.Source;
  // A copy of the block's place and size: the stores below need not make them read again.
  const std::string_view data = sb.Data;
  const auto at = [data](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
  const std::size_t start = sb.Position;
  // A stop byte that is part of a line end keeps the skip within the line.
  if (stop == kCr || stop == kLf) {
    AdvanceReaderWindow(sb, FindStopByte(LineStopsFor(run.Reader, stop), data, start));
    return sb.Position - start;
  }
  // The whole lines up to the first mark, dot line or bare LF in one scan.
  const TLineWalkStop walk = FindLineWalkStop(data, start, stop);
  std::size_t end = walk.At, lineEnds = walk.LineEnds;
  // The line ends before a bare LF or the source's end are left to the caller's reads.
  if (end == data.size() || at(end) == kLf) {
    for (; end > start && (at(end - 1) == kCr || at(end - 1) == kLf); --end)
      if (at(end - 1) == kCr) --lineEnds;
  }
  if (end == start) return 0;
  // The window the reads leave: the last three characters, a CR LF pair read as one CR.
  const std::uint8_t before = sb.NextChar;
  std::uint8_t window[6] = {0, 0, 0, sb.NextChar, sb.CurChar, sb.PrevChar};
  int read = 0;
  for (std::size_t i = end; read < 3 && i > start; ++read) {
    std::uint8_t c = at(--i);
    if (c == kLf) {
      c = kCr;
      --i;
    }
    window[read] = c;
  }
  if (read < 3) std::copy(window + 3, window + 6 - read, window + read);
  sb.NextChar = window[0];
  sb.CurChar = window[1];
  sb.PrevChar = window[2];
  sb.Position = end;
  if (lineEnds > 0) {
    // A line start read within the skip (anything after its first line end) is no dot line.
    if (lineEnds > 1 || sb.NextChar != kCr) run.Reader.DotLineMark = false;
    if (SoftLineEndsNow(run)) {
      CountSoftLineEnds(sb, data, start, end, lineEnds, before);
    } else {
      sb.LineEndCount =
          static_cast<std::uint8_t>(std::min<std::size_t>(255, sb.LineEndCount + lineEnds));
    }
    if (run.Switches.CountLines) {
      for (std::size_t k = 0; k < lineEnds; ++k) CountSourceLine(run);
    } else {
      run.Lines.CurrentSourceLine += static_cast<std::int32_t>(lineEnds);
    }
  }
  return end - start;
}

}  // namespace

std::size_t SkipPlainLines(CompilerRun& run, int stop) {
  return WindowMovesAlone(run) ? PassPlainLines(run, stop) : 0;
}

void ReadToLineEnd(CompilerRun& run) {
  // Apart from the passes' stop byte: the two tables would take turns in the one kept.
  static const TStopBytes kLineEnds = MakeStopBytes("\r\n");
  TSourceBuffer& sb = run.Source;
  while (!SourceEof(run) && sb.NextChar != kCr) {
    // Once no CR stands in the window, the bytes before the line end move only the window.
    if (WindowMovesAlone(run))
      AdvanceReaderWindow(sb, FindStopByte(kLineEnds, sb.Data, sb.Position));
    ReadSourceChar(run);
  }
}

void ReadDotCommandLine(CompilerRun& run) {
  std::string& line = run.Reader.DotLine;
  line.clear();
  while (!SourceEof(run) && run.Source.NextChar != kCr) {
    ReadSourceChar(run);
    const std::uint8_t c = run.Source.NextChar;
    if (line.empty() && c == ' ') continue;
    line.push_back(static_cast<char>(c));
    if (line.size() >= kDotLineMax) {
      run.Reporter.ReportSourceError(MessageId::DotCommandTooLong);
      run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::SourceStructureWrong));
    }
  }
  if (!line.empty() && static_cast<std::uint8_t>(line.back()) == kCr) line.pop_back();
  // The line end is counted now; messages about this line subtract it again.
  if (run.Source.NextChar == kCr) run.Lines.ErrorLineOffset = 1;
}

void ReadAside(CompilerRun& run, std::size_t position, std::uint8_t before, TLineEndForm form,
               const std::function<void()>& read) {
  TSourceBuffer& sb = run.Source;
  TSourceState saved;
  SaveSourceState(run, saved);
  const bool echo = std::exchange(run.Switches.DebugEcho, false);
  const bool countLines = std::exchange(run.Switches.CountLines, false);
  const bool dotLine = run.Reader.DotLineMark;
  const TLineEndForm lineEnds = std::exchange(run.Reader.LineEnds, form);
  SetSourcePos(run, position);
  sb.NextChar = before;
  sb.CurChar = 0;
  sb.PrevChar = 0;
  sb.LineEndCount = 0;
  read();
  run.Reader.LineEnds = lineEnds;
  run.Reader.DotLineMark = dotLine;
  run.Switches.CountLines = countLines;
  run.Switches.DebugEcho = echo;
  RestoreSourceState(run, saved);
}

std::string PeekLineRest(CompilerRun& run) {
  TSourceState saved;
  SaveSourceState(run, saved);
  // The echo shows each source character once: this look ahead is not shown.
  const bool echo = std::exchange(run.Switches.DebugEcho, false);
  std::string rest;
  while (!SourceEof(run) && run.Source.NextChar != kCr && rest.size() < kDotLineMax) {
    ReadSourceChar(run);
    if (run.Source.NextChar != kCr) rest.push_back(static_cast<char>(run.Source.NextChar));
  }
  run.Switches.DebugEcho = echo;
  RestoreSourceState(run, saved);
  return rest;
}

bool IsConditionDefined(const CompilerRun& run, std::string_view name) {
  // Only names actually given count: an empty word is never a defined condition.
  if (name.empty() || name.size() > kConditionNameMax) return false;
  const TSwitches& sw = run.Switches;
  for (int i = 0; i < sw.ConditionCount && i < kMaxConditions; ++i)
    if (sw.ConditionNames[i] == name) return true;
  return false;
}

bool EvaluateCondition(CompilerRun& run, std::string_view condition) {
  const std::vector<std::string> words = SplitWords(condition);
  auto word = [&](std::size_t i) -> std::string_view {
    return i < words.size() ? std::string_view(words[i]) : std::string_view();
  };
  auto syntaxError = [&] {
    run.Reporter.ReportSourceError(MessageId::WrongIfSyntax);
    return false;
  };
  const std::string_view w1 = word(0), w2 = word(1), w3 = word(2);
  if (w1.empty()) return syntaxError();
  if (w2.empty()) return IsConditionDefined(run, w1);
  if (w1 == "not") return !IsConditionDefined(run, w2);
  const bool isAnd = w2 == "and" || w2 == "und" || w2 == "undzugleich" || w2 == "&" || w2 == "&&";
  const bool isOr = w2 == "or" || w2 == "oder" || w2 == "|" || w2 == "||";
  if (!isAnd && !isOr) return syntaxError();
  // An operator needs its second operand.
  if (w3.empty()) return syntaxError();
  if (isAnd) return IsConditionDefined(run, w1) && IsConditionDefined(run, w3);
  return IsConditionDefined(run, w1) || IsConditionDefined(run, w3);
}

namespace {

// The condition or number text: after the two command letters, leading blanks skipped, the
// same for every pass whether the line was read here or collected whole by the caller.
std::string ArgumentText(std::string_view line, bool readRest) {
  std::string_view text = line;
  if (!readRest) text = text.size() > 2 ? text.substr(2) : std::string_view();
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.size() > kConditionTextMax) text = text.substr(0, kConditionTextMax);
  return std::string(text);
}

std::string CommandArgument(CompilerRun& run, bool readRest) {
  if (readRest) ReadDotCommandLine(run);
  return ArgumentText(run.Reader.DotLine, readRest);
}

void ReadPendingNumber(CompilerRun& run, bool readRest, std::uint16_t& pending,
                       MessageId numberMissing, std::string_view command) {
  if (!Traits(run).ReservesNumbers) return;
  const std::string text = CommandArgument(run, readRest);
  // Digits only, blanks after them allowed; no sign.
  const std::string_view digits(text.data(), text.find_last_not_of(' ') + 1);
  const platform::DecimalNumber value = platform::read_digits(digits);
  if (value.length == 0 || value.length != digits.size()) {
    run.Reporter.ReportSourceError(numberMissing);
    pending = 0;
  } else if (value.value > 65535) {
    run.Reporter.ReportSourceError({MessageId::NumberTooLarge, command});
    pending = 0;
  } else {
    pending = static_cast<std::uint16_t>(value.value);
  }
}

}  // namespace

void IfCommand(CompilerRun& run, bool readRest) {
  TSourceReaderState& rd = run.Reader;
  if (rd.IfOpen) run.Reporter.ReportSourceError(MessageId::IfNotClosed);
  if (readRest) ReadDotCommandLine(run);
  rd.DotLine = LowerCaseText(run.FileNames.LowerCaseTable, rd.DotLine);
  rd.ConditionOn = EvaluateCondition(run, ArgumentText(rd.DotLine, readRest));
  rd.IfOpen = true;
}

void EndIfCommand(CompilerRun& run, bool) {
  TSourceReaderState& rd = run.Reader;
  rd.ConditionOn = true;
  if (!rd.IfOpen) run.Reporter.ReportSourceError(MessageId::EndWithoutIf);
  rd.IfOpen = false;
}

void ElseCommand(CompilerRun& run, bool) { run.Reader.ConditionOn = !run.Reader.ConditionOn; }

void FileNumberCommand(CompilerRun& run, bool readRest) {
  ReadPendingNumber(run, readRest, run.Reader.PendingFileNumber, MessageId::NumberMissingAfterNr,
                    "NR");
}

void HeadingNumberCommand(CompilerRun& run, bool readRest) {
  ReadPendingNumber(run, readRest, run.Reader.PendingHeadingNumber, MessageId::NumberMissingAfterHd,
                    "HD");
}

}  // namespace skeldon
