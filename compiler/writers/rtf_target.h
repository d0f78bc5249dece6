// The target writer for RTF: the WinHelp 3 and WinHelp 4 topic files and RTF text.
#pragma once

#include "compiler/writers/target_writer.h"

namespace skeldon {

class TRtfTarget final : public TTargetWriter {
 public:
  // ---- Run, files and pages ----

  void ApplyTargetSwitches(CompilerRun& run) const override;
  std::vector<const char*> ConditionNames(const CompilerRun& run) const override;
  std::string OutputFilesText(const CompilerRun& run) const override;
  const char* FootnoteAnchorText(const CompilerRun& run) const override;
  void NameRunFiles(CompilerRun& run) const override;
  void WriteRunStart(CompilerRun& run) const override;
  bool ClosesListsWithEndMarkup(const CompilerRun& run) const override;
  bool EndsTextWithTopicEnd(const CompilerRun& run) const override;
  void WriteIndentGroupEnd(CompilerRun& run) const override;
  void WriteRunEnd(CompilerRun& run) const override;
  void WriteProjectFiles(CompilerRun& run) const override;
  void ReportCreatedFiles(CompilerRun& run, std::int64_t pageCount) const override;
  void AnnounceOutputReady(CompilerRun& run) const override;
  std::string PictureCopyName(const CompilerRun& run, const std::string& name) const override;
  void MakePictureDirectory(const CompilerRun& run) const override;
  bool LinksIntoHelpFiles(const CompilerRun& run) const override;
  bool NumbersExternalTopics(const CompilerRun& run) const override;
  std::string ExternalFileName(const CompilerRun& run, std::string name) const override;
  bool TakesFrameCommand(const CompilerRun& run, std::string_view argument) const override;
  bool AllowsUrlBlocks(const CompilerRun& run) const override;

  // ---- end of run, files and pages ----

  // ---- Topics and headings ----

  // ---- end of topics and headings ----

  // ---- Running text: characters, line starts, pictures ----

  // ---- end of running text ----

  // ---- Dot commands ----

  // ---- end of dot commands ----

  // ---- Links, lists, tables, line blocks, index and contents ----

  // ---- end of links, lists, tables, line blocks, index and contents ----
};

}  // namespace skeldon
