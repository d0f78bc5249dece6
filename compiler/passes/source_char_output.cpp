#include "compiler/passes/source_char_output.h"

#include <string>

#include "compiler/document/pass_services.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/foundation/toggles.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/link_writer.h"
#include "compiler/passes/output_filter.h"
#include "compiler/passes/source_reader.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/target_writer.h"

namespace skeldon {

namespace {

constexpr std::uint8_t kCr = 0x0D;

// The picture of a graphics character, or empty.
std::string GraphicOf(const CompilerRun& run, std::uint8_t ch) {
  const std::uint8_t slot = run.Passes.GraphicCharIndex[ch];
  if (slot == 0 || slot > run.Passes.GraphicFileNames.size()) return std::string();
  return run.Passes.GraphicFileNames[slot - 1];
}

std::string AnchorPicture(const CompilerRun& run) {
  const std::string& a = run.Compile.FootnoteAnchorText;
  return a.empty() ? std::string() : GraphicOf(run, static_cast<std::uint8_t>(a[0]));
}

// The footnote text behind the begin character goes to the notes page; the end character is
// consumed. A line end inside the text is a line break when the text had one there.
void CopyFootnoteToNotes(CompilerRun& run, const TTargetWriter& target) {
  TCompileContext& cx = run.Compile;
  TSourceBuffer& sb = run.Source;
  // A heading line ends a footnote whose end was forgotten: the heading and the text after it
  // stay in the document instead of going to the notes page.
  const auto headingFollows = [&] {
    const std::uint8_t level = ByteAtPointer(run, sb.Position + 1);
    if (PeekBufferChar(run) != '.' || level < '1' || level > '6' || !run.Reader.ConditionOn)
      return false;
    ReportMissingFootnoteEnd(run);
    return true;
  };
  while (!SourceEof(run)) {
    ReadSourceChar(run);
    std::uint8_t c = sb.NextChar;
    if (c == cx.FootnoteEndChar) break;
    if (c == cx.FootnoteBeginChar) ReportMissingFootnoteEnd(run);
    if (c == kCr) {
      if (headingFollows()) break;
      const std::uint8_t count = sb.LineEndCount;
      while (!SourceEof(run)) {
        ReadSourceChar(run);
        if (sb.NextChar != run.Reader.SoftSpaceChar && sb.NextChar != ' ') break;
      }
      target.WriteFootnoteNoteLineEnd(run, count > 0);
      c = sb.NextChar;
      // A line that starts with the end character ends the footnote; its text is not lost.
      if (c == cx.FootnoteEndChar) break;
      if (c == kCr) {
        if (headingFollows()) break;
        continue;
      }
    }
    target.WriteFootnoteNoteChar(run, c);
  }
  target.WriteFootnoteNoteEnd(run);
}

// The text of a note from the read position (behind its begin character) up to its end
// character, or up to a begin character or a heading line where the end was forgotten (the
// running text reports it there), its line ends as `form` takes them: a line break where the
// line end counts as one, else a blank.
TNoteText::TForm ReadNoteForm(CompilerRun& run, TLineEndForm form) {
  TNoteText::TForm note;
  TCompileContext& cx = run.Compile;
  TSourceBuffer& sb = run.Source;
  const auto ends = [&](std::uint8_t c) {
    if (c == cx.FootnoteEndChar || c == cx.FootnoteBeginChar) return true;
    const std::uint8_t next = PeekBufferChar(run);
    return c == '.' && sb.CurChar == kCr && next >= '1' && next <= '6';
  };
  const auto take = [&](std::uint8_t c) {
    const std::int32_t line = run.Lines.CurrentSourceLine - run.Lines.ErrorLineOffset;
    if (note.LinesAt.empty() || note.LinesAt.back().second != line)
      note.LinesAt.emplace_back(note.Text.size(), line);
    note.Text.push_back(static_cast<char>(c));
  };
  ReadAside(run, sb.Position, sb.NextChar, form, [&] {
    while (!SourceEof(run)) {
      ReadSourceChar(run);
      std::uint8_t c = sb.NextChar;
      if (ends(c)) break;
      if (c == kCr) {
        const std::uint8_t count = sb.LineEndCount;
        while (!SourceEof(run)) {
          ReadSourceChar(run);
          if (sb.NextChar != run.Reader.SoftSpaceChar) break;
        }
        if (count > 0)
          note.BreaksAt.push_back(note.Text.size());
        else
          take(' ');
        c = sb.NextChar;
        // An end character at the start of a line still ends the footnote.
        if (ends(c)) break;
        if (c == kCr) continue;
      }
      take(c);
    }
  });
  return note;
}

void BeginFootnote(CompilerRun& run, const TTargetWriter& target, std::int32_t n) {
  TCompileContext& cx = run.Compile;
  const TTargetWriter::TFootnotePlace place = target.FootnotePlace(run);
  // A note written at the end of its topic is read here, where the running text leaves it out,
  // in the form of line ends the place it lands in takes.
  if (place == TTargetWriter::TFootnotePlace::TopicEnd) {
    TNoteText note;
    note.LinesKept = ReadNoteForm(run, TLineEndForm::Kept);
    if (run.Switches.SoftLineEnds) note.LinesJoined = ReadNoteForm(run, TLineEndForm::Joined);
    run.Passes.NoteTexts.push_back(std::move(note));
  }
  target.WriteFootnoteBegin(run, n, cx.FootnoteAnchorText, AnchorPicture(run));
  if (place == TTargetWriter::TFootnotePlace::NotesPage) {
    CopyFootnoteToNotes(run, target);
    cx.FootnoteEndClosedNote = true;
    return;
  }
  run.Passes.InFootnote = true;
}

void EndFootnote(CompilerRun& run, const TTargetWriter& target) {
  target.WriteFootnoteEnd(run, run.Compile.FootnoteAnchorText, AnchorPicture(run));
  run.Passes.InFootnote = false;
}

}  // namespace

void ReportMissingFootnoteBegin(CompilerRun& run) {
  run.Reporter.ReportSourceError(MessageId::FootnoteBeginMissing);
}

void ReportMissingFootnoteEnd(CompilerRun& run) {
  run.Reporter.ReportSourceError(MessageId::FootnoteEndMissing);
}

void EmitRunningChar(CompilerRun& run, std::uint8_t ch) {
  TCompileContext& cx = run.Compile;
  if (run.SourceText.ToggleChanged && (ch == 0 || !run.Toggles.IsInternalToggleChar[ch])) {
    WriteHighlight(run);
    run.SourceText.ToggleChanged = false;
  }
  if (cx.FootnoteMarkersSet && ch != 0 && ch == cx.FootnoteBeginChar) {
    const TTargetWriter& target = Target(run);
    if (run.Passes.InFootnote) {
      if (target.ReportsFootnoteInFootnote(run)) ReportMissingFootnoteEnd(run);
      // The open footnote's end was forgotten: it ends here, so that no footnote's markup
      // stands inside another's and each closes once.
      EmitLinkedChar(run, 0);
      EndFootnote(run, target);
    }
    EmitLinkedChar(run, 0);
    const std::int32_t n = ++cx.FootnoteNumber;
    for (int i = 0; i < kToggleCount; ++i)
      if (run.Toggles.ToggleState[i])
        run.Reporter.ReportSourceError(
            {MessageId::ToggleOnAtFootnote, MessageText(run.Language, kToggleDefs[i].Name)});
    BeginFootnote(run, target, n);
    return;
  }
  if (cx.FootnoteMarkersSet && ch != 0 && ch == cx.FootnoteEndChar) {
    const TTargetWriter& target = Target(run);
    EmitLinkedChar(run, 0);
    // The notes page took the text up to its end character: one reached here has no begin.
    // Without an open footnote there is nothing to close: a closing written all the same
    // would end a group or a tag that the text around it opened.
    cx.FootnoteEndClosedNote =
        target.FootnotePlace(run) != TTargetWriter::TFootnotePlace::NotesPage &&
        run.Passes.InFootnote;
    if (!cx.FootnoteEndClosedNote) {
      ReportMissingFootnoteBegin(run);
      return;
    }
    EndFootnote(run, target);
    return;
  }
  // A footnote written at the topic's end is left out here.
  if (run.Passes.InFootnote &&
      Target(run).FootnotePlace(run) == TTargetWriter::TFootnotePlace::TopicEnd)
    return;
  if (ch != 0 && run.Passes.GraphicCharIndex[ch] != 0) {
    EmitLinkedChar(run, 0);
    WriteGraphicChar(run, ch);
    return;
  }
  EmitLinkedChar(run, ch);
}

void InstallSourceCharOutput(CompilerRun& run) {
  run.OutputFilter.EmitSourceChar = EmitRunningChar;
}

std::uint8_t GetDotLineChar(const CompilerRun& run, int n) {
  const std::string& line = run.Reader.DotLine;
  const int length = static_cast<int>(line.size());
  if (length < 3 || n < 1) return 0;
  const int s = line[2] == ' ' ? 1 : 0;
  if (n > length - s) return 0;
  return static_cast<std::uint8_t>(line[n + s - 1]);
}

void OpenIndentGroup(CompilerRun& run) { Target(run).WriteIndentGroupStart(run); }

void CloseListFormatting(CompilerRun& run) {
  if (run.Markup.ListLevel == 0) return;
  Target(run).WriteListParagraphsEnd(run);
  ResetListState(run);
}

void ResetListState(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  run.Markup.ListLevel = 0;
  cx.OpenedListTypes.clear();
  cx.LevelListChars.fill(0);
  cx.LevelCharPos.fill(0);
  cx.LevelTextIndents.fill(0);
  cx.LineIndent = 0;
  cx.LineListChar = 0;
  cx.ItemCounters.fill(0);
}

}  // namespace skeldon
