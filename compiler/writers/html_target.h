// The target writer for HTML pages with frames, without frames (/noframes, "footnotes") and for
// HTML Help.
#pragma once

#include <string_view>

#include "compiler/writers/target_writer.h"

namespace skeldon {

class THtmlTarget final : public TTargetWriter {
 public:
  // ---- Run, files and pages ----

  // ---- end of run, files and pages ----

  // ---- Topics and headings ----
  // heading lines and the heading pass
  void WriteHeadingEnd(CompilerRun& run, char tagDigit, int lastLevel) const override;
  bool CopiesHeadingText(const CompilerRun& run) const override;
  bool WritesHeadingCopy(const CompilerRun& run, char letter) const override;
  void WriteHeadingCopyStart(CompilerRun& run) const override;
  bool LinksGroupToMainChapter(const CompilerRun& run) const override;
  void WriteHeadingCopyText(CompilerRun& run, std::string_view text, int level,
                            char letter) const override;
  void WriteHeadingCopyEnd(CompilerRun& run) const override;
  void WriteAfterHeading(CompilerRun& run) const override;
  bool MainChapterLinkSetsFont() const override;
  void WriteMainChapterLinkEnd(CompilerRun& run) const override;
  bool IdWordNamesPage() const override;
  bool IdWordNamesTopic() const override;

  // ---- end of topics and headings ----

  // ---- Running text: characters, line starts, pictures ----

  // ---- end of running text ----

  // ---- Dot commands ----

  bool CentringBreaksLine() const override;
  void WriteCentreStart(CompilerRun& run) const override;
  void WriteCentreEnd(CompilerRun& run) const override;
  void SetLeftMargin(CompilerRun& run, int level) const override;
  bool HasHorizontalRule() const override;
  void WriteHorizontalRule(CompilerRun& run) const override;
  void WriteTitle(CompilerRun& run) const override;
  void WriteBrowseButtons(CompilerRun& run) const override;
  bool FontCommandEndsList() const override;
  void TakeTopicId(CompilerRun& run, std::string_view text) const override;
  bool IncludesMarkupFiles() const override;
  void WriteColonLine(CompilerRun& run, std::string_view line) const override;
  void WriteAngleLine(CompilerRun& run, std::string_view line) const override;
  bool StartFrameGroup(CompilerRun& run) const override;
  bool KeepsExternalBlocks() const override;
  bool UrlBlockEntriesExternal(const CompilerRun& run) const override;
  void WriteRawBlockStart(CompilerRun& run) const override;
  bool HeadingEndStartsLineCount(const CompilerRun& run) const override;
  bool ReopensIndentAfterHeading() const override;
  void WriteHeadingEndBeforeCommand(CompilerRun& run) const override;
  bool ReservesNumbers() const override;

  // ---- end of dot commands ----

  // ---- Links, lists, tables, line blocks, index and contents ----

  // ---- end of links, lists, tables, line blocks, index and contents ----
};

}  // namespace skeldon
