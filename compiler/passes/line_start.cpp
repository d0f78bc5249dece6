#include "compiler/passes/line_start.h"

#include <string>

#include "compiler/document/index_store.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/lists_and_blocks.h"
#include "compiler/passes/output_filter.h"
#include "compiler/passes/source_char_output.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/target_writer.h"

namespace skeldon {

namespace {

std::uint8_t Clamp255(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

void Report(CompilerRun& run, MessageId message) { run.Reporter.ReportSourceError(message); }

// The margin of the line's indentation, written once per change.
void WriteMargin(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  TMarkupState& m = run.Markup;
  const int margin = m.IndentLevel + m.MarginLevel;
  if (margin == cx.LastMargin) return;
  Target(run).WriteIndentMargin(run);
  cx.LastMargin = Clamp255(margin);
}

// A line end inside a note whose text stands apart from the running text (a popup's script
// string, a note written at its topic's end), where the line-end markup the target gives for it
// is all it becomes, as WriteSourceLineEnd writes it; false where the target gives none.
bool WriteNoteLineEnd(CompilerRun& run) {
  const TTargetWriter& target = Target(run);
  if (!run.Passes.InFootnote) return false;
  const char* const text = target.LineEndMarkup(run, run.Compile.Centred).PopupText;
  if (text == nullptr) return false;
  target.WriteLineEndMarkup(run, text);
  return true;
}

void FlushBreaks(CompilerRun& run) {
  WriteSourceLineEnd(run);
  run.Markup.PendingLineEnds = 0;
}

int ListLevelOf(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  const int open = run.Markup.ListLevel;
  if (!run.Switches.WordStarInput) {
    const std::size_t p = run.Ini.ListChars.find(static_cast<char>(cx.LineListChar));
    return p == std::string::npos ? 1 : static_cast<int>(p) + 1;
  }
  int level = 0;
  for (int l = 1; l <= kListLevelTables; ++l)
    if (cx.LevelListChars[l] == cx.LineListChar) {
      level = l;
      break;
    }
  if (level == 0) {
    // The WordStar level tables hold 20 levels; a deeper item stays at the deepest one.
    level = open + 1 > kListLevelTables ? kListLevelTables : open + 1;
    cx.LevelListChars[level] = cx.LineListChar;
    cx.LevelCharPos[level] = cx.LineListCharPos;
    cx.LevelTextIndents[level] = Clamp255(cx.LineIndent + 1);
    if (open > 0 && open <= kListLevelTables && cx.LineListCharPos <= cx.LevelCharPos[open])
      Report(run, MessageId::HeadingLevelError);
  }
  if (run.Markup.PendingLineEnds > 0) --run.Markup.PendingLineEnds;
  return level;
}

void WriteListItem(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  TMarkupState& m = run.Markup;
  const TTargetWriter& target = Target(run);
  const int level = ListLevelOf(run);
  if (run.Ini.LinksPerParagraph && Traits(run).ListItemRepeatsLinks) ClearLinkedInTopic(run);
  if (level == m.ListLevel) {
    FlushBreaks(run);
  } else {
    FlushCharOutput(run);
    target.WriteLineEnd(run);
  }
  // A .OL or .UL that changes the kind ends the list open at the item's level: the list of the
  // new kind starts afresh, numbered from 1.
  if (Traits(run).NestsListMarkup && level <= m.ListLevel &&
      static_cast<int>(cx.OpenedListTypes.size()) >= level &&
      cx.OpenedListTypes[static_cast<std::size_t>(level - 1)] != cx.ListType)
    while (m.ListLevel >= level) CloseLists(run);
  if (level <= kItemCounterLevels) {
    if (cx.ItemCounterKinds[level] != cx.ListType) cx.ItemCounters[level] = 0;
    cx.ItemCounterKinds[level] = cx.ListType;
    ++cx.ItemCounters[level];
    for (int k = level + 1; k <= kItemCounterLevels; ++k) cx.ItemCounters[k] = 0;
  }
  const int counter = level <= kItemCounterLevels ? cx.ItemCounters[level] : 1;
  if (!Traits(run).NestsListMarkup) {
    target.WriteListItemStart(run, level, cx.ListType, counter);
    if (cx.ListType == TListKind::Bulleted) {
      const std::string& printed = run.Ini.PrintedListChars;
      EmitSourceChar(run, level <= static_cast<int>(printed.size())
                              ? static_cast<std::uint8_t>(printed[level - 1])
                              : static_cast<std::uint8_t>('o'));
    }
    FlushCharOutput(run);
    target.WriteListItemTextStart(run);
  } else {
    if (level > m.ListLevel) {
      if (level - m.ListLevel > 1) Report(run, MessageId::WrongListLevel);
      // One list per level raised, so that closing the levels later keeps the markup balanced.
      for (int l = m.ListLevel; l < level; ++l) {
        target.WriteListOpen(run, cx.ListType);
        cx.OpenedListTypes.push_back(cx.ListType);
      }
    }
    while (m.ListLevel > level) CloseLists(run);
    target.WriteListItemStart(run, level, cx.ListType, counter);
  }
  if (run.Switches.WordStarInput && level - m.ListLevel > 1)
    Report(run, MessageId::WrongIndentLevel);
  m.ListLevel = static_cast<std::int16_t>(level);
}

// The decision for a line that is no list item. Returns the list character that still has to
// be written as text: inside an open list it goes out only after the list ends of the line
// start, or an RTF list end would take it into the item before.
std::uint8_t DecideNoItemLine(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  TMarkupState& m = run.Markup;
  if (m.ListLevel == 0) {
    if (!run.Switches.WordStarInput && (!cx.AutoMargins || !m.FormatMode)) {
      FlushBreaks(run);
      m.IndentLevel = 0;
      for (int i = 1; i <= cx.LineIndent; ++i)
        FilterOutputChar(run,
                         cx.LineListChar != 0 && i == cx.LineListCharPos ? cx.LineListChar : ' ');
      return 0;
    }
    if (cx.LineIndent >= 2 && !m.CollectingHeading) {
      m.IndentLevel = static_cast<std::uint8_t>(cx.LineIndent - 1);
      WriteMargin(run);
    }
    FlushBreaks(run);
    m.IndentLevel = 0;
    if (cx.LineListChar != 0) FilterOutputChar(run, cx.LineListChar);
    return 0;
  }
  if (!run.Switches.WordStarInput) {
    if (!WriteNoteLineEnd(run)) {
      if (!run.Switches.SoftLineEnds || SourceLineEndsKept(run))
        Target(run).WriteBreakingLineEnd(run);
      else
        Target(run).WriteLineEnd(run);
    }
    m.PendingLineEnds = 0;
    // The line continues the item; a list character that no blank follows ("-5 degrees") is
    // its first character of text, not indentation.
    return cx.LineListChar;
  }
  int level = 0;
  if (cx.LineIndent != 1) {
    for (int l = 1; l <= kListLevelTables; ++l)
      if (cx.LevelTextIndents[l] == cx.LineIndent) {
        level = l;
        break;
      }
  }
  FlushBreaks(run);
  if (!run.Passes.InFootnote && Traits(run).NestsListMarkup)
    while (m.ListLevel > level) CloseLists(run);
  if (m.ListLevel == 0 && cx.LineIndent > 1) Report(run, MessageId::UndefinedIndent);
  if (cx.LineListChar != 0) FilterOutputChar(run, cx.LineListChar);
  if (m.ListLevel == 0) ResetListState(run);
  return 0;
}

}  // namespace

void CheckListIndent(CompilerRun& run) {
  if (const std::uint8_t owed = DecideNoItemLine(run)) FilterOutputChar(run, owed);
}

void ProcessLineStart(CompilerRun& run, std::uint8_t ch) {
  TCompileContext& cx = run.Compile;
  TMarkupState& m = run.Markup;
  const bool drawing = run.LineDrawing.LineDrawingActive;
  if (cx.LineStartPending && !drawing &&
      (ch == run.Reader.SoftSpaceChar || (IsListChar(run, ch) && cx.LineListChar == 0))) {
    if (cx.LineIndent < 255) ++cx.LineIndent;
    if (IsListChar(run, ch) && cx.LineListChar == 0) {
      cx.LineListChar = ch;
      cx.LineListCharPos = cx.LineIndent;
    }
    return;
  }
  if (cx.LineStartPending && !drawing && ch != 0x0D) {
    std::uint8_t owed = 0;
    if (cx.LineListChar != 0 && cx.LineIndent > cx.LineListCharPos && !run.Passes.InFootnote)
      WriteListItem(run);
    else
      owed = DecideNoItemLine(run);
    // An unindented line inside a note is the note's own: the list the note stands in goes on
    // after it, and its end markup would land inside the note's text.
    if (cx.LineIndent <= 1 && !run.Passes.InFootnote) {
      if (!Traits(run).NestsListMarkup) {
        if (!m.CollectingHeading) CloseListFormatting(run);
      } else if (cx.BlankLinesBefore > 1) {
        bool closed = false;
        while (m.ListLevel > 0) {
          CloseLists(run);
          closed = true;
        }
        if (!run.Switches.WordStarInput && closed) FlushBreaks(run);
      }
    }
    if (owed != 0) FilterOutputChar(run, owed);
    cx.LineStartPending = false;
  }
  // The blank after a footnote end marker is dropped where the footnote's end separates the
  // words already; an end marker that closed nothing separates nothing.
  const bool afterFootnote = cx.FootnoteMarkersSet && ch == ' ' &&
                             run.Source.CurChar == cx.FootnoteEndChar && cx.FootnoteEndClosedNote;
  if (!afterFootnote || Traits(run).KeepsBlankAfterFootnote) FilterOutputChar(run, ch);
}

}  // namespace skeldon
