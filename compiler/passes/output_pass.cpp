#include "compiler/passes/output_pass.h"

#include <algorithm>
#include <cstring>

#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/byte_scan.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/dot_dispatcher.h"
#include "compiler/passes/heading_lines.h"
#include "compiler/passes/line_start.h"
#include "compiler/passes/link_writer.h"
#include "compiler/passes/lists_and_blocks.h"
#include "compiler/passes/output_filter.h"
#include "compiler/passes/source_char_output.h"
#include "compiler/passes/source_reader.h"
#include "compiler/passes/table_scanner.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/target_writer.h"

namespace skeldon {

namespace {

constexpr std::uint8_t kCr = 0x0D;

std::uint8_t Upper(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
}

// One character of a .HT block: copied two characters late, so that the dot line that ends
// the block is never copied.
void RawBlockStep(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  TSourceBuffer& sb = run.Source;
  const std::uint8_t before = sb.PrevChar;
  ReadSourceChar(run);
  ++cx.RawBlockCharCount;
  if (before == kCr && sb.PrevChar == '.') {
    const char letters[] = {static_cast<char>(Upper(sb.CurChar)),
                            static_cast<char>(Upper(sb.NextChar))};
    if (EndsRawBlock({letters, 2})) {
      while (!SourceEof(run) && sb.NextChar != kCr) ReadSourceChar(run);
      cx.InRawBlock = false;
      cx.RawBlockCharCount = 0;
      return;
    }
  }
  if (cx.RawBlockCharCount > 2) Target(run).WriteRawBlockChar(run, sb.PrevChar);
}

void EndDotLine(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  std::string& buffer = cx.DotLineBuffer;
  if (!buffer.empty()) {
    for (std::size_t i = 0; i < 2 && i < buffer.size(); ++i)
      buffer[i] = static_cast<char>(Upper(static_cast<std::uint8_t>(buffer[i])));
    const std::string letters = buffer.substr(0, 2);
    run.Reader.DotLine = buffer;
    if (run.Reader.ConditionOn) {
      DispatchDotCommand(run, letters);
    } else {
      // Its messages name the dot line, as the dispatcher's do: the line end after it is
      // counted already.
      run.Lines.ErrorLineOffset = 1;
      HandleConditionCommand(run, letters, false);
      run.Lines.ErrorLineOffset = 0;
    }
  }
  if (run.Source.LineEndCount > 0) --run.Source.LineEndCount;
  cx.DotLineActive = false;
  buffer.clear();
}

// The end of the collected heading text at the first line of running text after it.
void EndHeadingText(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  const TTargetWriter& target = Target(run);
  target.WriteHeadingTextEnd(run);
  // The first character of the line that ends the heading was collected with it.
  const std::int32_t length = cx.HeadingTextLength - 1;
  if (length > 254)
    run.Reporter.ReportSourceError(MessageId::LastHeadingTooLong, TSourceErrorKind::Spaced);
  else if (length <= 0)
    run.Reporter.ReportSourceError(MessageId::HeadingMissing);
  cx.HeadingTextPending = false;
  WriteHeadingLine(run, true);
  if (Traits(run).IndentsInGroups) OpenIndentGroup(run);
  EmitLinkedChar(run, 0);
  cx.HeadingLineEndPending = false;
  if (target.WriteTextStartAfterHeading(run, cx.CenterPending)) cx.CenterPending = false;
  if (run.Markup.RunningFontLetter != '@') target.WriteTextFont(run, run.Markup.RunningFontLetter);
}

void NewLine(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  TSourceBuffer& sb = run.Source;
  if (run.Reader.DotLineMark) {
    if (cx.HeadingTextPending && cx.HeadingLineEndPending) {
      Target(run).WriteHeadingEndBeforeDotLine(run);
      cx.HeadingLineEndPending = false;
    }
    return;
  }
  if (!run.Reader.ConditionOn || run.Tables.TableOpen) return;
  if (sb.LineEndCount != kHeadingLineEndMark - 1 && !run.LineDrawing.LineDrawingActive) {
    if (cx.HeadingTextPending) {
      if (sb.LineEndCount == 0 && !run.Switches.WordStarInput) {
        FilterOutputChar(run, ' ');
      } else if (sb.LineEndCount > 0) {
        EndHeadingText(run);
      }
    } else {
      cx.BlankLinesBefore = sb.LineEndCount;
      if (run.Markup.ListLevel > 0 && !run.Switches.WordStarInput && run.Markup.FormatMode &&
          sb.LineEndCount > 0)
        --sb.LineEndCount;
      run.Markup.PendingLineEnds = sb.LineEndCount;
    }
  }
  sb.LineEndCount = 0;
  cx.LineStartPending = true;
  cx.LineIndent = 0;
  cx.LineListChar = 0;
}

// No line start, block, table, footnote, link or index expression is in progress: a plain byte
// ahead only goes on to the link writer as it is.
bool RoadOpenInHeadingOrNot(const CompilerRun& run) {
  const TCompileContext& cx = run.Compile;
  const TLinkWriterState& lw = run.LinkWriter;
  return cx.PlainTextShortcut && !run.Switches.WordStarInput && !run.Switches.DebugEcho &&
         !cx.InRawBlock && !cx.DotLineActive && !cx.LineStartPending && run.Reader.ConditionOn &&
         !run.Tables.TableOpen && !run.LineDrawing.LineDrawingActive && lw.OpenLinkEnd == 0 &&
         !lw.InIndexExpression && !run.Passes.InFootnote && !run.SourceText.ToggleChanged;
}

// Whether the output pass may take the bytes ahead as plain word characters (see
// TakePlainWordRun): nor is a heading collected, so such a byte only extends the word the link
// writer collects. PlainRoadOpen asks all of it but the line start the window may stand at.
bool PlainRoadOpen(const CompilerRun& run) {
  return !run.Compile.HeadingTextPending && !run.Markup.CollectingHeading &&
         RoadOpenInHeadingOrNot(run);
}

bool PlainWordRunPossible(const CompilerRun& run) {
  return run.Source.NextChar != kCr && PlainRoadOpen(run);
}

// A printable byte that no step of the output pass takes for markup: no toggle, graphics
// character, index mark or footnote marker, and no colon, where a URL may begin.
bool IsPlainTextByte(const CompilerRun& run, std::uint8_t b) {
  const TCompileContext& cx = run.Compile;
  if (b < ' ' || b == ':') return false;
  if (run.Toggles.IsInternalToggleChar[b] || run.Passes.GraphicCharIndex[b] != 0) return false;
  if (b == run.LinkPass.IndexChar) return false;
  return !(cx.FootnoteMarkersSet && (b == cx.FootnoteBeginChar || b == cx.FootnoteEndChar));
}

// A byte that every step of the output pass passes on unchanged into the collected word. Not a
// blank, even when the settings make it a letter: the character filter breaks long lines at a
// blank, and the one after a footnote's end is dropped.
bool IsPlainWordByte(const CompilerRun& run, std::uint8_t b) {
  return b != ' ' && run.IniValues.IsWordChar[b] && IsPlainTextByte(run, b);
}

// A byte that ends the collected word and that every step before the link writer hands on
// unchanged: reading it only moves the window, and no line start or tab stands in its way.
bool IsPlainSeparatorByte(const CompilerRun& run, std::uint8_t b) {
  return !run.IniValues.IsWordChar[b] && IsPlainTextByte(run, b);
}

}  // namespace

// The tables of IsPlainWordByte and IsPlainSeparatorByte, one look-up per byte. A graphics
// character only ever becomes one by a new binding, which the count of graphics files shows; a
// binding removed leaves the tables stricter than needed, never wrong.
const TPlainWordTable& PlainWordBytes(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  TPlainWordTable& t = cx.PlainWords;
  const std::uint8_t indexChar = run.LinkPass.IndexChar;
  const std::size_t graphics = run.Passes.GraphicFileNames.size();
  if (!t.Built || t.IndexChar != indexChar || t.FootnoteMarkersSet != cx.FootnoteMarkersSet ||
      t.FootnoteBeginChar != cx.FootnoteBeginChar || t.FootnoteEndChar != cx.FootnoteEndChar ||
      t.GraphicCharFiles != graphics) {
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      t.Word[b] = !IsPlainWordByte(run, byte) ? 0
                  : run.Toggles.IsPlainOutputChar[byte]
                      ? TPlainWordTable::kPlainWordByte | TPlainWordTable::kWrittenAsIs
                      : TPlainWordTable::kPlainWordByte;
      t.Separator[b] = IsPlainSeparatorByte(run, byte);
      t.SeparatorAsIs[b] = t.Separator[b] && byte != ' ' && WrittenAsItStands(run, byte);
    }
    constexpr std::uint8_t kAsIs = TPlainWordTable::kPlainWordByte | TPlainWordTable::kWrittenAsIs;
    const auto asIs = [&](char from, char to) {
      for (int c = from; c <= to; ++c)
        if (t.Word[static_cast<std::size_t>(c)] != kAsIs) return false;
      return true;
    };
    t.LettersAndDigitsAsIs = asIs('0', '9') && asIs('A', 'Z') && asIs('a', 'z');
    t.Built = true;
    t.IndexChar = indexChar;
    t.FootnoteMarkersSet = cx.FootnoteMarkersSet;
    t.FootnoteBeginChar = cx.FootnoteBeginChar;
    t.FootnoteEndChar = cx.FootnoteEndChar;
    t.GraphicCharFiles = graphics;
  }
  return t;
}

namespace {

// Whether the link writer holds no word: no URL is collected either (its first part always is;
// the road does not depend on that).
bool NothingCollected(const TLinkWriterState& lw) {
  return lw.MarkedExpression.empty() && !lw.CollectingUrl;
}

// Whether TakePlainSeparator takes the byte at the read position.
bool PlainSeparatorNext(const CompilerRun& run, const TPlainWordTable& table) {
  const TSourceBuffer& sb = run.Source;
  if (sb.Position >= sb.Data.size()) return false;
  const auto b = static_cast<std::uint8_t>(sb.Data[sb.Position]);
  if (!table.Separator[b]) return false;
  const TCompileContext& cx = run.Compile;
  // The blank after a footnote's end is dropped.
  return !(b == ' ' && cx.FootnoteMarkersSet && sb.NextChar == cx.FootnoteEndChar);
}

// A run of plain word characters that TakePlainWordRun took: its bytes, and whether it is left
// to TakePlainSeparator to write (not collected) and consists of letters and digits only.
struct TPlainWord {
  std::string_view Bytes;
  bool Uncollected = false;
  bool AsItStands = false;
  bool BeforeLineEnd = false;  // uncollected, and a line end follows instead of a separator
};

// Whether a line end (CR, or a bare LF) stands at the read position.
bool LineEndNext(const TSourceBuffer& sb) {
  if (sb.Position >= sb.Data.size()) return false;
  const char b = sb.Data[sb.Position];
  return b == '\r' || b == '\n';
}

// Takes a run of plain word characters in the middle of a line in one step, doing what the
// character-by-character road would do with each: move the reading window, count the output
// column and characters, and add the bytes to the collected word (but see below).
// The caller has checked PlainWordRunPossible.
TPlainWord TakePlainWordRun(CompilerRun& run, const TPlainWordTable& table) {
  TSourceBuffer& sb = run.Source;
  const std::string& data = sb.Data;
  const std::size_t start = sb.Position;
  const std::array<std::uint8_t, 256>& kinds = table.Word;
  // The block's closing NUL is no plain byte: it ends the scan at the end of the source.
  const char* const bytes = data.c_str();
  // Letters and digits that the table takes as they are change nothing of `common`.
  std::size_t end = table.LettersAndDigitsAsIs ? SkipAsciiLettersAndDigits(data, start) : start;
  std::uint8_t common = TPlainWordTable::kPlainWordByte | TPlainWordTable::kWrittenAsIs;
  while (const std::uint8_t kind = kinds[static_cast<std::uint8_t>(bytes[end])]) {
    common &= kind;
    ++end;
  }
  TPlainWord word{std::string_view(bytes + start, end - start)};
  if (word.Bytes.empty()) return word;
  const auto k = static_cast<std::int32_t>(word.Bytes.size());
  AdvanceReaderWindow(sb, end);
  run.Passes.OutputColumn += k;
  run.Compile.OutputCharCount += k;
  TLinkWriterState& lw = run.LinkWriter;
  lw.LastEmittedChar = sb.NextChar;
  // Most words are whole here and name no index entry. The separator after such a word has
  // the link writer write it unchanged, with nothing written in between: the separator's step
  // writes the two together, without collecting the word first. A line end after it ends the
  // word before anything else is written as well, so the word is written at once; unless a blank
  // is a letter, when the blank a soft line end reads as goes on with the word.
  if (NothingCollected(lw)) {
    const bool separator = PlainSeparatorNext(run, table);
    if ((separator || (LineEndNext(sb) && !run.IniValues.IsWordChar[' '])) &&
        !LinkEntryPossible(run, word.Bytes)) {
      word.Uncollected = true;
      word.AsItStands = (common & TPlainWordTable::kWrittenAsIs) != 0;
      word.BeforeLineEnd = !separator;
      return word;
    }
  }
  lw.MarkedExpression.append(word.Bytes);
  return word;
}

// Words with their separators that go out as they stand, not yet appended: consecutive ones lie
// side by side in the source, and a line of them is appended in one piece when anything else is
// to be written (or the road stops).
struct TPlainOutput {
  const char* From = nullptr;
  std::size_t Size = 0;
  // WrittenAsItStands of a blank, the most common separator, asked once for the road: of what
  // it depends on only the link writer changes anything (a popup's text), and it is asked again
  // after the link writer had a separator.
  bool BlankAsItStands = false;
};

void FlushPlainOutput(CompilerRun& run, TPlainOutput& pending) {
  if (pending.Size == 0) return;
  Target(run).WriteTextAsItStands(run, {pending.From, pending.Size});
  pending.Size = 0;
}

// Adds the source bytes [from, to) to what goes out as it stands.
void AddPlainOutput(CompilerRun& run, TPlainOutput& pending, const char* from, const char* to) {
  if (from == to) return;
  if (pending.From + pending.Size != from) {
    FlushPlainOutput(run, pending);
    pending.From = from;
  }
  pending.Size += static_cast<std::size_t>(to - from);
}

// The common case of the steps below in one scan: words that are written as they stand and
// name no index entry, each with a separator after it that is written as it stands too. For
// them those steps only move the window, count, and pass the source bytes on unchanged (a long
// line breaking after a blank). Stops before the first word that is anything else, and leaves
// it to them. The link writer must hold no word. Returns whether it took anything.
bool TakeWordsAsTheyStand(CompilerRun& run, const TPlainWordTable& table, TPlainOutput& pending) {
  constexpr std::uint8_t kAsIs = TPlainWordTable::kPlainWordByte | TPlainWordTable::kWrittenAsIs;
  TSourceBuffer& sb = run.Source;
  const std::string& data = sb.Data;
  // The block's closing NUL is neither a word byte nor a separator: it ends the scan.
  const char* const bytes = data.c_str();
  const std::size_t start = sb.Position;
  const bool blankAsIs = pending.BlankAsItStands && table.Separator[' '];
  const TCompileContext& cx = run.Compile;
  const bool formatMode = run.Markup.FormatMode;
  const std::int32_t breakColumn = Traits(run).LineBreakColumn;
  std::int32_t column = run.Passes.OutputColumn;
  std::size_t at = start;
  std::size_t unsent = start;  // taken bytes from here on are not yet in `pending`
  for (;;) {
    std::size_t end = at;
    while (table.Word[static_cast<std::uint8_t>(bytes[end])] == kAsIs) ++end;
    const auto b = static_cast<std::uint8_t>(bytes[end]);
    if (b == ' ' ? !blankAsIs : !table.SeparatorAsIs[b]) break;
    if (end == at) {
      // A separator right after another one (or whatever stood before): the blank after a
      // footnote's end is dropped.
      const std::uint8_t before =
          at == start ? sb.NextChar : static_cast<std::uint8_t>(bytes[at - 1]);
      if (b == ' ' && cx.FootnoteMarkersSet && before == cx.FootnoteEndChar) break;
    } else if (LinkEntryPossible(run, std::string_view(bytes + at, end - at))) {
      break;
    }
    column += static_cast<std::int32_t>(end - at) + 1;
    at = end + 1;
    if (b == ' ' && column > breakColumn && formatMode) {
      AddPlainOutput(run, pending, bytes + unsent, bytes + at);
      FlushPlainOutput(run, pending);
      Target(run).WriteLayoutLineEnd(run);
      column %= 8;
      unsent = at;
    }
  }
  if (at == start) return false;
  AddPlainOutput(run, pending, bytes + unsent, bytes + at);
  AdvanceReaderWindow(sb, at);
  run.Passes.OutputColumn = column;
  run.Compile.OutputCharCount += static_cast<std::int32_t>(at - start);
  run.LinkWriter.LastEmittedChar = sb.NextChar;
  return true;
}

// A blank or punctuation after a word in the middle of a line: it goes straight to the link
// writer, which ends the collected word there, as the character-by-character road would hand
// it on. A word left uncollected is written here with it, in one piece where both stand as
// they are.
bool TakePlainSeparator(CompilerRun& run, const TPlainWordTable& table, const TPlainWord& word,
                        TPlainOutput& pending) {
  if (word.BeforeLineEnd) {
    // What ending the word at the line end writes; the line end is left to the caller.
    if (word.AsItStands) {
      AddPlainOutput(run, pending, word.Bytes.data(), word.Bytes.data() + word.Bytes.size());
    } else {
      FlushPlainOutput(run, pending);
      Target(run).WriteText(run, word.Bytes);
    }
    return false;
  }
  // An uncollected word was only left so when its separator is taken here.
  if (!word.Uncollected && !PlainSeparatorNext(run, table)) return false;
  TSourceBuffer& sb = run.Source;
  const auto b = static_cast<std::uint8_t>(sb.Data[sb.Position]);
  sb.PrevChar = sb.CurChar;
  sb.CurChar = sb.NextChar;
  sb.NextChar = b;
  ++sb.Position;
  std::int32_t& column = run.Passes.OutputColumn;
  ++column;
  ++run.Compile.OutputCharCount;
  // A long line breaks after the blank, as the character filter breaks it: the column is
  // judged before a link that the blank ends adds its width.
  const bool lineBreak = b == ' ' && column > Traits(run).LineBreakColumn && run.Markup.FormatMode;
  TLinkWriterState& lw = run.LinkWriter;
  const TTargetWriter& target = Target(run);
  if (NothingCollected(lw)) {
    // What the link writer does with the word and the separator when it has collected nothing.
    lw.LastEmittedChar = b;
    if (word.Uncollected && word.AsItStands &&
        (b == ' ' ? pending.BlankAsItStands : WrittenAsItStands(run, b))) {
      // The separator follows the word in the source.
      AddPlainOutput(run, pending, word.Bytes.data(), word.Bytes.data() + word.Bytes.size() + 1);
    } else {
      FlushPlainOutput(run, pending);
      if (word.Uncollected) {
        if (word.AsItStands)
          target.WriteTextAsItStands(run, word.Bytes);
        else
          target.WriteText(run, word.Bytes);
      }
      target.WriteTextChar(run, b);
    }
  } else {
    FlushPlainOutput(run, pending);
    EmitLinkedChar(run, b);
    pending.BlankAsItStands = WrittenAsItStands(run, ' ');
  }
  if (lineBreak) {
    FlushPlainOutput(run, pending);
    target.WriteLayoutLineEnd(run);
    column %= 8;
  }
  return true;
}

// The plain words at the read position, once the road is known to be open for them (see
// TakePlainText); `table` is PlainWordBytes(run).
bool TakePlainWords(CompilerRun& run, const TPlainWordTable& table) {
  bool taken = false;
  // What a separator reaches, the link writer, changes only two of the conditions tested above
  // (and none of the table's): it may leave a phrase link open, or switch a toggle as it copies
  // a heading's title. The rest stay as they are until the road stops at a byte it cannot take.
  TPlainOutput pending;
  pending.BlankAsItStands = WrittenAsItStands(run, ' ');
  do {
    if (NothingCollected(run.LinkWriter) && TakeWordsAsTheyStand(run, table, pending)) taken = true;
    const TPlainWord word = TakePlainWordRun(run, table);
    if (!TakePlainSeparator(run, table, word, pending)) {
      FlushPlainOutput(run, pending);
      return taken || !word.Bytes.empty();
    }
    taken = true;
  } while (run.LinkWriter.OpenLinkEnd == 0 && !run.SourceText.ToggleChanged);
  FlushPlainOutput(run, pending);
  return true;
}

// Plain text in the middle of a line, words and the blanks or punctuation after them, without
// the layers of the general road. Returns false when nothing could be taken this way.
bool TakePlainText(CompilerRun& run) {
  return PlainWordRunPossible(run) && TakePlainWords(run, PlainWordBytes(run));
}

// The rest of a heading's title line in one step, up to the first byte that is not plain text
// written as it stands, as the character-by-character road takes it: a title collects no word
// for links, so each byte is written as it comes (a long line breaking after a blank), and
// goes into the heading's text.
bool TakeTitleText(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  TSourceBuffer& sb = run.Source;
  const auto emit = run.OutputFilter.EmitSourceChar;
  if (!cx.HeadingTextPending || !run.Markup.CollectingHeading || sb.NextChar == kCr ||
      !NothingCollected(run.LinkWriter) || (emit != nullptr && emit != EmitRunningChar) ||
      !RoadOpenInHeadingOrNot(run))
    return false;
  // A blank after a footnote's end is the road's: it may be dropped.
  if (cx.FootnoteMarkersSet && sb.NextChar == cx.FootnoteEndChar) return false;
  constexpr std::uint8_t kAsIs = TPlainWordTable::kPlainWordByte | TPlainWordTable::kWrittenAsIs;
  const TPlainWordTable& table = PlainWordBytes(run);
  const bool blankAsIs = table.Separator[' '] && WrittenAsItStands(run, ' ');
  const bool formatMode = run.Markup.FormatMode;
  const std::int32_t breakColumn = Traits(run).LineBreakColumn;
  const std::string& data = sb.Data;
  // The block's closing NUL is no plain byte: it ends the scan at the end of the source.
  const char* const bytes = data.c_str();
  const std::size_t start = sb.Position;
  const TTargetWriter& target = Target(run);
  std::int32_t column = run.Passes.OutputColumn;
  std::size_t at = start;
  std::size_t unsent = start;  // taken bytes from here on are not yet written
  for (;; ++at) {
    const auto b = static_cast<std::uint8_t>(bytes[at]);
    if (b == ' ' ? !blankAsIs : table.Word[b] != kAsIs && !table.SeparatorAsIs[b]) break;
    ++column;
    if (b == ' ' && column > breakColumn && formatMode) {
      target.WriteTextAsItStands(run, {bytes + unsent, at + 1 - unsent});
      target.WriteLayoutLineEnd(run);
      column %= 8;
      unsent = at + 1;
    }
  }
  if (at == start) return false;
  if (at > unsent) target.WriteTextAsItStands(run, {bytes + unsent, at - unsent});
  const std::size_t n = at - start;
  if (cx.HeadingText.size() < kHeadingTextMax)
    cx.HeadingText.append(bytes + start, std::min(n, kHeadingTextMax - cx.HeadingText.size()));
  cx.HeadingTextLength += static_cast<std::int32_t>(n);
  cx.OutputCharCount += static_cast<std::int32_t>(n);
  run.Passes.OutputColumn = column;
  AdvanceReaderWindow(sb, at);
  run.LinkWriter.LastEmittedChar = sb.NextChar;
  return true;
}

// The number of CR LF pairs at `at`.
std::size_t LineEndPairsAt(const std::string& data, std::size_t at) {
  std::size_t n = 0;
  while (at + 1 < data.size() && data[at] == '\r' && data[at + 1] == '\n') {
    ++n;
    at += 2;
  }
  return n;
}

// A line end (CR LF) in the middle of running text, or a paragraph's end (empty lines after
// it), with a plain word on the next line, taken in one step as the character-by-character road
// takes it: the line end ends the word before it (or goes out as a blank where it is no word
// space), the empty lines are counted, the next line starts with no indentation, list
// character or open list, so only its pending line ends are written, and its first word goes
// on the plain road. Anything else after the line end is left to that road.
bool TakeLineEnd(CompilerRun& run, bool lineEndIsSpace) {
  TSourceBuffer& sb = run.Source;
  TCompileContext& cx = run.Compile;
  TMarkupState& m = run.Markup;
  const std::string& data = sb.Data;
  const std::size_t at = sb.Position;
  if (at + 2 >= data.size() || data[at] != '\r' || sb.LineEndCount != 0 || m.ListLevel != 0 ||
      !PlainWordRunPossible(run))
    return false;
  const std::size_t pairs = LineEndPairsAt(data, at);
  // A blank that is a letter does not end the word or address before the line end, which then
  // goes on past the empty lines: that is the road's.
  if (pairs == 0 || at + 2 * pairs >= data.size() || run.IniValues.IsWordChar[kCr] ||
      run.IniValues.IsWordChar[' '])
    return false;
  const auto first = static_cast<std::uint8_t>(data[at + 2 * pairs]);
  // A list character begins a list item (IsListChar for input that is not WordStar's).
  const TPlainWordTable& table = PlainWordBytes(run);
  if (table.Word[first] == 0 || first == '.' || first == run.Reader.SoftSpaceChar ||
      run.Ini.ListChars.find(static_cast<char>(first)) != std::string::npos)
    return false;
  // The line end: its read, the end of the word before it, and a column back at 0.
  ReadLineEndPair(run);
  const std::uint8_t last = sb.CurChar;
  TLinkWriterState& lw = run.LinkWriter;
  const auto emit = run.OutputFilter.EmitSourceChar;
  bool handedOn = false;  // whether the character filter had the line end, which may open a link
  if (!lineEndIsSpace && sb.LineEndCount == 0 && last != ' ' && last != kCr &&
      last != run.Reader.SoftSpaceChar) {
    FilterOutputChar(run, ' ');
    handedOn = true;
  } else if (run.IniValues.IsWordChar[last] || lw.CollectingUrl) {
    // With no word collected, ending it only marks that nothing went out last.
    if (NothingCollected(lw) && !run.IniValues.IsWordChar[0] && !run.SourceText.ToggleChanged &&
        (emit == nullptr || emit == EmitRunningChar)) {
      lw.LastEmittedChar = 0;
    } else {
      FlushCharOutput(run);
      handedOn = true;
    }
  }
  run.Passes.OutputColumn = 0;
  // A link the word began, or anything else the end of the word started, is the road's.
  if (handedOn && !PlainRoadOpen(run)) return true;
  // The empty lines: only counted, as nothing is written for them until the next line starts.
  for (std::size_t k = 1; k < pairs; ++k) ReadLineEndPair(run);
  // The next line's start; reading its first byte would only clear the dot-line mark.
  run.Reader.DotLineMark = false;
  NewLine(run);
  WriteSourceLineEnd(run);
  m.PendingLineEnds = 0;
  m.IndentLevel = 0;
  cx.LineStartPending = false;
  // Only what the character filter does may change what the table depends on.
  return TakePlainWords(run, handedOn ? PlainWordBytes(run) : table);
}

// The rest of a dot line up to its line end in one step, as the character-by-character road
// would collect it: the bytes only move the reading window and go into the line's buffer. The
// byte that would overflow the buffer is left to that road, which reports it.
bool TakeDotLineRest(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  TSourceBuffer& sb = run.Source;
  if (!cx.PlainTextShortcut || !cx.DotLineActive || cx.InRawBlock || run.Switches.WordStarInput ||
      run.Switches.DebugEcho || sb.NextChar == kCr || run.LinkWriter.OpenLinkEnd != 0)
    return false;
  const std::string& data = sb.Data;
  const std::size_t start = sb.Position;
  if (start >= data.size() || cx.DotLineBuffer.size() >= kDotLineMax) return false;
  std::size_t length = std::min(data.size() - start, kDotLineMax - cx.DotLineBuffer.size());
  const char* const from = data.data() + start;
  for (const int end : {int{kCr}, 0x0A})
    if (const void* hit = std::memchr(from, end, length))
      length = static_cast<std::size_t>(static_cast<const char*>(hit) - from);
  if (length == 0) return false;
  cx.DotLineBuffer.append(from, length);
  AdvanceReaderWindow(sb, start + length);
  return true;
}

}  // namespace

bool UserBreakRequested(const CompilerRun& run) {
  return run.UserBreakRequested != nullptr && run.UserBreakRequested->load();
}

void CheckUserBreak(CompilerRun& run) {
  if (!UserBreakRequested(run)) return;
  WriteMessage(run, MessageId::UserBreak, false);
  run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::UserBreak));
}

void RunOutputPass(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  TSourceBuffer& sb = run.Source;
  const bool wordStar = run.Switches.WordStarInput;
  const bool lineEndIsSpace = Traits(run).LineEndIsWordSpace;
  while (!SourceEof(run)) {
    if (cx.InRawBlock) {
      RawBlockStep(run);
      continue;
    }
    if (TakeLineEnd(run, lineEndIsSpace) || TakePlainText(run) || TakeTitleText(run) ||
        TakeDotLineRest(run))
      continue;
    ReadSourceChar(run);
    const bool on = run.Reader.ConditionOn;
    if (on && run.LinkWriter.OpenLinkEnd != 0 && sb.Position >= run.LinkWriter.OpenLinkEnd)
      CloseOpenLink(run);
    const std::uint8_t p = sb.CurChar, pp = sb.PrevChar;
    if (sb.NextChar == kCr) {
      if (cx.DotLineActive) {
        EndDotLine(run);
        if (cx.InRawBlock) continue;
      } else if (run.Reader.ConditionOn && !run.Tables.TableOpen) {
        if (cx.LineStartPending && !run.LineDrawing.LineDrawingActive && cx.LineListChar != kCr &&
            cx.LineIndent > 0) {
          CheckListIndent(run);
          cx.LineStartPending = false;
        }
        if (wordStar && !run.LineDrawing.LineDrawingActive && p == '-' &&
            PeekBufferChar(run) != '.') {
          // A hyphenated word goes on on the next line: the line end vanishes.
          sb.NextChar = 0;
          if (sb.LineEndCount > 0) --sb.LineEndCount;
        } else if (!lineEndIsSpace && sb.LineEndCount == 0 && !cx.HeadingTextPending &&
                   !run.LineDrawing.LineDrawingActive && p != ' ' && p != kCr &&
                   p != run.Reader.SoftSpaceChar) {
          // A soft line end joins two lines; where a line end is no word space, the blank
          // goes out at the end of the line, before any markup of the next one.
          FilterOutputChar(run, ' ');
        } else if (run.IniValues.IsWordChar[p] || run.LinkWriter.CollectingUrl) {
          // An address that ends in a point takes no word of the next line into itself.
          FlushCharOutput(run);
        }
      }
    }
    const std::uint8_t c = sb.NextChar;
    if (cx.HeadingTextPending && run.Reader.ConditionOn && !cx.DotLineActive && c != 0) {
      const bool dotStart = p == kCr && run.Reader.DotLineMark;
      if (c == kCr) {
        // Only a soft line end inside the heading joins its lines with a blank; the line end of
        // the heading's dot line and the one that ends the heading add nothing.
        if (sb.LineEndCount == 0 && !wordStar) {
          if (cx.HeadingText.size() < kHeadingTextMax) cx.HeadingText += ' ';
          ++cx.HeadingTextLength;
        }
      } else if (!dotStart) {
        if (cx.HeadingText.size() < kHeadingTextMax) cx.HeadingText.push_back(static_cast<char>(c));
        ++cx.HeadingTextLength;
      }
    }
    if (p == kCr && c != kCr && c != 0) NewLine(run);
    if (cx.DotLineActive) {
      if (cx.DotLineBuffer.size() >= kDotLineMax) {
        run.Reporter.ReportSourceError(MessageId::DotCommandTooLong);
        run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::SourceStructureWrong));
      }
      cx.DotLineBuffer.push_back(static_cast<char>(c));
    } else if (p == kCr && run.Reader.DotLineMark) {
      cx.DotLineActive = true;
      cx.AfterHeadingLine = false;
      if (!wordStar && run.Switches.SoftLineEnds && !SourceLineEndsKept(run) &&
          run.Reader.ConditionOn && !IsSentenceEndChar(pp) && sb.LineEndCount < 255)
        ++sb.LineEndCount;
    } else if (run.Reader.ConditionOn) {
      if (run.Tables.TableOpen) {
        ScanTableCell(run);
      } else {
        ProcessLineStart(run, c);
        if (c != kCr) ++cx.OutputCharCount;
      }
    }
  }
  // A dot line on the last line, with no line end after it, is still a command: the heading
  // pass counted a heading there, and the links to its page would lead nowhere.
  if (cx.DotLineActive) EndDotLine(run);
}

}  // namespace skeldon
