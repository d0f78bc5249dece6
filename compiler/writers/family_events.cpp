/*
 * Default bodies of the TFamilyEvents events. Most write nothing, answer false or hand a name back
 * unchanged, so a target overrides only what its family needs. Four have an effect:
 * WriteMainChapterLinkEnd writes a line break, WriteTextStartAfterHeading clears pending line
 * ends, WriteIncludedFileText appends its text to the run's output, and ReportsFootnoteInFootnote
 * answers true.
 */
#include "compiler/writers/family_events.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/writers/markup.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

// ---- Run and files: names as they stand, nothing announced or made ----
void TFamilyEvents::ApplyTargetSwitches(WriterRun&) const {}
void TFamilyEvents::NameRunFiles(WriterRun&) const {}
void TFamilyEvents::AnnounceOutputReady(WriterRun&) const {}
// The picture keeps its own name, and MakePictureDirectory below makes no folder for it.
std::string TFamilyEvents::PictureCopyName(const WriterRun&, const std::string& name) const {
  return name;
}
void TFamilyEvents::MakePictureDirectory(const WriterRun&) const {}
// The name is taken by value and returned as given.
std::string TFamilyEvents::ExternalFileName(const WriterRun&, std::string name) const {
  return name;
}
void TFamilyEvents::ForgetRenderedFonts(WriterRun&) const {}

// ---- Frame groups: none ----
bool TFamilyEvents::TakesFrameCommand(const WriterRun&, std::string_view) const { return false; }
// Answering false means no frame page is made and nothing adds to the final total.
bool TFamilyEvents::StartFrameGroup(WriterRun&, std::string_view) const { return false; }
void TFamilyEvents::WriteGroupFrameset(WriterRun&, THeadingNode*, std::int32_t) const {}

// ---- Headings of help topics: no copy; the text after the heading starts afresh ----
bool TFamilyEvents::WritesHeadingCopy(const WriterRun&, char) const { return false; }
// WritesHeadingCopy answers false, and the start, text and end of the copy write nothing either.
void TFamilyEvents::WriteHeadingCopyStart(WriterRun&) const {}
void TFamilyEvents::WriteHeadingCopyText(WriterRun&, std::string_view, int, char) const {}
void TFamilyEvents::WriteHeadingCopyEnd(WriterRun&) const {}
void TFamilyEvents::WriteAfterHeading(WriterRun&) const {}
// The only default that writes markup: the link line back to the main chapter ends with
// WriteLineBreak.
void TFamilyEvents::WriteMainChapterLinkEnd(WriterRun& run) const { WriteLineBreak(run); }
void TFamilyEvents::WriteHeadingTextEnd(WriterRun&) const {}
void TFamilyEvents::WriteHeadingEndBeforeDotLine(WriterRun&) const {}
// A heading ended by a dot command does not restart the line-end count.
bool TFamilyEvents::HeadingEndStartsLineCount(const WriterRun&) const { return false; }
void TFamilyEvents::WriteHeadingEndBeforeCommand(WriterRun&) const {}
// Clears the pending line ends so the text after a heading carries none over. It answers false
// whatever centered says, because no centered block is opened.
bool TFamilyEvents::WriteTextStartAfterHeading(WriterRun& run, bool) const {
  run.Markup.PendingLineEnds = 0;
  return false;
}

// ---- Topic pages: no decoration ----
void TFamilyEvents::WriteSubchapterListStart(WriterRun&) const {}
void TFamilyEvents::WriteSubchapterListItem(WriterRun&) const {}
void TFamilyEvents::WriteSubchapterListEnd(WriterRun&) const {}
void TFamilyEvents::WriteTopicFileTitle(WriterRun&, bool) const {}
void TFamilyEvents::WriteTopicFileRule(WriterRun&) const {}
// false tells the caller that no rule was written before the heading.
bool TFamilyEvents::WriteHeadingRule(WriterRun&, std::uint8_t) const { return false; }
void TFamilyEvents::WriteTopicLineBlockEnd(WriterRun&) const {}
void TFamilyEvents::WriteTopicBodyEnd(WriterRun&, bool) const {}

// ---- Notes ----
bool TFamilyEvents::ReportsFootnoteInFootnote(const WriterRun&) const { return true; }
// The answer above is true, so by default a footnote begun inside an open one is reported as a
// missing end. No state is kept for an open note, so there is nothing to end.
void TFamilyEvents::EndFootnoteAtTopicEnd(WriterRun&) const {}

// ---- Indent groups and list paragraphs: none ----
void TFamilyEvents::WriteIndentGroupStart(WriterRun&) const {}
void TFamilyEvents::WriteIndentGroupEnd(WriterRun&) const {}
void TFamilyEvents::WriteListParagraphsEnd(WriterRun&) const {}

// ---- Dot commands of a family: nothing ----
void TFamilyEvents::WriteTitle(WriterRun&) const {}
void TFamilyEvents::WriteBrowseButtons(WriterRun&) const {}
void TFamilyEvents::WantBrowseButtons(WriterRun&) const {}
void TFamilyEvents::TakeTopicId(WriterRun&, std::string_view) const {}
void TFamilyEvents::WriteColonLine(WriterRun&, std::string_view) const {}
void TFamilyEvents::WriteAngleLine(WriterRun&, std::string_view) const {}
void TFamilyEvents::WriteRawBlockStart(WriterRun&) const {}
void TFamilyEvents::WriteRawBlockChar(WriterRun&, std::uint8_t) const {}
void TFamilyEvents::WriteIncludedFileStart(WriterRun&) const {}
void TFamilyEvents::WriteIncludedFileText(WriterRun& run, std::string_view text) const {
  // The included text goes into the run's output as it stands, with no character conversion.
  run.Passes.OutputFile += text;
}
void TFamilyEvents::WriteToggleHighlight(WriterRun&) const {}

// ---- Links: none ----
void TFamilyEvents::WriteExternalLinkList(WriterRun&) const {}

// ---- Index and help files: none ----
void TFamilyEvents::WriteTopicKeywords(WriterRun&, std::uint16_t) const {}
// No panel ID definitions or help table files are written by default.
void TFamilyEvents::WritePanelIdDefinition(WriterRun&, const std::string&,
                                           const std::string&) const {}
void TFamilyEvents::WriteHelpTableFiles(WriterRun&) const {}

}  // namespace skeldon
