// The events only the shipped families write: the machinery of help files and frame pages
// (WinHelp's and IPF's heading copies and indent groups, HTML's frames and raw blocks, the help
// tables of the application program). Each default writes nothing, or plain text where the
// passes need text, so a new target overrides none of them; TTargetWriter (target_writer.h) adds
// the events every target writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skeldon {

struct THeadingNode;
struct TIndexEntry;
struct WriterRun;

class TFamilyEvents {
 public:
  virtual ~TFamilyEvents() = default;

  // ---- Run and files ----
  // Switches the target implies, set once its flags are known (WinHelp 3 has no frames).
  virtual void ApplyTargetSwitches(WriterRun& run) const;
  // Before the heading pass: the names of the run's files that the passes use before any is
  // written.
  virtual void NameRunFiles(WriterRun& run) const;
  // Tells the reporter that the output can be looked at as it stands.
  virtual void AnnounceOutputReady(WriterRun& run) const;
  // Where a picture of the text is kept for the output, and the folder made for it.
  virtual std::string PictureCopyName(const WriterRun& run, const std::string& name) const;
  virtual void MakePictureDirectory(const WriterRun& run) const;
  // A help file or program name as the output names it.
  virtual std::string ExternalFileName(const WriterRun& run, std::string name) const;
  // The font definitions were parsed anew (the target settings are applied): a family that
  // rendered markup from them drops it.
  virtual void ForgetRenderedFonts(WriterRun& run) const;

  // ---- Frame groups (.FA/.WA) ----
  // Whether a frame command with these words opens a frame group.
  virtual bool TakesFrameCommand(const WriterRun& run, std::string_view argument) const;
  // Notes the frame group and lays out its frames from the command's words; returns whether it
  // makes a frame page (it counts in the final total).
  virtual bool StartFrameGroup(WriterRun& run, std::string_view words) const;
  // The page of a frame group that holds the group's windows.
  virtual void WriteGroupFrameset(WriterRun& run, THeadingNode* node, std::int32_t group) const;

  // ---- Headings of help topics ----
  // The heading's copy after its end (where the traits ask for CopiesHeadingText): whether it is
  // written (letter: the level's font letter, 0 where none is given), its start, its font and
  // text up to its line end, and its end, which follows the running font.
  virtual bool WritesHeadingCopy(const WriterRun& run, char letter) const;
  virtual void WriteHeadingCopyStart(WriterRun& run) const;
  virtual void WriteHeadingCopyText(WriterRun& run, std::string_view text, int level,
                                    char letter) const;
  virtual void WriteHeadingCopyEnd(WriterRun& run) const;
  // After the heading line and its copy.
  virtual void WriteAfterHeading(WriterRun& run) const;
  // The end of the line of the link back to the main chapter; the default: a line break.
  virtual void WriteMainChapterLinkEnd(WriterRun& run) const;
  // The end of the collected heading text, before the heading line is written.
  virtual void WriteHeadingTextEnd(WriterRun& run) const;
  // The line end of a heading whose line is followed by a dot line.
  virtual void WriteHeadingEndBeforeDotLine(WriterRun& run) const;
  // A heading ended by a dot command: whether the line ends are counted afresh, and what ends
  // the heading before the command's markup.
  virtual bool HeadingEndStartsLineCount(const WriterRun& run) const;
  virtual void WriteHeadingEndBeforeCommand(WriterRun& run) const;
  // The running text after a heading begins; returns whether it opened the centered block. The
  // default starts it with no line ends pending and opens none.
  virtual bool WriteTextStartAfterHeading(WriterRun& run, bool centered) const;

  // ---- Topic pages and their ends ----
  // The sub-chapter links as a list (where the traits ask for HasSubchapterLists).
  virtual void WriteSubchapterListStart(WriterRun& run) const;
  virtual void WriteSubchapterListItem(WriterRun& run) const;
  virtual void WriteSubchapterListEnd(WriterRun& run) const;
  // The document title and the button bar at the top of a new topic file.
  virtual void WriteTopicFileTitle(WriterRun& run, bool groupPage) const;
  // The rule under the top of a new topic file.
  virtual void WriteTopicFileRule(WriterRun& run) const;
  // The rule before a heading that starts no file; false where none is written.
  virtual bool WriteHeadingRule(WriterRun& run, std::uint8_t level) const;
  // Unformatted text still open when the topic ends.
  virtual void WriteTopicLineBlockEnd(WriterRun& run) const;
  // The end of the text of the topic that ends; topicOpen: a topic was open.
  virtual void WriteTopicBodyEnd(WriterRun& run, bool topicOpen) const;

  // ---- Notes ----
  // Whether a footnote begin inside an open footnote is reported as a missing end.
  virtual bool ReportsFootnoteInFootnote(const WriterRun& run) const;
  // A footnote left open at a topic switch was ended there by its end character: what the
  // family keeps for an open note ends too, whether or not the end character still closed it.
  virtual void EndFootnoteAtTopicEnd(WriterRun& run) const;

  // ---- Indent groups and list paragraphs ----
  // The indent group after a break outside lists, carrying the current font again, and the one
  // still open at the end of the text.
  virtual void WriteIndentGroupStart(WriterRun& run) const;
  virtual void WriteIndentGroupEnd(WriterRun& run) const;
  // The end of the item paragraphs of a list, back to the running margin.
  virtual void WriteListParagraphsEnd(WriterRun& run) const;

  // ---- Dot commands of a family ----
  virtual void WriteTitle(WriterRun& run) const;
  // .<> and .><: the browse buttons.
  virtual void WriteBrowseButtons(WriterRun& run) const;
  // .<> and .>< met by the heading pass, before any topic is written: the source wants browse
  // buttons (WinHelp puts every topic into the browse sequence).
  virtual void WantBrowseButtons(WriterRun& run) const;
  // .ID in the output pass: the topic's id.
  virtual void TakeTopicId(WriterRun& run, std::string_view text) const;
  // A dot line of the target's own markup, starting with ":" or "<" (line: without the dot).
  virtual void WriteColonLine(WriterRun& run, std::string_view line) const;
  virtual void WriteAngleLine(WriterRun& run, std::string_view line) const;
  // .HT: the start of a raw block, and each of its characters.
  virtual void WriteRawBlockStart(WriterRun& run) const;
  virtual void WriteRawBlockChar(WriterRun& run, std::uint8_t c) const;
  // .HF: the start of an included file of the target's own markup.
  virtual void WriteIncludedFileStart(WriterRun& run) const;
  // Its text, without the end-of-file marks: written as it stands by default.
  virtual void WriteIncludedFileText(WriterRun& run, std::string_view text) const;
  // The highlight of the toggles now on, for a target that writes it apart from each switch.
  virtual void WriteToggleHighlight(WriterRun& run) const;

  // ---- Links ----
  // The list of used external links on the summary page.
  virtual void WriteExternalLinkList(WriterRun& run) const;

  // ---- Index and help files ----
  // The keyword list of a topic.
  virtual void WriteTopicKeywords(WriterRun& run, std::uint16_t headingNumber) const;
  // Help tables: one definition line of the panel ID file (.ID word [number]); the files for
  // the application program at the end of the run.
  virtual void WritePanelIdDefinition(WriterRun& run, const std::string& word,
                                      const std::string& numberText) const;
  virtual void WriteHelpTableFiles(WriterRun& run) const;
};

}  // namespace skeldon
