// The target writer for HTML pages with frames, without frames (/noframes, "footnotes") and for
// HTML Help.
#pragma once

#include "compiler/writers/target_writer.h"

namespace skeldon {

class THtmlTarget final : public TTargetWriter {
 public:
  // ---- Run, files and pages ----

  // ---- end of run, files and pages ----

  // ---- Topics and headings ----

  // ---- end of topics and headings ----

  // ---- Running text: characters, line starts, pictures ----

  // ---- end of running text ----

  // ---- Dot commands ----

  // ---- end of dot commands ----

  // ---- Links, lists, tables, line blocks, index and contents ----

  // ---- end of links, lists, tables, line blocks, index and contents ----

  // ---- Shared writers ----

  void WriteFontMarkup(CompilerRun& run, std::string& f, char letter, bool toggle) const override;
  void WriteToggleSwitch(CompilerRun& run, std::string& f, int toggle, bool on) const override;
  void WriteToggleHighlight(CompilerRun& run) const override;
  void WriteLineBreak(CompilerRun& run) const override;
  void WriteParagraphBreak(CompilerRun& run) const override;
  bool DropsLineEndsInCentredBlock() const override;
  bool TakesLastToggleDefinition() const override;
  bool DoublesBackslashInScripts() const override;
  void WriteInlineGraphic(CompilerRun& run, std::string_view name) const override;
  void WriteGraphicCharPicture(CompilerRun& run, std::string_view name) const override;
  void WriteIndexMarkerTags(CompilerRun& run, TIndexEntry& e, bool several, bool inverted,
                            const std::string& first, const std::string& second) const override;
  void WriteTopicKeywords(CompilerRun& run, std::uint16_t headingNumber) const override;

  void WritePanelIdDefinition(CompilerRun& run, const std::string& word,
                              const std::string& numberText) const override;
  void WriteHelpTableFiles(CompilerRun& run) const override;
  void WriteContentsLink(CompilerRun& run, const THeadingNode& node, bool windowPosition,
                         std::uint16_t group) const override;

  bool BareFrameNumberIsHori(const CompilerRun& run) const override;

  // ---- end of shared writers ----
};

}  // namespace skeldon
