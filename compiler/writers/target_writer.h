// What a target writes, as the passes ask for it. One implementation per target family (HTML
// with and without frames and HTML Help; RTF for WinHelp 3, WinHelp 4 and RTF text; IPF): the
// passes call these and never ask which target runs; the differences inside a family live in its
// implementation.
#pragma once

#include <string_view>

namespace skeldon {

struct CompilerRun;

class TTargetWriter {
 public:
  virtual ~TTargetWriter() = default;

  // ---- Run, files and pages ----

  // ---- end of run, files and pages ----

  // ---- Topics and headings ----
  // heading lines and the heading pass

  // The closing markup of a heading line. tagDigit: the heading tag's digit for its level
  // (.HS); lastLevel: the level of the heading (1 to 6).
  virtual void WriteHeadingEnd(CompilerRun& run, char tagDigit, int lastLevel) const = 0;
  // Whether the heading's text is copied into the topic after its end (with its index mark).
  virtual bool CopiesHeadingText(const CompilerRun& run) const = 0;
  // Whether the copy is written; letter: the level's font letter, 0 where none is given.
  virtual bool WritesHeadingCopy(const CompilerRun& run, char letter) const = 0;
  virtual void WriteHeadingCopyStart(CompilerRun& run) const = 0;
  // Whether a topic of a frame group links back to its main chapter above its heading copy.
  virtual bool LinksGroupToMainChapter(const CompilerRun& run) const = 0;
  // The copy's font and text, up to its line end; the copy's end follows the running font.
  virtual void WriteHeadingCopyText(CompilerRun& run, std::string_view text, int level,
                                    char letter) const = 0;
  virtual void WriteHeadingCopyEnd(CompilerRun& run) const = 0;
  // After the heading line and its copy.
  virtual void WriteAfterHeading(CompilerRun& run) const = 0;
  // The link back to the main chapter: whether its line sets its font even where none is
  // given, and the end of its line.
  virtual bool MainChapterLinkSetsFont() const = 0;
  virtual void WriteMainChapterLinkEnd(CompilerRun& run) const = 0;
  // What the word of an .ID line names in the heading pass: the topic's page, or the topic's
  // own context string.
  virtual bool IdWordNamesPage() const = 0;
  virtual bool IdWordNamesTopic() const = 0;

  // ---- end of topics and headings ----

  // ---- Running text: characters, line starts, pictures ----

  // ---- end of running text ----

  // ---- Dot commands ----

  // Centring starts and ends on a line of its own, broken by the pass.
  virtual bool CentringBreaksLine() const = 0;
  virtual void WriteCentreStart(CompilerRun& run) const = 0;
  virtual void WriteCentreEnd(CompilerRun& run) const = 0;
  // .LM: level is the margin asked for (1 without a number).
  virtual void SetLeftMargin(CompilerRun& run, int level) const = 0;
  // .HR is a command only where the target has a horizontal rule.
  virtual bool HasHorizontalRule() const = 0;
  virtual void WriteHorizontalRule(CompilerRun& run) const = 0;
  virtual void WriteTitle(CompilerRun& run) const = 0;
  // .<> and .><: the browse buttons.
  virtual void WriteBrowseButtons(CompilerRun& run) const = 0;
  // A running-font command closes an open list first.
  virtual bool FontCommandEndsList() const = 0;
  // .ID in the output pass: the topic's id.
  virtual void TakeTopicId(CompilerRun& run, std::string_view text) const = 0;
  // .HF includes a file of the target's own markup.
  virtual bool IncludesMarkupFiles() const = 0;
  // A dot line of the target's own markup, starting with ":" or "<" (line: without the dot).
  virtual void WriteColonLine(CompilerRun& run, std::string_view line) const = 0;
  virtual void WriteAngleLine(CompilerRun& run, std::string_view line) const = 0;
  // .FA/.WA: notes the frame group; returns whether the pass lays out its frame page (it counts
  // in the final total).
  virtual bool StartFrameGroup(CompilerRun& run) const = 0;
  // Whether the index lines of an .EX block name entries of other files (else it is skipped).
  virtual bool KeepsExternalBlocks() const = 0;
  // Whether the index lines of a .URL block are looked up outside, where such blocks are allowed.
  virtual bool UrlBlockEntriesExternal(const CompilerRun& run) const = 0;
  // .HT: the start of a raw block.
  virtual void WriteRawBlockStart(CompilerRun& run) const = 0;
  // A heading ended by a dot command: whether the line ends are counted afresh, whether the
  // indent group opens again, and what ends the heading before the command's markup.
  virtual bool HeadingEndStartsLineCount(const CompilerRun& run) const = 0;
  virtual bool ReopensIndentAfterHeading() const = 0;
  virtual void WriteHeadingEndBeforeCommand(CompilerRun& run) const = 0;
  // .NR and .HD reserve page and heading numbers.
  virtual bool ReservesNumbers() const = 0;

  // ---- end of dot commands ----

  // ---- Links, lists, tables, line blocks, index and contents ----

  // ---- end of links, lists, tables, line blocks, index and contents ----
};

// The writer of the run's target. The writers hold no state of their own (the run does), so one
// shared instance per family serves every run and thread.
TTargetWriter& Target(const CompilerRun& run);

}  // namespace skeldon
