#include "compiler/writers/target_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/foundation/file_names.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

void TTargetWriter::WriteHeadingCopyOnNewLine(WriterRun& run, std::string_view text,
                                              char letter) const {
  WriteLineBreak(run);
  WriteFontChange(run, run.Passes.OutputFile, letter, false);
  WriteSourceText(run, RemoveIndexFilterChars(run, text), run.Passes.OutputFile);
}

void TTargetWriter::WriteLineEndThenBreak(WriterRun& run) const {
  run.Passes.OutputFile += "\r\n";
  WriteLineBreak(run);
}

void TTargetWriter::WritePictureBetweenLineEnds(WriterRun& run, std::string_view name) const {
  WriteReflowLineEnd(run, run.Passes.OutputFile);
  WriteInlineGraphic(run, name);
  WriteReflowLineEnd(run, run.Passes.OutputFile);
}

void ApplyTargetSettings(WriterRun& run) {
  // A run without a target has the settings of plain text.
  const TTargetTraits plain;
  const TTargetTraits& t = run.Ini.Target.IsSet() ? Traits(run) : plain;
  run.CharConversion.Chars = t.Chars;
  run.FileNames.HelpContentsExtension = t.HelpContentsExtension;
  run.FileNames.HelpIndexExtension = t.HelpIndexExtension;
  run.Numbering.FirstHeadingStartsFile = t.FirstHeadingStartsFile;
  Target(run).ForgetRenderedFonts(run);
}

// Plain text: one topic in one file, no nested indentation, and a line of a line-drawing block
// ended by a line end.
bool TTargetWriter::EndNestedIndentation(WriterRun&) const { return false; }
bool TTargetWriter::StartsFileAtHeading(const WriterRun&, std::uint8_t) const { return false; }
void TTargetWriter::WriteLineDrawingLineEnd(WriterRun& run) const {
  run.Passes.OutputFile += "\r\n";
}
std::string TTargetWriter::PictureFileName(const WriterRun&, const std::string&,
                                           std::string_view name) const {
  return std::string(name);
}

void TTargetWriter::ReportCreatedFiles(WriterRun& run, std::int64_t pageCount) const {
  const TTargetRow& row = RowOf(run);
  if (row.ProjectCreated.Given()) WriteMessage(run, Message(row.ProjectCreated), false);
  // A message that names no page count has no %1 and leaves the part unused.
  if (row.FilesCreated.Given())
    WriteMessage(run, Message(row.FilesCreated, std::to_string(pageCount)), false);
}

// Events that plain text does not write: markup and pages.
void TTargetWriter::PrepareRun(WriterRun&) const {}
void TTargetWriter::StartOutputPass(WriterRun&) const {}
void TTargetWriter::OpenTopicFile(WriterRun&, THeadingNode*, bool, const TFootnoteFrame&) const {}
void TTargetWriter::WriteHorizontalRule(WriterRun&) const {}
void TTargetWriter::WriteLineBlockEnd(WriterRun&) const {}
void TTargetWriter::WriteLineBlockStart(WriterRun&) const {}
void TTargetWriter::WriteLineDrawingEnd(WriterRun&) const {}
void TTargetWriter::WriteListEnd(WriterRun&, TListKind) const {}
void TTargetWriter::WriteListOpen(WriterRun&, TListKind) const {}
void TTargetWriter::WriteToggleSwitch(WriterRun&, std::string&, int, bool) const {}
void TTargetWriter::WriteTopicFileEnd(WriterRun&) const {}

// Plain text as the default of each event: one ".TXT" file, breaks as line ends, headings on
// lines of their own, no fonts, link markup, frames, notes pages or help files.

// ---- Run and files ----
std::string TTargetWriter::OutputFilesText(const WriterRun& run) const {
  return SetFileExtension(run.Switches.SourceFileName, "TXT");
}
void TTargetWriter::WriteRunStart(WriterRun& run) const {
  RewriteOutputFile(run, OutputFilesText(run));
}
void TTargetWriter::WriteRunEnd(WriterRun&) const {}
void TTargetWriter::WriteProjectFiles(WriterRun& run) const { CloseOutputFile(run); }
std::string TTargetWriter::HelpCompilerInput(const WriterRun&) const { return {}; }

// ---- Topics and headings ----
void TTargetWriter::WriteHeadingStart(WriterRun& run, const THeadingStart& heading) const {
  if (!heading.First) run.Passes.OutputFile += "\r\n";
}
void TTargetWriter::WriteHeadingEnd(WriterRun& run, const THeadingEnd&) const {
  run.Passes.OutputFile += "\r\n";
}
void TTargetWriter::WriteGap(WriterRun& run, TGapKind kind) const {
  std::string& out = run.Passes.OutputFile;
  switch (kind) {
    case TGapKind::TopicTextEnd:
      out += "\r\n";
      break;
    case TGapKind::BeforeChapterLinks:
      WriteLineBreak(run);
      break;
    case TGapKind::BetweenTopics:
      out += "\r\n";
      WriteLineBreak(run);
      out += "\r\n";
      break;
    case TGapKind::SubtopicAfterHeading:
      WriteLineBreak(run);
      break;
    case TGapKind::SubtopicAfterText:
      WriteParagraphBreak(run);
      break;
  }
}

// ---- Running text ----
void TTargetWriter::WriteTextChar(WriterRun& run, std::uint8_t c) const {
  WriteSourceChar(run, c, run.Passes.OutputFile);
}
void TTargetWriter::WriteText(WriterRun& run, std::string_view text) const {
  WriteSourceText(run, text, run.Passes.OutputFile);
}
void TTargetWriter::WriteTextAsItStands(WriterRun& run, std::string_view text) const {
  WriteUnchangedText(run, text, run.Passes.OutputFile);
}
void TTargetWriter::WriteLineEnd(WriterRun& run) const { run.Passes.OutputFile += "\r\n"; }
void TTargetWriter::WriteLayoutLineEnd(WriterRun& run) const {
  WriteReflowLineEnd(run, run.Passes.OutputFile);
}
void TTargetWriter::WriteTextFont(WriterRun& run, char letter) const {
  WriteFontChange(run, run.Passes.OutputFile, letter, false);
}
void TTargetWriter::WriteLineEndMarkup(WriterRun& run, const char* markup) const {
  run.Passes.OutputFile += markup;
}
void TTargetWriter::WriteBlankBeforeLineEnd(WriterRun& run) const {
  std::string& out = run.Passes.OutputFile;
  if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
}
void TTargetWriter::WriteLinkClose(WriterRun& run, std::string_view closeText) const {
  run.Passes.OutputFile += closeText;
}
void TTargetWriter::CloseOutputAtBreak(WriterRun& run) const { CloseOutputFile(run); }

TTargetWriter::TFootnotePlace TTargetWriter::FootnotePlace(const WriterRun&) const {
  return TFootnotePlace::RunningText;
}
// A note's text stays where the passes give it (in place, or after its topic), on lines of its
// own: its words never run into the sentence around it.
void TTargetWriter::WriteFootnoteBegin(WriterRun& run, std::int32_t, const std::string&,
                                       std::string) const {
  WriteLineBreak(run);
}
void TTargetWriter::WriteFootnoteEnd(WriterRun& run, const std::string&, const std::string&) const {
  WriteLineBreak(run);
}
void TTargetWriter::WriteFootnoteNoteChar(WriterRun& run, std::uint8_t c) const {
  WriteSourceChar(run, c, run.Passes.OutputFile);
}
void TTargetWriter::WriteFootnoteNoteLineEnd(WriterRun& run, bool lineBreak) const {
  if (lineBreak)
    WriteLineBreak(run);
  else
    run.Passes.OutputFile += ' ';
}
void TTargetWriter::WriteFootnoteNoteEnd(WriterRun& run) const { WriteLineBreak(run); }
void TTargetWriter::WriteTopicEnd(WriterRun&, char) const {}
void TTargetWriter::WriteIndentMargin(WriterRun&) const {}
void TTargetWriter::WriteListItemStart(WriterRun& run, int, TListKind, int) const {
  run.Passes.OutputFile += "\r\n";
}
// The item's text apart from the list character before it.
void TTargetWriter::WriteListItemTextStart(WriterRun& run) const { run.Passes.OutputFile += ' '; }
void TTargetWriter::WritePicture(WriterRun& run, const std::string& name, TPictureAlignment) const {
  WriteInlineGraphic(run, name);
}
void TTargetWriter::WriteCentreStart(WriterRun&) const {}
void TTargetWriter::WriteCentreEnd(WriterRun&) const {}
void TTargetWriter::SetLeftMargin(WriterRun&, int) const {}
void TTargetWriter::WriteFontMarkup(WriterRun&, std::string&, char, bool) const {}
void TTargetWriter::WriteLineBreak(WriterRun& run) const { run.Passes.OutputFile += "\r\n"; }
void TTargetWriter::WriteBreakingLineEnd(WriterRun& run) const { WriteLineBreak(run); }
void TTargetWriter::WriteParagraphBreak(WriterRun& run) const {
  run.Passes.OutputFile += "\r\n\r\n";
}
void TTargetWriter::WriteInlineGraphic(WriterRun& run, std::string_view name) const {
  run.Passes.OutputFile += "[";
  run.Passes.OutputFile += name;
  run.Passes.OutputFile += "]";
}
void TTargetWriter::WriteGraphicCharPicture(WriterRun& run, std::string_view name) const {
  WritePictureBetweenLineEnds(run, name);
}
// A line end inside a note written at its topic's end is the note's (its text keeps it there):
// the running text, which goes on after the note's mark, gets none.
TTargetWriter::TLineEndMarkup TTargetWriter::LineEndMarkup(const WriterRun& run, bool) const {
  TLineEndMarkup m;
  if (run.Passes.InFootnote && FootnotePlace(run) == TFootnotePlace::TopicEnd) m.PopupText = "";
  return m;
}
bool TTargetWriter::WritesLayoutLineEnd(const WriterRun&, bool) const { return true; }
void TTargetWriter::WriteLineDrawingStart(WriterRun&) const {}

// ---- Links: the pass writes the text, plain text nothing around it ----
void TTargetWriter::WriteLink(WriterRun&, const TLinkFacts&) const {}
void TTargetWriter::WriteExternalLinkOpening(WriterRun&, const std::string&) const {}
std::string TTargetWriter::LinkCloseText(const WriterRun&, const TIndexEntry&) const { return ""; }
void TTargetWriter::WriteUrlLinkEnd(WriterRun&, const std::string&) const {}

// ---- Index marks: the words are in the text ----
void TTargetWriter::WriteIndexMark(WriterRun&, TIndexEntry&, bool, bool, const std::string&,
                                   const std::string&) const {}

// ---- Tables and lists: a table on lines of its own, cells apart by a blank, rows by a line
// end ----
bool TTargetWriter::WriteTableStart(WriterRun& run, TTableWriting& tw, const std::string&,
                                    const std::string& title, const std::vector<int>&, int,
                                    bool) const {
  run.Passes.OutputFile += "\r\n";
  tw.RowOpen = false;
  return TableTitleShown(title);
}
void TTargetWriter::WriteTableCaptionEnd(WriterRun& run) const { run.Passes.OutputFile += "\r\n"; }
void TTargetWriter::WriteTableRowStart(WriterRun& run, TTableWriting& tw,
                                       const std::vector<TMergeMark>&) const {
  if (tw.RowOpen) run.Passes.OutputFile += "\r\n";
  tw.RowOpen = true;
  tw.CellsInRow = 0;
}
void TTargetWriter::WriteTableCellStart(WriterRun& run, TTableWriting& tw,
                                        const TTableCellFacts&) const {
  if (tw.CellsInRow > 0) run.Passes.OutputFile += " ";
}
void TTargetWriter::WriteTableLineJoin(WriterRun& run, bool withBlank) const {
  if (withBlank) run.Passes.OutputFile += " ";
}
void TTargetWriter::WriteTableCellEnd(WriterRun&, TTableWriting& tw, int colSpan) const {
  tw.CellsInRow += colSpan;
}
void TTargetWriter::WriteTableEnd(WriterRun& run, TTableWriting& tw) const {
  if (tw.RowOpen) run.Passes.OutputFile += "\r\n";
  tw.RowOpen = false;
}

}  // namespace skeldon
