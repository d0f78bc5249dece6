/*
 * Small output services that the output pass calls at line ends, at list boundaries and from dot
 * commands. They read and update the shared CompilerRun (compile context, markup state, switches,
 * source buffer) and write only through the current target writer, so each target chooses its own
 * tags. The line-end writer turns the count of pending source line ends into a line break, a
 * paragraph break or a plain line end. The line-block pair sets and clears one flag of the
 * character conversion context around the target's block markup.
 */
#include "compiler/passes/lists_and_blocks.h"

#include <string>

#include "compiler/document/index_store.h"
#include "compiler/foundation/ini_values.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/link_writer.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/target_writer.h"
#include "platform/files.h"

namespace skeldon {

void CloseLists(CompilerRun& run) {
  TCompileContext& cx = run.Compile;
  // Each open list keeps its own kind, so mixed nestings close with matching tags.
  const TListKind kind = cx.OpenedListTypes.empty() ? cx.ListType : cx.OpenedListTypes.back();
  if (!cx.OpenedListTypes.empty()) cx.OpenedListTypes.pop_back();
  Target(run).WriteListEnd(run, kind);
  if (run.Markup.ListLevel > 0) --run.Markup.ListLevel;
}

bool IsListChar(const CompilerRun& run, std::uint8_t ch) {
  // For WordStar input the ListChars setting is not consulted: the buffer byte at the read
  // position decides, for any byte but a blank, the soft space or a point.
  if (run.Switches.WordStarInput)
    return ch != ' ' && ch != run.Reader.SoftSpaceChar && ch != '.' &&
           CurrentBufferChar(run) == 0xA0;
  // NUL is never a list character.
  return ch != 0 && run.Ini.ListChars.find(static_cast<char>(ch)) != std::string::npos;
}

void WriteSourceLineEnd(CompilerRun& run) {
  TMarkupState& m = run.Markup;
  // The line ends of a heading's title are its own.
  if (run.Compile.HeadingTextPending || m.CollectingHeading) {
    run.Passes.OutputColumn = 0;
    return;
  }
  const TTargetWriter& target = Target(run);
  const TTargetWriter::TLineEndMarkup form = target.LineEndMarkup(run, run.Compile.Centred);
  // Cases by count: 1 is a single break; 2 to 252 is a paragraph, e.g. 3 with Breaks and no margin
  // gives a line end then a paragraph break; 0 or more than 252 is a single line end outside a pre
  // block.
  const std::uint8_t count = m.PendingLineEnds;
  const char* const margin = form.MarginLineStart;
  if (form.PopupText) {
    target.WriteLineEndMarkup(run, form.PopupText);
  } else if (count == 1) {
    if (form.Breaks && !margin && !m.PreBlockActive) {
      target.WriteBreakingLineEnd(run);
    } else {
      target.WriteLineEnd(run);
      if (form.Breaks && margin) target.WriteLineEndMarkup(run, margin);
    }
  } else if (count >= 2 && count <= 252) {
    if (form.Breaks) {
      if (margin)
        target.WriteLineEndMarkup(run, margin);
      else
        target.WriteLineEnd(run);
      WriteParagraphBreak(run);
    } else {
      target.WriteLineEnd(run);
      target.WriteLineEnd(run);
    }
    // A paragraph also starts a new set of links when links are counted per paragraph.
    if (run.Ini.LinksPerParagraph && form.ParagraphClearsLinks) ClearLinkedInTopic(run);
  } else if (!m.PreBlockActive) {
    if (form.BlankBeforeLineEnd) target.WriteBlankBeforeLineEnd(run);
    target.WriteLineEnd(run);
  }
  run.Passes.OutputColumn = 0;
}

void IncludeMarkupFile(CompilerRun& run, std::string_view name) {
  const std::string file = platform::windows_path(name);
  const platform::ReadResult read = platform::read_file(file);
  if (!read.ok()) {
    run.Reporter.ReportSourceError({MessageId::HtmlFileNotFound, file});
    return;
  }
  run.Reporter.RefuseLogOver(file);
  // Writes out the word the link writer holds, so it is not merged into the included text.
  EmitLinkedChar(run, 0);
  Target(run).WriteIncludedFileStart(run);
  // Its end-of-file marks are no part of its text.
  std::string text;
  text.reserve(read.bytes.size());
  for (std::uint8_t c : read.bytes)
    if (c != 26) text.push_back(static_cast<char>(c));
  Target(run).WriteIncludedFileText(run, text);
}

void FindFontDefinition(CompilerRun& run, char letter) {
  const int i = FontLetterIndex(letter);
  // An unknown letter (negative index) and a known but undefined one both report the same error.
  if (i >= 0 && run.IniValues.FontDefs[i].Defined) return;
  run.Reporter.ReportSourceError({MessageId::FontNotDefined, std::string(1, letter)});
}

void BeginLineBlock(CompilerRun& run) {
  // Inside a pending heading title the block writes nothing and leaves the flag unset.
  if (run.Compile.HeadingTextPending) return;
  bool& open = run.CharConversion.Context.InLineBlock;
  // With soft line ends the line end before the block was taken as a blank; the block's
  // first line starts a line of its own all the same (the dot line's end takes one back).
  if (!open && run.Switches.SoftLineEnds && !run.Switches.WordStarInput &&
      run.Source.LineEndCount < 2)
    run.Source.LineEndCount = 2;
  open = true;
  Target(run).WriteLineBlockStart(run);
}

void EndLineBlock(CompilerRun& run) {
  // Cleared unconditionally, even when no block was open.
  run.CharConversion.Context.InLineBlock = false;
  Target(run).WriteLineBlockEnd(run);
}

}  // namespace skeldon
