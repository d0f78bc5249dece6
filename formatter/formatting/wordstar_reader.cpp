#include "formatter/formatting/wordstar_reader.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/formatted_file.h"
#include "formatter/common/messages.h"
#include "formatter/formatting/dot_commands.h"
#include "formatter/formatting/format_messages.h"
#include "formatter/formatting/format_run.h"
#include "formatter/formatting/line_ends.h"
#include "formatter/formatting/word_breaking.h"
#include "platform/text.h"

namespace tavrel {

namespace {

// One byte of the input; beyond the end (or at Ctrl-Z, the end of a text file) 26.
uint8_t ReadByte(FormatRun& run) {
  ReaderState& r = run.Reader;
  const int b = r.Input.Peek(r.InputPos);
  if (b < 0 || b == kEndOfInput) {
    r.InputPos = r.Input.size();
    r.EofRead = true;
    return kEndOfInput;
  }
  r.EofRead = false;
  ++r.InputPos;
  return static_cast<uint8_t>(b);
}

void QueueByte(ReaderState& r, uint8_t b) {
  // 255 places; a block asking for more only loses its surplus repetitions.
  if (r.QueueCount >= 255) return;
  ++r.QueueCount;
  r.Queue[r.QueueCount] = b;
}

bool CurrentFontProportional(const FormatRun& run) { return IsProportionalFont(run.Dot.Widths); }

// A byte inside a 0x1D block: blocks hold binary data, so a 0x1A there is data, not the end.
bool ReadBlockByte(ReaderState& r, uint8_t& b) {
  const int next = r.Input.Peek(r.InputPos);
  if (next < 0) return false;
  ++r.InputPos;
  b = static_cast<uint8_t>(next);
  return true;
}

// A 0x1D block: type, subtype, data, and the closing type, subtype, 0x1D.
void ReadBlock(FormatRun& run) {
  ReaderState& r = run.Reader;
  uint8_t type = 0, sub = 0, prev1 = 0, prev2 = 0;
  uint8_t ext_char = 0;
  for (int k = 1;; ++k) {
    uint8_t b = 0;
    if (!ReadBlockByte(r, b)) {
      // The rest of the file went into the block: say so rather than lose it quietly.
      ReportError(run, MessageId::kFileEndsInsideBlock);
      return;
    }
    if (k == 1)
      type = b;
    else if (k == 2)
      sub = b;
    else if (b == kTagMark && prev2 == type && prev1 == sub)
      break;
    if (type == 0x0A && k == 8) ext_char = b;
    if (type == 0x0A && k == 9) {
      const uint8_t c = CurrentFontProportional(run) ? kColumnMarkByte : ext_char;
      for (int i = 0; i < b; ++i) QueueByte(r, c);
    }
    if (type == 0x36 && k == 6) r.StyleLevel = b;
    prev2 = prev1;
    prev1 = b;
  }
  if (type == kAlternateFontTag) QueueByte(r, kAlternateFont);
  if (type == 0x36) r.ParagraphStyle = true;
}

// A plain byte of a WordStar document: bit 7 is WordStar's and is cleared. A letter of code
// page 850 turned into a print control that way is noted for the writer's message.
inline uint8_t DecodedByte(FormatRun& run, uint8_t b) {
  const uint8_t c = run.Reader.InputTable[b];
  if (b >= 0x80 && (c == kBoldToggle || c == kItalicToggle || c == kUnderlineToggle))
    run.Writer.TogglesFromHighBytes = true;
  return c;
}

uint8_t DecodeWordStarInFull(FormatRun& run) {
  ReaderState& r = run.Reader;
  uint8_t b = 0;
  if (QueueEmpty(r)) {
    r.QueueCount = 0;
    r.QueueRead = 1;
    b = ReadByte(run);
    while (b == kTagMark && !r.EofRead) {
      ReadBlock(run);
      if (!QueueEmpty(r)) break;
      if (AtInputEnd(run)) {
        r.EofRead = true;
        return kEndOfInput;
      }
      b = ReadByte(run);
    }
    if (r.EofRead) return kEndOfInput;
  }
  if (!QueueEmpty(r)) {
    // A queued extended character keeps its code (clearing bit 7 would turn an umlaut into
    // a control code); only the soft space becomes a column mark.
    b = r.Queue[r.QueueRead++];
    return b == kColumnMarkByte ? kColumnMark : b;
  }
  if ((b & 0x7F) == kEscape) {
    uint8_t c = ReadByte(run);
    if (r.EofRead) return kEndOfInput;
    const uint8_t end = ReadByte(run);  // the closing byte of the pair
    r.EofRead = false;
    if (c == kSectionSign437) c = kSectionChar;
    r.CodePage437Char = end == kEscapeEnd437 && c >= 0x80 ? c : 0;
    return c;
  }
  return DecodedByte(run, b);
}

// Soft spaces at a line's start (after its end, or after the column marks of its indentation)
// indent it; after text they only fill it.
bool SoftSpaceInText(uint8_t last) {
  return last != 0 && last != kCarriageReturn && last != kLineFeed && last != kSoftLineEnd &&
         last != kColumnMark;
}

// Nearly every byte of a document is neither a block, an escape pair nor the end: those get
// DecodeWordStarInFull's answer here, without going through its cases.
inline uint8_t DecodeWordStar(FormatRun& run) {
  ReaderState& r = run.Reader;
  const int b = QueueEmpty(r) ? r.Input.Peek(r.InputPos) : -1;
  if (b == kColumnMarkByte && SoftSpaceInText(r.LastDecoded) && !r.SoftSpacesAreColumns) {
    // WordStar's soft spaces inside a line fill it to its justified width: after a word they
    // are one blank, after a blank nothing, as this run fills and justifies its own lines.
    while (r.Input.Peek(r.InputPos) == kColumnMarkByte) ++r.InputPos;
    if (r.LastDecoded == ' ') return DecodeWordStar(run);  // the next byte is no soft space
    r.QueueCount = 0;
    r.QueueRead = 1;
    r.EofRead = false;
    return ' ';
  }
  if (b < 0 || b == kEndOfInput || b == kTagMark || (b & 0x7F) == kEscape)
    return DecodeWordStarInFull(run);
  r.QueueCount = 0;
  r.QueueRead = 1;
  r.EofRead = false;
  ++r.InputPos;
  return DecodedByte(run, static_cast<uint8_t>(b));
}

// The characters of a Windows text byte as the run holds them: the code page 850 byte of the
// character where that code page has it and the run gives the byte no meaning of its own (the
// soft line end, the page-note mark and the section sign take three); else a plain stand-in of
// one or more characters ("EUR", "...", a straight quote, a hyphen), never another letter. The
// five bytes Windows-1252 leaves undefined keep the display table's reading.
const std::array<std::string, 256>& WindowsTextTable() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    const auto held = [](std::optional<uint8_t> c) {
      return c && *c != kSoftLineEnd && *c != kPageNoteMark && *c != kSectionChar;
    };
    for (int b = 0; b < 256; ++b) {
      t[b].assign(1, static_cast<char>(DisplayTableInverse()[b]));
      const char32_t u = platform::to_unicode(platform::CodePage::cp1252, static_cast<uint8_t>(b));
      if (b < 0x80 || u < 0xA0) continue;
      if (const auto c = platform::from_unicode(platform::CodePage::cp850, u); held(c)) {
        t[b].assign(1, static_cast<char>(*c));
      } else if (const std::string_view text = platform::best_fit_text(u); !text.empty()) {
        t[b] = text;
      } else if (const auto fit = platform::best_fit(platform::CodePage::cp850, u); held(fit)) {
        t[b].assign(1, static_cast<char>(*fit));
      } else {
        t[b] = u == 0x00A1 ? "!" : "?";  // the inverted marks stand upright
      }
    }
    return t;
  }();
  return table;
}

// A Windows text byte: its first character now, the others queued for the next reads.
uint8_t FromWindowsText(ReaderState& r, uint8_t b) {
  const std::string& text = WindowsTextTable()[b];
  if (text.size() > 1) {
    r.QueueCount = 0;
    r.QueueRead = 1;
    for (size_t i = 1; i < text.size(); ++i) QueueByte(r, static_cast<uint8_t>(text[i]));
  }
  return static_cast<uint8_t>(text[0]);
}

uint8_t DecodePlain(FormatRun& run) {
  ReaderState& r = run.Reader;
  if (!QueueEmpty(r)) {
    r.EofRead = false;
    return r.Queue[r.QueueRead++];
  }
  uint8_t b;
  if (r.HavePushedByte) {
    r.HavePushedByte = false;
    b = r.PushedByte;
  } else {
    b = ReadByte(run);
    if (r.EofRead) return kEndOfInput;
    if (r.ColumnChar != 0 && b == r.ColumnChar) return kColumnMark;
    if (b == 9) return kColumnMark;
    if (r.ControlPrefix != 0 && b == r.ControlPrefix && !AtInputEnd(run)) {
      const uint8_t next = ReadByte(run);
      if (!r.EofRead) {
        if (next >= '@' && next <= 'Z') return static_cast<uint8_t>(next - 64);
        r.HavePushedByte = true;
        r.PushedByte = next;
      }
      r.EofRead = false;
    }
  }
  if (r.InputMode == InputReading::kWindows) return FromWindowsText(r, b);
  if (b == kSectionSign437) return kSectionChar;
  return b;
}

bool IsNoteMarker(const FormatRun& run, uint8_t c) {
  // CR and LF are never note markers: a bare ".FU" leaves CR as its marker pair.
  if (c == kCarriageReturn || c == kLineFeed) return false;
  return c == run.Notes.BeginMarker || c == run.Notes.EndMarker || c == run.Settings.NoteReturnChar;
}

void CollectMarginNote(FormatRun& run) {
  ReaderState& r = run.Reader;
  std::string& pending = run.Writer.LineBuffer.PendingPageNote;
  if (!pending.empty()) {
    ReportInfo(run, MessageId::kPageNoteSwallowed, {pending});
    ReportError(run, MessageId::kTwoPageNotesInOneLine);
    pending.clear();
  }
  r.MarginCollectAllowed = false;
  std::string text;
  while (true) {
    const uint8_t c = NextSourceChar(run);
    if (r.EofRead) break;
    if (c == r.MarginClose) break;
    text.push_back(static_cast<char>(c));
    if (text.size() >= 40) {
      text.pop_back();  // the 40th is dropped
      break;
    }
  }
  pending = text;
  r.MarginCollectAllowed = true;
}

void SetCurrentStream(FormatRun& run, OutputStream stream) {
  run.CurrentStream = stream;
  run.Writer.CurrentStream = stream;
}

bool AtLineStart(const FormatRun& run) {
  const LineStream& s = run.Streams[run.CurrentStream];
  if (run.Reader.LineStartFlag) return true;
  return !run.Reader.InSourceLine && s.HeldLen == 0 && s.Line.Characters <= s.IndentChars &&
         s.Line.AtLineStart;
}

// A soft line end while formatting is on ends the line after the text held in the zone,
// never before it: text that fits is written first; on a line that already runs past the
// margin the line end is held back for word breaking to write after its character, as a
// hard line end is. True when it was held back.
bool SoftLineEndHeldBack(FormatRun& run) {
  LineStream& s = run.Cur();
  if (s.HeldLen == 0) return false;
  if (s.Line.Position > s.RightMargin) {
    if (!run.Dot.HeadingInProgress) {
      const uint8_t next = NextSourceChar(run);
      if (next != kLineFeed && !run.Reader.EofRead) PushBack(run, next);
    }
    s.PendingPos = s.HeldLen;
    if (s.PendingCount < 32) s.PendingSoft |= 1u << s.PendingCount;
    ++s.PendingCount;
    return true;
  }
  WriteHeldAsIs(run);
  return false;
}

// A hard line end (a CR of the text) ends the current line of the current stream. On a line
// that runs past the margin, but not yet by enough to break it, it is held back for word
// breaking to write after its character, as a soft one is (SoftLineEndHeldBack).
void HardLineEnd(FormatRun& run) {
  LineStream& s = run.Cur();
  EndOpenIndexMarks(run);

  if (!run.Dot.TemplateOutput && !run.Dot.MacroExpanding) {
    if (run.CurrentStream == OutputStream::kText) {
      // The LF of the CR LF pair; a file with CR-only line ends keeps its next character.
      const uint8_t next = NextSourceChar(run);
      if (next != kLineFeed && !run.Reader.EofRead) PushBack(run, next);
    } else {
      run.Reader.NoteLineEnded = true;
    }
  }

  if (!run.Dot.ConditionalOutput) return;
  s.ZoneOn = true;

  // The heading's text is in the text stream: the line end of a note inside it is the note's.
  if (run.Dot.HeadingPending && run.CurrentStream == OutputStream::kText) {
    run.Dot.HeadingPending = false;
    run.Dot.TemplateOutput = true;
    FeedHeadingTemplatePart(run, 2);
    run.Dot.TemplateOutput = false;
    // Template text writes no indentation: the line after the heading gets its margin here.
    if (run.Run.LastWritten == kLineFeed && run.Dot.ConditionalOutput && !run.Dot.MacroExpanding &&
        !run.Run.Stop) {
      StartLine(run);
      WriteLineIndent(run, 0);
    }
    return;
  }

  if (s.Line.Position > s.RightMargin && s.HeldLen > 0) {
    if (s.PendingCount == 0 || s.HeldLen == s.PendingPos) {
      // The line overflows, but not yet by enough to break it: word breaking writes this
      // line end later, after the character it follows.
      if (run.CurrentStream == OutputStream::kText) StartLine(run);
      s.PendingPos = s.HeldLen;
      ++s.PendingCount;
      return;
    }
    // A line end is held back already, and text came after it: one held position cannot
    // place both, and moving the first one here would join its line to this one. The held
    // text is broken now, which writes the first line end where it belongs.
    ForceLineBreak(run, run.CurrentStream, false);
  }

  if (s.HeldLen > 0) WriteHeldAsIs(run);
  if (run.CurrentStream == OutputStream::kText) StartLine(run);
  EndLine(run);
}

// A line that begins ".:" is a text line of a formatted file read again: the ":" is taken
// from the input, and the text follows the mark.
bool TextLineMarkTaken(FormatRun& run) {
  ReaderState& r = run.Reader;
  if (r.Pushed || !QueueEmpty(r) || r.HavePushedByte || r.PendingLf) return false;
  if (r.Input.Peek(r.InputPos) != kTextLineMark) return false;
  ReadInputChar(run);
  return true;
}

}  // namespace

void SetInput(FormatRun& run, std::string bytes) {
  run.Reader.Input.OpenBytes(std::move(bytes));
  StartInput(run);
}

void StartInput(FormatRun& run) {
  ReaderState& r = run.Reader;
  r.InputPos = 0;
  r.EofRead = false;
  r.PendingLf = false;
  r.LastDecoded = 0;
  r.QueueCount = 0;
  r.QueueRead = 1;
  r.HavePushedByte = false;
  r.InputOpen = true;
}

uint8_t ReadInputChar(FormatRun& run) {
  ReaderState& r = run.Reader;
  uint8_t c;
  if (r.PendingLf) {
    r.PendingLf = false;
    r.EofRead = false;
    c = kLineFeed;
  } else {
    c = r.InputMode == InputReading::kWordStar ? DecodeWordStar(run) : DecodePlain(run);
    if (r.EofRead) {
      r.Current = c;
      return c;
    }
    // Input text may have LF-only line ends: a bare LF counts as CR LF.
    if (c == kLineFeed && r.LastDecoded != kCarriageReturn && r.LastDecoded != kSoftLineEnd) {
      r.PendingLf = true;
      c = kCarriageReturn;
    }
  }
  r.LastDecoded = c;
  r.Current = c;
  return c;
}

namespace {

// NextSourceChar where notes or margin notes may come.
uint8_t NextSourceCharWithNotes(FormatRun& run) {
  ReaderState& r = run.Reader;
  for (int guard = 0;; ++guard) {
    uint8_t c = ReadInputChar(run);
    if (r.EofRead) return c;
    if (run.Notes.InUse && IsNoteMarker(run, c) && !run.Run.Stop) {
      const bool in_notes = run.CurrentStream == OutputStream::kNotes;
      if (c == run.Settings.NoteReturnChar && c != run.Notes.BeginMarker &&
          c != run.Notes.EndMarker) {
        // Only a note has lines of its own to end: in the text (the closing guillemet of
        // code page 850 by default) it is a letter like any other.
        if (!in_notes) return c;
        r.NoteLineEnded = false;
        r.IndentNextNoteLine = true;
        FeedLineEnd(run);
      } else if (run.Notes.BeginMarker == run.Notes.EndMarker) {
        if (in_notes)
          EndNote(run);
        else
          BeginNote(run);
      } else if (c == run.Notes.BeginMarker) {
        if (in_notes) {
          AbortFormatting(run, 2);
          return kEndOfInput;
        }
        BeginNote(run);
      } else {
        if (!in_notes) {
          AbortFormatting(run, 3);
          return kEndOfInput;
        }
        EndNote(run);
      }
      continue;
    }
    if (r.MarginNotesOn && c == r.MarginOpen && r.MarginCollectAllowed) {
      CollectMarginNote(run);
      c = kPageNoteMark;
      r.Current = c;
    }
    return c;
  }
}

}  // namespace

uint8_t NextSourceChar(FormatRun& run) {
  // A document without notes and margin notes, the usual one, takes its characters as read.
  if (!run.Notes.InUse && !run.Reader.MarginNotesOn) return ReadInputChar(run);
  return NextSourceCharWithNotes(run);
}

void PushBack(FormatRun& run, uint8_t c) {
  run.Reader.Pushed = true;
  run.Reader.PushedChar = c;
}

void StartLine(FormatRun& run) {
  // Template text and macro bodies are fed, not read: no source line starts inside them,
  // and a line whose first character waits already has been started.
  if (run.Dot.TemplateOutput || run.Dot.MacroExpanding || run.Reader.Pushed) return;
  LineStream& s = run.Streams[OutputStream::kText];
  if (s.PendingCount == 0) {
    s.PrevStartPos = s.TypedIndentPos;
    s.PrevColWidth = s.ColWidth;
  }
  s.ColWidth = run.Dot.ColumnWidth;
  if (!run.Dot.HeadingInProgress) s.TypedIndentPos = 0;
  int count = 0;
  run.Reader.NoteJustEnded = false;
  uint8_t c = 0;
  bool have = false;
  while (!run.Run.Stop) {
    c = NextSourceChar(run);
    if (run.Reader.EofRead) break;
    // Beyond 250 columns the marks stay in the text: the indentation would pass any page.
    if ((c == kColumnMark || (run.Settings.HardToSoftSpaces && c == ' ')) && count < 250) {
      ++count;
      if (run.Reader.NoteJustEnded) break;
      continue;
    }
    have = true;
    break;
  }
  if (run.Reader.NoteJustEnded && count > 0) --count;
  s.TypedIndentCount = count;
  s.TypedIndentPos = count * run.Dot.ColumnWidth;
  if (have) PushBack(run, c);
}

void DispatchCharacter(FormatRun& run) {
  ReaderState& r = run.Reader;
  DotState& d = run.Dot;
  uint8_t c = r.Current;
  // Only the character of the pair itself: a character read ahead and pushed back in between
  // leaves the pair's character a character of the text's code page.
  const bool code_page_437 = r.CodePage437Char != 0 && r.CodePage437Char == c;
  r.CodePage437Char = 0;
  LineStream& s = run.Cur();
  const bool at_start = AtLineStart(run);
  if (c == kDotLineMark && !r.CollectingDot && at_start && TextLineMarkTaken(run)) {
    // The mark takes no room: the text after it starts the line.
    r.LineStartFlag = false;
    r.InSourceLine = true;
    return;
  }

  if (d.ConditionalOutput && !r.CollectingDot) {
    if (ApplyIndexMarks(run) == IndexMarkResult::kNormal)
      AdvanceCharPosition(
          run, code_page_437 && run.Settings.CodePage == 1 ? OtherCodePageWidthByte(c, false) : c);
    if (ControlsFont(r.Current)) ApplyFontControl(run);
    c = r.Current;
  }

  // The right-justify control is counted and then goes on like text: the page engine aligns
  // the rest of its line at the right margin (contents page numbers among them).
  if (c == kRightAlignMark && ++r.RightJustifyCount == 2)
    ReportError(run, MessageId::kTwoRightJustifyControls);
  switch (c) {
    case kInactiveSoftHyphen:
      break;
    case 7:
      if (d.ConditionalOutput) s.NoBreak = true;
      break;
    case kCarriageReturn: {
      if (r.CollectingDot) {
        HandleDotLine(run);
      } else if (run.CurrentStream == OutputStream::kText || !r.NoteLineEnded) {
        if (run.CurrentStream == OutputStream::kNotes) r.NoteLineEnded = true;
        HardLineEnd(run);
        if (run.CurrentStream == OutputStream::kText && d.ConditionalOutput)
          EndOpenStyleToggles(run);
      } else {
        // A line end typed inside a note runs on: the note is broken by word breaking.
        const uint8_t next = NextSourceChar(run);
        if (next != kLineFeed && !r.EofRead) PushBack(run, next);
        if (d.ConditionalOutput) {
          r.Current = ' ';
          DispatchCharacter(run);
        }
      }
      if (run.CurrentStream == OutputStream::kText && r.HyphenationCancelled) {
        r.HyphenationCancelled = false;
        AbortFormatting(run, 100);
      }
      r.LineStartFlag = true;
      r.InSourceLine = false;
      r.RightJustifyCount = 0;
      return;
    }
    case kSoftHyphen:
      if (!s.FormattingOn) {
        if (r.CollectingDot)
          AppendDotChar(run, c);
        else if (d.ConditionalOutput)
          EmitChar(run, c);
      } else if (d.ConditionalOutput) {
        r.DropNextBlank = true;
      }
      break;
    case kSoftLineEnd:
      if (r.CollectingDot) {
        HandleDotLine(run);
      } else if (d.ConditionalOutput) {
        if (s.FormattingOn && SoftLineEndHeldBack(run)) break;
        // Only a line that holds nothing is closed unseen: a line of text ends here, also the
        // first after a heading, whose template leaves the paragraph start set.
        if (s.FormattingOn && d.ParagraphStart && s.Line.Characters == 0) {
          CloseLine(run);
        } else {
          if (!d.HeadingInProgress) {
            const uint8_t next = NextSourceChar(run);
            if (next != kLineFeed && !r.EofRead) PushBack(run, next);
          }
          EndSoftLine(run, s.FormattingOn);
        }
      }
      break;
    default:
      if (c == ' ' && r.DropNextBlank) {
        r.DropNextBlank = false;
        break;
      }
      r.DropNextBlank = false;
      if (c == kDotLineMark && !r.CollectingDot && at_start) {
        if (s.HeldLen > 0) {
          r.DotLineFollows = true;
          ForceLineBreak(run, run.CurrentStream, s.PendingCount > 0);
          r.DotLineFollows = false;
        }
        r.CollectingDot = true;
        // Not = ".": g++ 12 warns falsely (-Wrestrict) there.
        r.DotLine.assign(1, static_cast<char>(kDotLineMark));
        break;
      }
      if (r.CollectingDot) {
        AppendDotChar(run, c);
        break;
      }
      if (d.ConditionalOutput && c != kTagMark) {
        if (code_page_437) {
          WriteOutHeldText(run);
          EmitCodePage437Char(run, c);
        } else if (s.FormattingOn) {
          AssembleWordChar(run);
        } else {
          EmitTextChar(run, c);
        }
      }
      break;
  }
  if (c != kLineFeed) r.LineStartFlag = false;
  if (c == kSoftLineEnd)
    r.InSourceLine = false;
  else if (c != kLineFeed && c != kColumnMark && c != ' ')
    r.InSourceLine = true;
}

namespace {

// Text characters that DispatchCharacter passes straight to word assembly when formatting is on
// and no dot line is being collected: printable ASCII without the dot, which may start a dot
// line. The blank is among them, with its own steps.
constexpr std::array<bool, 256> kPlainText = [] {
  std::array<bool, 256> plain{};
  for (int c = ' '; c < 127; ++c) plain[c] = c != kDotLineMark && !kIsFontControl[c];
  return plain;
}();

// The state in which ReadInputChar decodes a byte alone and DispatchCharacter sends a plain
// text character to word assembly with nothing else to do.
inline bool PlainTextRoad(const FormatRun& run) {
  const ReaderState& r = run.Reader;
  return !r.Pushed && !r.PendingLf && r.InputMode == InputReading::kWordStar && QueueEmpty(r) &&
         !r.CollectingDot && !r.ParagraphStyle && !r.MarginNotesOn && !run.Notes.InUse &&
         run.Dot.ConditionalOutput && !(run.IndexVolumes.Open && run.IndexVolumes.Count != 0) &&
         run.Streams[run.CurrentStream].FormattingOn;
}

}  // namespace

bool TakePlainText(FormatRun& run) {
  ReaderState& r = run.Reader;
  bool taken = false;
  // Each turn stands where the character loop asks whether to go on: the first time it has.
  while (!(taken && Stopped(run)) && PlainTextRoad(run)) {
    // Word assembly changes nothing the road depends on; it is asked again after a character
    // that went through word breaking, which does more.
    LineStream& s = run.Cur();
    for (;;) {
      const int b = r.Input.Peek(r.InputPos);
      if (b < 0 || b == kEndOfInput || b == kTagMark || (b & 0x7F) == kEscape) return taken;
      const uint8_t c = r.InputTable[b];
      if (!kPlainText[c] || (c == ' ' && r.DropNextBlank)) return taken;
      taken = true;
      // ReadInputChar's steps for the byte.
      r.QueueCount = 0;
      r.QueueRead = 1;
      r.EofRead = false;
      ++r.InputPos;
      r.LastDecoded = c;
      r.Current = c;
      // DispatchCharacter's and ProcessCharacter's.
      AdvanceCharPosition(run, c);
      r.DropNextBlank = false;
      bool full = false;  // the word buffer is full in the zone: assembly breaks the line
      if (!s.HoldWordChar(c)) {
        full = s.ZoneOn && s.Line.Position > s.ZoneStart() && s.HeldLen >= kHeldTextRoom;
        AssembleWordChar(run);
      }
      r.LineStartFlag = false;
      if (c != ' ') r.InSourceLine = true;
      if (s.Overflow >= 6 && !run.Run.Stop) {
        BreakWord(run, true);
        break;
      }
      if (full) break;
      if (Stopped(run)) return true;
    }
  }
  return taken;
}

void ProcessCharacter(FormatRun& run) {
  DispatchCharacter(run);
  if (run.Dot.ConditionalOutput && run.Cur().Overflow >= 6 && !run.Run.Stop) BreakWord(run, true);
}

void FeedCharacter(FormatRun& run, uint8_t c) {
  run.Reader.Current = c;
  ProcessCharacter(run);
}

void FeedLineEnd(FormatRun& run) {
  run.Reader.LineEndFed = true;
  FeedCharacter(run, kCarriageReturn);
  run.Reader.LineEndFed = false;
}

void FeedCodePage437Character(FormatRun& run, uint8_t c) {
  run.Reader.CodePage437Char = c;
  FeedCharacter(run, c);
}

void FeedText(FormatRun& run, const std::string& text) {
  for (char ch : text) {
    if (run.Run.Stop) return;
    FeedCharacter(run, static_cast<uint8_t>(ch));
  }
}

void SelectNotesStream(FormatRun& run) {
  SetCurrentStream(run, OutputStream::kNotes);
  LoadFontWidthsFor(run, run.Notes.Font ? run.Notes.Font : run.Dot.FontSlots[0]);
  LineStream& s = run.Streams[OutputStream::kNotes];
  s.ColWidth = s.PrevColWidth = run.Dot.ColumnWidth;
}

void SelectTextStream(FormatRun& run) {
  SetCurrentStream(run, OutputStream::kText);
  LoadFontWidthsFor(run, run.Dot.FontSlots[run.Dot.CurrentSlot]);
}

void BeginNote(FormatRun& run) {
  std::string number = std::to_string(run.Notes.FootnoteNumber);
  if (number.size() > 5) number.resize(5);
  const std::string in_text = run.Settings.NoteLinkInText.Str();
  for (size_t i = 0; i < in_text.size(); ++i) {
    const uint8_t ch = static_cast<uint8_t>(in_text[i]);
    if (ch == '1') {
      FeedCharacter(run, run.Settings.NoteAssignChar);
      FeedText(run, number);
    } else if (ch == '^' && i + 1 < in_text.size()) {
      FeedCharacter(run, static_cast<uint8_t>(static_cast<uint8_t>(in_text[++i]) & 0x1F));
    } else {
      FeedCharacter(run, ch);
    }
  }
  SelectNotesStream(run);
  for (int i = 0; i < run.Reader.MarginWidth - 1; ++i) FeedCharacter(run, kColumnMark);
  const std::string in_area = run.Settings.NoteLinkInNoteArea.Str();
  const size_t skip = number.size() - 1;
  for (size_t i = skip; i < in_area.size(); ++i) {
    const uint8_t ch = static_cast<uint8_t>(in_area[i]);
    if (ch == '1') {
      FeedText(run, number);
    } else if (ch == '^' && i + 1 < in_area.size()) {
      FeedCharacter(run, static_cast<uint8_t>(static_cast<uint8_t>(in_area[++i]) & 0x1F));
    } else if (ch == 0xB0) {
      FeedCharacter(run, kColumnMark);
    } else {
      FeedCharacter(run, ch);
    }
  }
}

void EndNote(FormatRun& run) {
  ++run.Notes.FootnoteNumber;
  run.Reader.NoteLineEnded = false;
  FeedLineEnd(run);
  SelectTextStream(run);
}

void AbortFormatting(FormatRun& run, int code) {
  const std::string number = std::to_string(run.Notes.FootnoteNumber);
  if (code == 100) {
    ReportInfo(run, MessageId::kStoppedByUser);
  } else if (code == 2 || code == 3) {
    ReportError(
        run,
        code == 2 ? MessageId::kFootnoteEndMarkerMissing : MessageId::kFootnoteBeginMarkerMissing,
        {number});
  } else {
    // Any other stop is listed as an error line without text.
    ReportError(run, MessageTexts{});
  }
  if (run.Messages.AbortRequested.load() == 0) run.Messages.InterruptFormatJob();
  run.Run.Stop = true;
  run.Run.AbortCode = code;
}

}  // namespace tavrel
