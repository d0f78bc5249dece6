// The target writer for IPF source for the IPF compiler.
#pragma once

#include "compiler/writers/target_writer.h"

namespace skeldon {

class TIpfTarget final : public TTargetWriter {
 public:
  // ---- Run, files and pages ----

  // ---- end of run, files and pages ----

  // ---- Topics and headings ----

  // ---- end of topics and headings ----

  // ---- Running text: characters, line starts, pictures ----

  TFootnotePlace FootnotePlace(const CompilerRun& run) const override;
  bool ReportsFootnoteInFootnote(const CompilerRun& run) const override;
  void WriteFootnoteBegin(CompilerRun& run, std::int32_t n, const std::string& anchor,
                          std::string picture) const override;
  void WriteFootnoteEnd(CompilerRun& run, const std::string& anchor,
                        const std::string& picture) const override;
  void WriteFootnoteNoteChar(CompilerRun& run, std::uint8_t c) const override;
  void WriteFootnoteNoteLineEnd(CompilerRun& run, bool lineBreak) const override;
  void WriteFootnoteNoteEnd(CompilerRun& run) const override;
  bool KeepsBlankAfterFootnote(const CompilerRun& run) const override;
  bool NestsListMarkup(const CompilerRun& run) const override;
  bool ListItemRepeatsLinks(const CompilerRun& run) const override;
  void WriteIndentMargin(CompilerRun& run) const override;
  void WriteListOpen(CompilerRun& run, std::int32_t listType) const override;
  void WriteListItemStart(CompilerRun& run, int level, std::int32_t listType,
                          int counter) const override;
  void WriteListItemTextStart(CompilerRun& run) const override;
  void WriteListParagraphsEnd(CompilerRun& run) const override;
  void WriteIndentGroupStart(CompilerRun& run) const override;
  void WriteLineDrawingLineEnd(CompilerRun& run) const override;
  std::string PictureFileName(const CompilerRun& run, const std::string& directory,
                              std::string_view name) const override;
  const char* DefaultPictureExtension(const CompilerRun& run) const override;
  void WritePicture(CompilerRun& run, const std::string& name, std::uint8_t alignment,
                    TPictureSizeKb sizeKb) const override;

  // ---- end of running text ----

  // ---- Dot commands ----

  // ---- end of dot commands ----

  // ---- Links, lists, tables, line blocks, index and contents ----

  // ---- end of links, lists, tables, line blocks, index and contents ----
};

}  // namespace skeldon
