#include "compiler/writers/target_writer.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/writers/markup.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

void TTargetWriter::WriteHeadingCopyOnNewLine(WriterRun& run, std::string_view text,
                                              char letter) const {
  WriteLineBreak(run);
  WriteFontChange(run, run.Passes.OutputFile, letter, false);
  WriteSourceText(run, RemoveIndexFilterChars(run, text), run.Passes.OutputFile);
}

void TTargetWriter::WritePictureBetweenLineEnds(WriterRun& run, std::string_view name) const {
  WriteReflowLineEnd(run, run.Passes.OutputFile);
  WriteInlineGraphic(run, name);
  WriteReflowLineEnd(run, run.Passes.OutputFile);
}

bool TTargetWriter::StartTextWithNoLineEnds(WriterRun& run) {
  run.Markup.PendingLineEnds = 0;
  return false;
}

void ApplyTargetSettings(WriterRun& run) {
  // A run without a target has the settings of plain text.
  const TTargetTraits& t = run.Ini.Target.IsSet() ? Traits(run) : TTargetTraits{};
  run.CharConversion.Escaping = t.Escaping;
  run.FileNames.HelpContentsExtension = t.HelpContentsExtension;
  run.FileNames.HelpIndexExtension = t.HelpIndexExtension;
  run.Numbering.FirstHeadingStartsFile = t.FirstHeadingStartsFile;
  ForgetRenderedFonts(run);
}

// Plain text: one topic in one file, no nested indentation or rules, names as they stand, and a
// line of a line-drawing block ended by a line end.
std::string TTargetWriter::ExternalFileName(const WriterRun&, std::string name) const {
  return name;
}
bool TTargetWriter::EndNestedIndentation(WriterRun&) const { return false; }
bool TTargetWriter::StartsFileAtHeading(const WriterRun&, std::uint8_t) const { return false; }
bool TTargetWriter::WriteHeadingRule(WriterRun&, std::uint8_t) const { return false; }
void TTargetWriter::WriteLineDrawingLineEnd(WriterRun& run) const {
  run.Passes.OutputFile += "\r\n";
}
std::string TTargetWriter::PictureFileName(const WriterRun&, const std::string&,
                                           std::string_view name) const {
  return std::string(name);
}

// Events that plain text does not write: markup, pages, notes and help files of a family.
void TTargetWriter::AnnounceOutputReady(WriterRun&) const {}
void TTargetWriter::ApplyTargetSwitches(WriterRun&) const {}
void TTargetWriter::MakePictureDirectory(const WriterRun&) const {}
void TTargetWriter::NameRunFiles(WriterRun&) const {}
void TTargetWriter::OpenTopicFile(WriterRun&, THeadingNode*, bool, const TFootnoteFrame&) const {}
void TTargetWriter::WriteAfterHeading(WriterRun&) const {}
void TTargetWriter::WriteAngleLine(WriterRun&, std::string_view) const {}
void TTargetWriter::WriteBrowseButtons(WriterRun&) const {}
void TTargetWriter::WriteColonLine(WriterRun&, std::string_view) const {}
void TTargetWriter::WriteExternalLinkList(WriterRun&) const {}
void TTargetWriter::WriteFootnoteNoteChar(WriterRun&, std::uint8_t) const {}
void TTargetWriter::WriteFootnoteNoteEnd(WriterRun&) const {}
void TTargetWriter::WriteFootnoteNoteLineEnd(WriterRun&, bool) const {}
void TTargetWriter::WriteFootnoteTopicEnd(WriterRun&) const {}
void TTargetWriter::WriteFootnoteTopicStart(WriterRun&, std::uint16_t, char) const {}
void TTargetWriter::WriteGroupFrameset(WriterRun&, THeadingNode*, std::int32_t) const {}
void TTargetWriter::WriteHeadingCopyStart(WriterRun&) const {}
void TTargetWriter::WriteHeadingEndBeforeCommand(WriterRun&) const {}
void TTargetWriter::WriteHeadingEndBeforeDotLine(WriterRun&) const {}
void TTargetWriter::WriteHeadingTextEnd(WriterRun&) const {}
void TTargetWriter::WriteHorizontalRule(WriterRun&) const {}
void TTargetWriter::WriteIncludedFileStart(WriterRun&) const {}
void TTargetWriter::WriteIndentGroupEnd(WriterRun&) const {}
void TTargetWriter::WriteIndentGroupStart(WriterRun&) const {}
void TTargetWriter::WriteIndexMarkerTags(WriterRun&, TIndexEntry&, bool, bool, const std::string&,
                                         const std::string&) const {}
void TTargetWriter::WriteLineBlockEnd(WriterRun&) const {}
void TTargetWriter::WriteLineBlockStart(WriterRun&) const {}
void TTargetWriter::WriteLineDrawingEnd(WriterRun&) const {}
void TTargetWriter::WriteLinkAddressEnd(WriterRun&) const {}
void TTargetWriter::WriteLinkAddressRest(WriterRun&, const TIndexEntry&, bool, bool) const {}
void TTargetWriter::WriteLinkAddressStart(WriterRun&, const std::string&) const {}
void TTargetWriter::WriteListEnd(WriterRun&, std::int32_t) const {}
void TTargetWriter::WriteListItemTextStart(WriterRun&) const {}
void TTargetWriter::WriteListOpen(WriterRun&, std::int32_t) const {}
void TTargetWriter::WriteListParagraphsEnd(WriterRun&) const {}
void TTargetWriter::WriteRawBlockStart(WriterRun&) const {}
void TTargetWriter::WriteRawBlockChar(WriterRun&, std::uint8_t) const {}
void TTargetWriter::WriteStatusTextEnd(WriterRun&) const {}
void TTargetWriter::WriteStatusTextStart(WriterRun&, bool) const {}
void TTargetWriter::WriteSubchapterListEnd(WriterRun&) const {}
void TTargetWriter::WriteSubchapterListItem(WriterRun&) const {}
void TTargetWriter::WriteSubchapterListStart(WriterRun&) const {}
void TTargetWriter::WriteTableCaptionEnd(WriterRun&) const {}
void TTargetWriter::WriteTitle(WriterRun&) const {}
void TTargetWriter::WriteToggleHighlight(WriterRun&) const {}
void TTargetWriter::WriteToggleSwitch(WriterRun&, std::string&, int, bool) const {}
void TTargetWriter::WriteTopicBodyEnd(WriterRun&, bool) const {}
void TTargetWriter::WriteTopicFileRule(WriterRun&) const {}
void TTargetWriter::WriteTopicFileTitle(WriterRun&, bool) const {}
void TTargetWriter::WriteTopicLineBlockEnd(WriterRun&) const {}

}  // namespace skeldon
