// The target writer for IPF source for the IPF compiler.
#pragma once

#include "compiler/writers/target_writer.h"

namespace skeldon {

class TIpfTarget final : public TTargetWriter {
 public:
  // ---- Run, files and pages ----

  // ---- end of run, files and pages ----

  // ---- Topics and headings ----

  // topic switch and the output pass
  bool ListsHaveEndTags(const CompilerRun& run) const override;
  bool NestsIndentation(const CompilerRun& run) const override;
  bool EndNestedIndentation(CompilerRun& run) const override;
  bool IndentsInGroups(const CompilerRun& run) const override;
  bool LineEndIsWordSpace(const CompilerRun& run) const override;
  bool WritesGapBreaks(const CompilerRun& run) const override;
  bool WritesChapterLinks(const CompilerRun& run) const override;
  bool HasSubchapterLists(const CompilerRun& run) const override;
  void WriteSubchapterListStart(CompilerRun& run) const override;
  void WriteSubchapterListItem(CompilerRun& run) const override;
  void WriteSubchapterListEnd(CompilerRun& run) const override;
  bool StartsFileAtHeading(const CompilerRun& run, std::uint8_t level) const override;
  void WriteGroupFrameset(CompilerRun& run, THeadingNode* node, std::int32_t group) const override;
  void OpenTopicFile(CompilerRun& run, THeadingNode* node, bool groupPage,
                     const TFootnoteFrame& frame) const override;
  void WriteTopicFileTitle(CompilerRun& run, bool groupPage) const override;
  void WriteTopicFileRule(CompilerRun& run) const override;
  bool WriteHeadingRule(CompilerRun& run, std::uint8_t level) const override;
  void WriteTopicLineBlockEnd(CompilerRun& run) const override;
  void WriteTopicBodyEnd(CompilerRun& run, bool topicOpen) const override;
  void WriteHeadingStart(CompilerRun& run, const THeadingStart& heading) const override;
  void WriteHeadingTextEnd(CompilerRun& run) const override;
  void WriteHeadingEndBeforeDotLine(CompilerRun& run) const override;
  bool WriteTextStartAfterHeading(CompilerRun& run, bool centered) const override;
  void WriteFootnoteTopicStart(CompilerRun& run, std::uint16_t number, char font) const override;
  void WriteFootnoteTopicEnd(CompilerRun& run) const override;
  void WriteRawHtmlChar(CompilerRun& run, std::uint8_t c) const override;
  // ---- end of topics and headings ----

  // ---- Running text: characters, line starts, pictures ----

  // ---- end of running text ----

  // ---- Dot commands ----

  // ---- end of dot commands ----

  // ---- Links, lists, tables, line blocks, index and contents ----

  // ---- end of links, lists, tables, line blocks, index and contents ----
};

}  // namespace skeldon
