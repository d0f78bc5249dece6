#include "formatter/formatting/line_ends.h"

#include <algorithm>

#include "formatter/common/formatted_file.h"
#include "formatter/formatting/dot_commands.h"
#include "formatter/formatting/format_messages.h"
#include "formatter/formatting/format_run.h"

namespace tavrel {

void CloseLine(FormatRun& run) {
  LineStream& s = run.Cur();
  s.HeldLen = 0;
  s.HeldBeforeZone = 0;
  s.Overflow = 0;
  s.NoBreak = false;
  ResetLineCounters(run);
  s.Line.Position = 0;  // also when no indentation is written (template text)
  if (run.CurrentStream == OutputStream::kText) {
    run.Dot.ParagraphStart = true;
    if (!run.Dot.TemplateOutput) WriteLineIndent(run, 0);
  } else if (run.Reader.IndentNextNoteLine) {
    WriteLineIndent(run, 0);
    run.Reader.IndentNextNoteLine = false;
  }
}

void WriteLineIndent(FormatRun& run, int slot) {
  LineStream& s = run.Cur();
  ResetLineCounters(run);
  const int cw = slot == 0 ? s.ColWidth : s.PrevColWidth;
  int32_t indent = 0;
  if (run.CurrentStream == OutputStream::kText) {
    DotState& d = run.Dot;
    const uint8_t first = run.Reader.NextChar();
    // A dot line takes no room: the paragraph start carries over to the line after it.
    // So does the end of an included file: the including file goes on after it.
    const bool nothing_follows =
        !run.Reader.Pushed && (run.Reader.EofRead || run.Reader.AllBytesRead());
    const bool dot_line =
        slot == 0 && ((first == kDotLineMark && (run.Reader.Pushed || run.Reader.DotLineFollows)) ||
                      nothing_follows);
    if (d.ParagraphMargin <= 0 && d.LeftMargin <= 0) {
      indent = slot == 1 ? s.PrevStartPos : s.TypedIndentPos;
    } else {
      int margin = d.ParagraphStart ? d.ParagraphMargin : d.LeftMargin;
      if (margin < 0) margin = 0;
      if ((d.ParagraphStart && first == kCarriageReturn) || dot_line)
        indent = 0;
      else
        indent = cw * margin;
    }
    if (!dot_line) d.ParagraphStart = false;
  } else {
    indent = NoteMarkColumns(run) * cw;
    for (int i = 0; i < run.Reader.MarginWidth - 1; ++i) EmitChar(run, kColumnMark);
  }
  if (cw > 0) {
    const int count = indent / cw;
    s.Line.Position = indent;
    for (int i = 0; i < count; ++i) EmitChar(run, kColumnMark);
    s.IndentChars = count;
    s.Line.Characters = count;
  }
}

void WriteHeldAsIs(FormatRun& run) {
  LineStream& s = run.Cur();
  const int len = s.HeldLen;
  s.HeldLen = 0;
  s.HeldBeforeZone = 0;
  if (std::all_of(s.index_mark_end.begin() + 1, s.index_mark_end.begin() + 1 + len,
                  [](uint32_t mark) { return mark == 0; })) {
    if (len > 0) EmitHeldText(run, s.held.data() + 1, len);
    return;
  }
  // The marks' pages are resolved between the characters: from a copy of what was held.
  const auto held = s.held;
  const auto marks = s.index_mark_end;
  EmitHeldRange(run, held.data(), marks.data(), 1, len);
}

void EndLine(FormatRun& run) {
  const bool empty_line = run.Run.LastWritten == kLineFeed;
  EmitChar(run, kCarriageReturn);
  EmitChar(run, kLineFeed);
  AdvanceLineBy(run, empty_line ? 1 : 0);
  CloseLine(run);
}

namespace {

// Empties the held text of a stream whose line has been written up to its end.
void ClearHeld(LineStream& s) {
  s.HeldLen = 0;
  s.HeldBeforeZone = 0;
  s.Overflow = 0;
  s.NoBreak = false;
  s.PendingPos = 0;
  s.PendingCount = 0;
  s.PendingSoft = 0;
}

// Ends a line that could not be broken where it is; the next line gets its indentation when
// line ends were held back (indent_next).
void EndUnbrokenLine(FormatRun& run, bool indent_next) {
  EmitChar(run, kCarriageReturn);
  EmitChar(run, kLineFeed);
  AdvanceLineBy(run, 0);
  ResetLineCounters(run);
  run.Cur().Line.Position = 0;
  if (indent_next && run.CurrentStream == OutputStream::kText) {
    run.Dot.ParagraphStart = true;
    WriteLineIndent(run, 0);
  }
}

// The print attributes of the current stream that are on.
void StreamAttributes(FormatRun& run, bool& underline, bool& italic, bool& bold) {
  const WriterStream& w = run.Writer.Streams[run.CurrentStream];
  underline = w.Underline != 0;
  italic = w.Italic != 0;
  bold = w.Bold != 0;
}

// Writes the toggles of the attributes that are on (underline, italic, bold), switching
// the font slot for italic and bold as a typed toggle does.
void WriteBreakAttributes(FormatRun& run, bool underline, bool italic, bool bold) {
  if (underline) EmitChar(run, kUnderlineToggle);
  if (italic) {
    EmitChar(run, kItalicToggle);
    ToggleSlotStyle(run, kItalicToggle);
  }
  if (bold) {
    EmitChar(run, kBoldToggle);
    ToggleSlotStyle(run, kBoldToggle);
  }
}

// Ends a line broken inside held text: a soft hyphen (hyphen), a blank (blank), the attributes
// that are on closed and opened again around the soft line end, and the new line's indentation
// (slot 1 when line ends were held back, see WriteLineIndent).
void EndBrokenLine(FormatRun& run, bool hyphen, bool blank, int indent_slot) {
  if (hyphen) EmitChar(run, kSoftHyphen);
  bool underline = false, italic = false, bold = false;
  StreamAttributes(run, underline, italic, bold);
  WriteBreakAttributes(run, underline, italic, bold);
  if (blank) EmitChar(run, ' ');
  EmitChar(run, kSoftLineEnd);
  EmitChar(run, kLineFeed);
  AdvanceLineBy(run, 2);
  WriteLineIndent(run, indent_slot);
  WriteBreakAttributes(run, underline, italic, bold);
}

// Writes count line ends that were held back while the line overflowed; bit i of soft set: the
// i-th was a soft line end of the document, which the run keeps.
void WriteHeldBackLineEnds(FormatRun& run, int count, uint32_t soft) {
  for (int i = 0; i < count; ++i) {
    if (i < 32 && (soft >> i & 1u) != 0) {
      EmitKeptSoftLineEnd(run);
    } else {
      EmitChar(run, kCarriageReturn);
      EmitChar(run, kLineFeed);
    }
    AdvanceLineBy(run, 0);
    if (run.CurrentStream == OutputStream::kText) {
      run.Dot.ParagraphStart = true;
      WriteLineIndent(run, 0);
    } else {
      ResetLineCounters(run);
    }
  }
}

}  // namespace

void WriteUnbrokenLine(FormatRun& run) {
  LineStream& s = run.Cur();
  EmitHeldRange(run, s.held.data(), s.index_mark_end.data(), 1, s.HeldLen);
  const int pending = s.PendingCount;
  ClearHeld(s);
  EndUnbrokenLine(run, pending > 0);
}

void EndLineAtHeldBackEnds(FormatRun& run, const LineStream& was) {
  EmitHeldRange(run, was.held.data(), was.index_mark_end.data(), 1, was.PendingPos);
  ClearHeld(run.Cur());
  WriteHeldBackLineEnds(run, was.PendingCount, was.PendingSoft);
}

void EndLineBrokenAt(FormatRun& run, const LineStream& was, int q, uint8_t last, bool hyphen,
                     bool blank) {
  EmitHeldRange(run, was.held.data(), was.index_mark_end.data(), 1, q - 1);
  EmitHeldChar(run, last, was.index_mark_end[q]);
  ClearHeld(run.Cur());
  EndBrokenLine(run, hyphen, blank, was.PendingCount > 0 ? 1 : 0);
}

void EndSoftLine(FormatRun& run, bool kept) {
  if (kept) {
    EmitKeptSoftLineEnd(run);
  } else {
    EmitChar(run, kSoftLineEnd);
    EmitChar(run, kLineFeed);
  }
  AdvanceLineBy(run, 0);
  ResetLineCounters(run);
  run.Cur().Line.Position = 0;
}

void EndLineAfterHeld(FormatRun& run, int count, uint32_t soft) {
  LineStream& s = run.Cur();
  if (s.HeldLen > 0) WriteHeldAsIs(run);
  s.Overflow = 0;
  WriteHeldBackLineEnds(run, count, soft);
}

// ---- line services ----

namespace {

void NotePictures(FormatRun& run, const uint8_t* text, int n) {
  LineStream& s = run.Cur();
  s.TallestPicture = std::max(s.TallestPicture, run.Dot.GraphicsChars.TallestOf(text, n));
}

}  // namespace

void EmitChar(FormatRun& run, uint8_t c) {
  run.Writer.CurrentStream = run.CurrentStream;
  run.Writer.PutOutputChar(c);
  run.Run.LastWritten = c;
  if (c == ' ' || c == kCarriageReturn) run.Cur().WrittenTailLen = 0;
}

void EmitTextChar(FormatRun& run, uint8_t c) {
  run.Writer.CurrentStream = run.CurrentStream;
  run.Writer.PutTextChar(c);
  run.Run.LastWritten = c;
  NotePictures(run, &c, 1);
  run.Cur().NoteWritten(&c, 1);
}

void EmitCodePage437Char(FormatRun& run, uint8_t c) {
  run.Writer.CurrentStream = run.CurrentStream;
  run.Writer.PutCodePage437Char(c);
  run.Run.LastWritten = c;
  run.Cur().NoteWritten(&c, 1);
}

void EmitKeptSoftLineEnd(FormatRun& run) {
  run.Writer.SoftLineEndKept = true;
  EmitChar(run, kCarriageReturn);
  run.Writer.SoftLineEndKept = false;
  EmitChar(run, kLineFeed);
}

void EmitHeldText(FormatRun& run, const uint8_t* text, int n) {
  run.Writer.CurrentStream = run.CurrentStream;
  run.Writer.PutTextChars(text, n);
  run.Run.LastWritten = text[n - 1];
  NotePictures(run, text, n);
  run.Cur().NoteWritten(text, n);
}

void EmitHeldRange(FormatRun& run, const uint8_t* held, const uint32_t* marks, int from, int to) {
  while (from <= to) {
    // A stretch at which no index mark ends goes to the writer at once.
    int end = from;
    while (end <= to && marks[end] == 0) ++end;
    if (end > from) EmitHeldText(run, held + from, end - from);
    if (end <= to) EmitHeldChar(run, held[end], marks[end]);
    from = end + 1;
  }
}

void EmitHeldChar(FormatRun& run, uint8_t c, uint32_t indexMark) {
  EmitTextChar(run, c);
  if (indexMark != 0) ResolveIndexMarks(run, indexMark);
}

void AdvanceLineBy(FormatRun& run, int slot) {
  // Told at the first line, not at the dot line: ".MT", ".MB" and ".PL" may pass through such
  // a state on their way to a sound page.
  if (run.Pages.PageLimit <= 0 && !run.Dot.NoPageRoomReported) {
    run.Dot.NoPageRoomReported = true;
    ReportError(run, MessageId::kPageLengthBelowMargins);
  }
  // A graphics character taller than its line makes the line as tall as its picture, as the
  // page engine prints it.
  if (LineStream& s = run.Cur(); s.TallestPicture > 0) {
    StreamPages& page = run.Pages.Streams[run.CurrentStream];
    page.PagePosition += std::max(0, s.TallestPicture - page.LineHeights[0]);
    s.TallestPicture = 0;
  }
  if (AdvanceLine(run.Pages, run.CurrentStream, slot, run.Messages)) run.Run.Stop = true;
}

void ResetLineCounters(FormatRun& run) {
  LinePosition& line = run.Cur().Line;
  line.Characters = 0;
  line.AtLineStart = 1;
  run.Cur().IndentChars = 0;
}

void FlushBufferedOutputLine(FormatRun& run) {
  // An empty buffer has no line to start: writing its fill would leave a stray line.
  const NoteLineBuffer& b = run.Writer.LineBuffer;
  if (b.Chars.empty() && b.Prefix.empty()) return;
  run.Writer.CurrentStream = OutputStream::kText;
  run.Writer.FlushBufferedLine();
  run.Writer.CurrentStream = run.CurrentStream;
}

int NoteMarkColumns(const FormatRun& run) { return NoteMarkWidth(run.Settings); }

}  // namespace tavrel
